// Saving files safely: every file the tool and qmxctl write goes through here.
//
// A save replaces nothing but a regular file. The target is checked first: a device, FIFO, socket
// or folder is refused; a symbolic link is followed to the regular file it names, which is
// replaced while the link stays; a dangling link or a loop is refused; a file the user may not
// write is refused. The data goes into a temporary file created with mode 0600 beside the file it
// replaces, is synced, gets its final mode (the old file's, or 0666 less the umask for a new file)
// and is renamed over the target, so the previous file stays whole until the new one is complete.
//
// Two cases cannot be renamed over: a writable file in a folder the user cannot write to, and a
// writable file of another user (the rename would make it the saver's). SaveFile writes those in
// place, from data that is complete in memory, after reserving the room on the disk, and says so
// in its result so the caller can tell the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qmx {

// Why a checked target is written in place rather than replaced.
enum class InPlaceReason { None, FolderNotWritable, OtherOwner };

// The file a save writes, as the check found it.
struct SaveTarget {
    std::filesystem::path file;  // the regular file to replace or create, links followed
    bool exists = false;
    unsigned mode = 0;     // permission bits the saved file gets
    long long owner = -1;  // user and group of the existing file, -1 for a new one
    long long group = -1;
    InPlaceReason inPlace = InPlaceReason::None;
};

// Checks a save target the way every save does. On refusal returns nothing and sets error to the
// reason (for example "it is a FIFO (named pipe), not a regular file" or "Permission denied").
std::optional<SaveTarget> CheckSaveTarget(const std::filesystem::path& target, std::string& error);

// A file being saved in two phases: Create() checks the target and opens a temporary file (mode
// 0600) beside it, Write() appends, Sync() puts the data on the disk, and Commit() gives it its
// final mode and renames it over the target. Several pending files can be prepared and committed
// only once all are written. A pending file that is not committed is removed when it is destroyed
// or discarded. Every failing call returns false and sets error; the target is then untouched.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Create(const std::filesystem::path& target, std::string& error);
    // For a target already checked. A target in a folder that cannot be written to is refused;
    // another user's file is replaced and keeps its owner only where the rights allow (root).
    bool Create(const SaveTarget& checked, std::string& error);
    bool Write(std::string_view data, std::string& error);
    bool Sync(std::string& error);
    // Syncs first when that has not been done. After a successful commit the object is empty.
    bool Commit(std::string& error);
    // A commit in two steps, for files that are to get their names together with as short a
    // switch as can be: Prepare() syncs (when not done yet) and gives the file its final owner
    // and mode; Rename() renames it over the target and leaves syncing the folder to the caller
    // (SyncFolderOf), once for all of them. After a successful Rename() the object is empty.
    bool Prepare(std::string& error);
    bool Rename(std::string& error);
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    const SaveTarget& Target() const { return target_; }
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

private:
    void Reset();

    SaveTarget target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool synced_ = false;
};

struct SaveResult {
    bool ok = false;
    std::string error;                            // why the save failed
    InPlaceReason inPlace = InPlaceReason::None;  // how a successful save was written
};

// Saves data to target as described at the top of this file.
SaveResult SaveFile(const std::filesystem::path& target, std::string_view data);

// Saves a file only this user may read (recovery files): the same temporary file, sync and
// rename, but the target is never followed or written in place. Whatever is at its name must be
// missing or a regular file of this user; a symbolic link, another user's file or anything else
// is refused, and the saved file always gets mode 0600.
SaveResult SavePrivateFile(const std::filesystem::path& target, std::string_view data);

// Makes completed renames in the folder that holds file durable; a folder that cannot be synced
// changes nothing for the data.
void SyncFolderOf(const std::filesystem::path& file);

// The line telling the user that a file was written in place, or an empty text.
std::string InPlaceNote(const std::filesystem::path& target, InPlaceReason reason);

}  // namespace qmx
