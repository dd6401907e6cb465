// Crash recovery of unsaved frames. Each running copy of the tool owns one recovery file in the
// user's state folder ($XDG_STATE_HOME/qmx40xx, else ~/.local/state/qmx40xx), named after its
// process id and start time, and holds a lock file of the same name for as long as it runs. Two
// copies therefore never write the same file, and a file whose lock is free (its copy ended
// without removing it: a crash, a kill, a power cut) is left over for the next start to offer.
// The file is an ordinary pattern file of the chip type it holds, written through the safe save
// routine on a thread of its own, so the window never waits for the disk.
#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qmx {

class CFrameStore;

// The folder recovery files live in (not created here).
QString DefaultRecoveryFolder();

// The chip type whose chip line a pattern file carries, or nothing.
std::optional<int> PatternFileChipType(const std::filesystem::path& path);

// A recovery file another copy left behind; its lock is held while this object lives, so a
// third copy starting meanwhile does not offer it too.
struct LeftRecovery {
    QString file;
    QDateTime written;
    std::unique_ptr<QLockFile> lock;
    // Removes the file and its lock.
    void Remove();
};

class CRecoveryFile {
public:
    // Creates the folder (closed to group and others) and takes this copy's lock. Fails quietly:
    // Ready() then says false and nothing is written.
    explicit CRecoveryFile(const QString& folder);
    // Finishes the write under way; the file stays (only Remove takes it away).
    ~CRecoveryFile();
    CRecoveryFile(const CRecoveryFile&) = delete;
    CRecoveryFile& operator=(const CRecoveryFile&) = delete;

    bool Ready() const { return lock_ != nullptr; }
    QString Path() const { return path_; }

    // Writes chipType's frames of `store` (a copy taken now) on the writer thread. A newer
    // request replaces one that has not started.
    void Write(const CFrameStore& store, int chipType);
    // Removes the file, after any write under way.
    void Remove();
    // Waits until the writer has nothing left to do (used at exit and by tests).
    void Flush();
    // The last write's error, empty after a successful one.
    std::string LastError() const;

    // Files of copies that are no longer running, newest first; this copy's own is never among
    // them. Each comes with its lock taken.
    std::vector<LeftRecovery> FindLeftOver() const;

private:
    struct Request {
        std::shared_ptr<const CFrameStore> store;  // null: remove
        int chipType = 0;
    };
    void Run();

    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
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
