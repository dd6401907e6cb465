// Crash recovery of unsaved frames. Each running copy of the tool owns one recovery file in the
// user's state folder ($XDG_STATE_HOME/qmx40xx, else ~/.local/state/qmx40xx), named after its
// process id and start time, and holds a lock file of the same name for as long as it runs. Two
// copies therefore never write the same file, and a file whose lock is free (its copy ended
// without removing it: a crash, a kill, a power cut) is left over for the next start to offer
// (left_over_recovery.h; the file's content: recovery_format.h).
//
// The state folder gets the check every folder of the programs gets (own_folder.h): the user's
// own, no symbolic link, closed to group and others; a folder that fails it is not used at all.
// The file is written on a thread of its own, so the window never waits for the disk, through
// the safe save routine's private form: mode 0600, never through a link, the previous file whole
// until the new one is complete. Every write reports how it ended, so a failing one is never
// silent.
#pragma once

#include <QString>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "own_folder.h"
#include "recovery_format.h"

namespace qmx {

class CFrameStore;
class LockFile;
struct LeftRecovery;

// The folder recovery files live in (not created here).
QString DefaultRecoveryFolder();

class CRecoveryFile {
public:
    // How a write ended; error is empty after a successful one.
    using Report = std::function<void(const std::string& error)>;

    // Checks the folder, creates it when missing (mode 0700) and takes this copy's lock. Fails
    // quietly: Ready() then says false, Problem() says why and nothing is written. report, when
    // given, hears the end of every write, on the writer thread.
    explicit CRecoveryFile(const QString& folder, Report report = {});
    // Finishes the write under way; the file stays (only Remove takes it away).
    ~CRecoveryFile();
    CRecoveryFile(const CRecoveryFile&) = delete;
    CRecoveryFile& operator=(const CRecoveryFile&) = delete;

    // This copy can keep its unsaved frames.
    bool Ready() const { return lock_ != nullptr; }
    // The folder passed the check and exists: left-over files in it may be offered, even when
    // this copy cannot write there (a read-only folder).
    bool Readable() const { return readable_; }
    // Why this copy cannot keep its frames; empty when Ready.
    const std::string& Problem() const { return problem_; }
    QString Folder() const { return folder_; }
    QString Path() const { return path_; }

    // Writes the tables of `store` (a copy taken now; the table shown first) on the writer
    // thread. A newer request replaces one that has not started. replaces: a left-over file whose
    // frames these are (restored); it is removed once they are written here, and kept when that
    // fails.
    void Write(const CFrameStore& store, std::vector<RecoveryTable> tables,
               std::shared_ptr<LeftRecovery> replaces = nullptr);
    // One untitled table.
    void Write(const CFrameStore& store, int chipType, int changedFrames,
               std::shared_ptr<LeftRecovery> replaces = nullptr);
    // Removes the file, after any write under way.
    void Remove();
    // Waits until the writer has nothing left to do (used at exit and by tests).
    void Flush();
    // The last write's error, empty after a successful one.
    std::string LastError() const;

private:
    struct Request {
        std::shared_ptr<const CFrameStore> store;  // null: remove
        std::vector<RecoveryTable> tables;
        std::shared_ptr<LeftRecovery> replaces;
    };
    void Put(Request request);
    void Run();
    std::string WriteNow(const Request& request);

    QString folder_;
    OwnFolderPlace place_;
    QString path_;
    std::string problem_;
    bool readable_ = false;
    Report report_;
    std::unique_ptr<LockFile> lock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Request> pending_;
    bool working_ = false;
    bool stopping_ = false;
    std::string lastError_;
    std::thread writer_;
};

}  // namespace qmx
