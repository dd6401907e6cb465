/*
 * Saves data by writing a temporary file beside the target, syncing it and renaming it over the
 * target, so the name leads to either the whole old content or the whole new one. CheckSaveTarget
 * first resolves links, refuses what is not a regular file and decides whether the file must be
 * written in place instead. PendingFile then goes through Create, Write, Sync and Rename, and
 * removes its temporary file if it is discarded before the rename. SaveFile chooses between the
 * two ways, while SavePrivateFile applies stricter checks and always renames.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#include "atomic_file_calls.h"

namespace qmx {

namespace detail {

// Returns a reference to one shared table, so a replaced entry affects every later save in the
// process. Only the file's own fsync and the rename go through it; the folder sync calls the
// system directly.
SaveCalls& CurrentSaveCalls() {
    static SaveCalls calls{::fsync, ::rename};
    return calls;
}

}  // namespace detail

namespace fs = std::filesystem;

namespace {

// Room left in a file name for the temporary file's prefix and suffix.
constexpr std::size_t kTemporaryBaseLength = 200;

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

// Expects the mode of something already found not to be a regular file; the last text covers the
// kinds not named before it.
std::string KindRefusal(mode_t mode) {
    if (S_ISDIR(mode))
        return "it is a folder, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a FIFO (named pipe), not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

// The process's umask, read without changing it where the system tells it.
unsigned CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value after the six characters of the label is octal, so "0022" gives 022.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777u;
    }
    // umask can only be read by setting it, so the old mask is put back at once. In between, the
    // whole process has the mask 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<unsigned>(mask);
}

// Whether this process (by its effective ids) may access path as asked; errno says why not.
bool MayAccess(const fs::path& path, int how) {
    // AT_EACCESS asks for the effective ids, which also decide later opens and renames; plain
    // access would ask for the real ones.
    return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

// A bare name such as "a.txt" has an empty parent path, which system calls would reject, so it
// becomes the current folder.
fs::path FolderOf(const fs::path& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The file must be in the target's own folder, because rename cannot cross file systems. Each
// thread has its own generator, so no lock is needed.
fs::path TemporaryPathBeside(const fs::path& file) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string base = file.filename().native();
    // A long name is cut so that the result stays within the usual limit of 255 bytes: 200, the
    // leading dot and a 17-byte suffix make 218.
    if (base.size() > kTemporaryBaseLength)
        base.resize(kTemporaryBaseLength);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    return FolderOf(file) / ("." + base + suffix);
}

// Loops because one call may write only part of the data. If 10 bytes are given and 4 are taken,
// the next round writes the other 6, at offset 4 when positioned. On failure error holds the
// errno, and the part already written stays in the file.
bool WriteAll(int fd, std::string_view data, off_t offset, bool positioned, int& error) {
    while (!data.empty()) {
        const ssize_t n = positioned ? ::pwrite(fd, data.data(), data.size(), offset)
                                     : ::write(fd, data.data(), data.size());
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        // No progress and no errno: without this the loop could run forever.
        if (n == 0) {
            error = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Makes a completed rename durable; a folder that cannot be synced changes nothing for the data.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Overwrites the checked file with data without replacing it. The room is reserved first, so a
// full disk fails before the old content is touched.
SaveResult WriteInPlace(const SaveTarget& target, std::string_view data) {
    SaveResult result;
    // The path may have changed since it was checked. O_NOFOLLOW refuses a link put there
    // meanwhile, and O_NONBLOCK keeps the open from waiting for a reader if it is now a FIFO.
    // There is no O_TRUNC, since that would empty the file before the room is reserved.
    const int fd = ::open(target.file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.error = ErrnoText(errno);
        return result;
    }
    int error = 0;
    struct stat info {};
    // Looks at the opened file itself, which can no longer be exchanged, unlike its name.
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        result.error = KindRefusal(info.st_mode);
        ::close(fd);
        return result;
    }
#if defined(__linux__)
    // A file system that cannot reserve room is no failure: the write then goes ahead without the
    // reservation. Empty data is left out because fallocate rejects a length of 0.
    if (error == 0 && !data.empty() &&
        ::fallocate(fd, 0, 0, static_cast<off_t>(data.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        error = errno;
    }
#endif
    // The cut comes after the write. When 40 bytes replace 100, it removes the 60 old bytes left
    // at the end.
    if (error == 0 && WriteAll(fd, data, 0, true, error) &&
        ::ftruncate(fd, static_cast<off_t>(data.size())) != 0) {
        error = errno;
    }
    if (error == 0 && detail::CurrentSaveCalls().fsync(fd) != 0)
        error = errno;
    // The descriptor is closed whatever happened before. An error from close counts too, as some
    // file systems report a failed write only then, but it does not hide an earlier one.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        result.error = ErrnoText(error);
        return result;
    }
    result.ok = true;
    result.inPlace = target.inPlace;
    return result;
}

}  // namespace

// Changes nothing on disk; the result describes the moment of the call. A missing file is accepted
// if its folder can take it, and a link is replaced by the file it leads to, so that saving keeps
// the link.
std::optional<SaveTarget> CheckSaveTarget(const fs::path& target, std::string& error) {
    if (target.empty()) {
        error = "not a file name";
        return std::nullopt;
    }
    SaveTarget checked;
    checked.file = target;
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        // A path ending in a slash has no file name, so it cannot become a new file even where
        // nothing exists.
        if (errno != ENOENT || !target.has_filename()) {
            error = errno == ENOENT ? "not a file name" : ErrnoText(errno);
            return std::nullopt;
        }
        // A new file: its folder must take it.
        const fs::path folder = FolderOf(target);
        struct stat folderInfo {};
        if (::stat(folder.c_str(), &folderInfo) != 0) {
            error = ErrnoText(errno);
            return std::nullopt;
        }
        if (!S_ISDIR(folderInfo.st_mode)) {
            error = ErrnoText(ENOTDIR);
            return std::nullopt;
        }
        if (!MayAccess(folder, W_OK | X_OK)) {
            error = ErrnoText(errno);
            return std::nullopt;
        }
        // The mode a newly created file would normally get: with umask 022 it is 0644. It must be
        // worked out here because the temporary file is created with 0600.
        checked.mode = 0666u & ~CurrentUmask();
        return checked;
    }
    if (S_ISLNK(info.st_mode)) {
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) {
            if (errno == ENOENT)
                error = "it is a symbolic link to a file that does not exist";
            else if (errno == ELOOP)
                error = "it is a symbolic link that loops";
            else
                error = ErrnoText(errno);
            return std::nullopt;
        }
        checked.file = resolved;
        std::free(resolved);
        // The first lstat described the link; the kind, mode and owner must come from the file
        // behind it.
        if (::lstat(checked.file.c_str(), &info) != 0) {
            error = ErrnoText(errno);
            return std::nullopt;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        error = KindRefusal(info.st_mode);
        return std::nullopt;
    }
    if (!MayAccess(checked.file, W_OK)) {
        error = ErrnoText(errno);
        return std::nullopt;
    }
    checked.exists = true;
    // Keeps the set-id and sticky bits along with the permissions.
    checked.mode = static_cast<unsigned>(info.st_mode) & 07777u;
    checked.owner = info.st_uid;
    checked.group = info.st_gid;
    const uid_t me = ::geteuid();
    // The folder is tested first because without write access there no temporary file can be made
    // at all. Another owner is a reason only for a process that is not root, since root can give
    // the new file back to its owner.
    if (!MayAccess(FolderOf(checked.file), W_OK | X_OK))
        checked.inPlace = InPlaceReason::FolderNotWritable;
    else if (info.st_uid != me && me != 0)
        checked.inPlace = InPlaceReason::OtherOwner;
    return checked;
}

PendingFile::~PendingFile() {
    Discard();
}

// The source gives up both the descriptor and the temporary name, so its destructor neither closes
// nor deletes what now belongs to this object.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      synced_(other.synced_) {
    other.temporary_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        // Closes and removes this object's own unfinished file before its members are overwritten.
        Discard();
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        fd_ = std::exchange(other.fd_, -1);
        synced_ = other.synced_;
        other.temporary_.clear();
    }
    return *this;
}

// If the check fails, a file already pending in this object is left as it was; the other overload
// discards it first.
bool PendingFile::Create(const fs::path& target, std::string& error) {
    const auto checked = CheckSaveTarget(target, error);
    return checked && Create(*checked, error);
}

bool PendingFile::Create(const SaveTarget& checked, std::string& error) {
    Discard();
    // Only this reason is refused. A target with another owner is accepted here, and Prepare then
    // tries to hand the ownership over.
    if (checked.inPlace == InPlaceReason::FolderNotWritable) {
        error = "its folder cannot be written to";
        return false;
    }
    // A name already in use leads to a new random one, at most 16 times.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path temporary = TemporaryPathBeside(checked.file);
        // O_EXCL makes sure the file is new, so nothing that already exists is overwritten. Mode
        // 0600 keeps the content private until Prepare sets the final mode.
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            target_ = checked;
            temporary_ = temporary;
            fd_ = fd;
            synced_ = false;
            return true;
        }
        // Other errors, such as a full disk or missing rights, would not go away with another
        // name.
        if (errno != EEXIST) {
            error = ErrnoText(errno);
            return false;
        }
    }
    error = ErrnoText(EEXIST);
    return false;
}

// Appends at the descriptor's current position, so several calls build up the content in order.
bool PendingFile::Write(std::string_view data, std::string& error) {
    if (fd_ < 0) {
        error = ErrnoText(EBADF);
        return false;
    }
    int failure = 0;
    if (!WriteAll(fd_, data, 0, false, failure)) {
        error = ErrnoText(failure);
        return false;
    }
    // New data makes an earlier Sync out of date, so Prepare will sync again.
    synced_ = false;
    return true;
}

bool PendingFile::Sync(std::string& error) {
    if (fd_ < 0) {
        error = ErrnoText(EBADF);
        return false;
    }
    if (detail::CurrentSaveCalls().fsync(fd_) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    synced_ = true;
    return true;
}

// After a failure the target still has its old content, and the temporary file stays until Discard
// or the destructor removes it.
bool PendingFile::Commit(std::string& error) {
    if (!Prepare(error) || !Rename(error))
        return false;
    SyncFolder(FolderOf(target_.file));
    return true;
}

bool PendingFile::Prepare(std::string& error) {
    // Data must reach the disk before the rename; otherwise a crash could leave the new name on an
    // empty or partial file. A caller that has already synced does not pay for it twice.
    if (!synced_ && !Sync(error))
        return false;
    if (target_.exists) {
        // Keep the old file's owner and group where the rights allow it (root, or a group of
        // one's own); the mode is set afterwards because a change of owner clears set-id bits.
        const auto owner = static_cast<uid_t>(target_.owner);
        const auto group = static_cast<gid_t>(target_.group);
        // Skipped when the ids already match. A refused change of owner is not an error: the file
        // is then saved under this process's ids.
        if (owner != ::geteuid() || group != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd_, owner, group);
        }
    }
    // Works on the descriptor, so the umask plays no part and the file has its final mode before
    // it appears under the target's name.
    if (::fchmod(fd_, static_cast<mode_t>(target_.mode)) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    return true;
}

bool PendingFile::Rename(std::string& error) {
    // Reached when nothing was created, or when the file was already renamed or discarded.
    if (fd_ < 0) {
        error = ErrnoText(EBADF);
        return false;
    }
    if (detail::CurrentSaveCalls().rename(temporary_.c_str(), target_.file.c_str()) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    // The temporary name no longer exists, and clearing it keeps Discard from deleting anything
    // that might take that name later.
    temporary_.clear();
    return true;
}

void SyncFolderOf(const fs::path& file) {
    SyncFolder(FolderOf(file));
}

// May be called at any time and more than once: after a rename or an earlier call there is nothing
// left to close or delete.
void PendingFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    synced_ = false;
}

SaveResult SaveFile(const fs::path& target, std::string_view data) {
    SaveResult result;
    const auto checked = CheckSaveTarget(target, result.error);
    if (!checked)
        return result;
    // Either reason leads to writing in place here, so a file of another owner keeps its owner
    // even though a rename might be possible.
    if (checked->inPlace != InPlaceReason::None)
        return WriteInPlace(*checked, data);
    PendingFile file;
    // The chain stops at the first step that fails, and that step's text stays in the result. The
    // temporary file is then removed when file goes out of scope.
    result.ok = file.Create(*checked, result.error) && file.Write(data, result.error) &&
                file.Commit(result.error);
    return result;
}

SaveResult SavePrivateFile(const fs::path& target, std::string_view data) {
    SaveResult result;
    if (!target.has_filename()) {
        result.error = "not a file name";
        return result;
    }
    SaveTarget checked;
    checked.file = target;
    // The mode is fixed whatever the old file had: one saved before as 0644 becomes 0600.
    checked.mode = 0600;
    struct stat info {};
    // lstat looks at the name itself, so a link is seen as a link and refused, where SaveFile
    // would follow it.
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            result.error = "it is a symbolic link, which is never followed here";
            return result;
        }
        if (!S_ISREG(info.st_mode)) {
            result.error = KindRefusal(info.st_mode);
            return result;
        }
        if (info.st_uid != ::geteuid()) {
            result.error = "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
            return result;
        }
        // Left as a new file: the saved one is this process's, with nothing to hand back.
    } else if (errno != ENOENT) {
        result.error = ErrnoText(errno);
        return result;
    }
    // There is no in-place way here, so a folder that cannot be written to ends the save even if
    // the file itself could be.
    if (!MayAccess(FolderOf(target), W_OK | X_OK)) {
        result.error = ErrnoText(errno);
        return result;
    }
    // The rename replaces whatever has the name by then, a link included, and never writes
    // through it.
    PendingFile file;
    result.ok = file.Create(checked, result.error) && file.Write(data, result.error) &&
                file.Commit(result.error);
    return result;
}

// Gives an empty text for None, so a caller can tell that there is nothing to report.
std::string InPlaceNote(const fs::path& target, InPlaceReason reason) {
    switch (reason) {
        case InPlaceReason::FolderNotWritable:
            return "Saved '" + target.string() +
                   "' by writing into the file: its folder cannot be written to.";
        case InPlaceReason::OtherOwner:
            return "Saved '" + target.string() +
                   "' by writing into the file, so that it keeps its owner.";
        case InPlaceReason::None:
            break;
    }
    return {};
}

}  // namespace qmx
