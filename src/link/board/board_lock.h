// One lock per board: a program that drives a board holds a lock file named after the board's
// path in the user's runtime folder, so that two programs never interleave their writes to one
// board while each may drive a board of its own. The lock of a program that ended without
// removing it is taken over, because the file names a process that is gone.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>
#include <string>

namespace qmx {

// Who holds a board's lock: the process and its program name (as the lock file records them).
struct BoardHolder {
    qint64 pid = 0;
    QString program;
};

class BoardLock {
public:
    // devicePath: the board's path as the device search lists it; folder: where the lock files
    // are (DefaultFolder() unless a test gives another).
    explicit BoardLock(const std::string& devicePath, const QString& folder = DefaultFolder());

    // True when this program holds the lock now. A lock file that cannot be made at all (no
    // writable folder) does not keep the board from being used: then this is true too and
    // Reason() says why no lock is held.
    bool TryAcquire();
    bool Refused() const { return refused_; }
    const QString& Reason() const { return reason_; }
    // After a refusal: the program that holds the lock.
    const BoardHolder& Holder() const { return holder_; }
    QString FileName() const { return lock_->fileName(); }

    // "<runtime folder>" (XDG_RUNTIME_DIR on Linux), else the temporary folder.
    static QString DefaultFolder();
    // "qmx40xx-board-<16 hexadecimal digits>.lock": a hash of the path, so that nothing of the
    // path (slashes, dots) reaches the file name.
    static QString FileNameFor(const std::string& devicePath);

private:
    std::unique_ptr<QLockFile> lock_;
    bool refused_ = false;
    QString reason_;
    BoardHolder holder_;
};

// "The board LABEL is in use by PROGRAM (process PID)."
QString HeldBoardText(const std::string& label, const BoardHolder& holder);

}  // namespace qmx
