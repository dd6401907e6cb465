// One lock per board: a program that drives a board holds the board's lock file, so that two
// programs (or two links in one program) never interleave their writes to one board while each
// may drive a board of its own. The file is named after the board's identity (DeviceLockKey), not
// after the spelling of its path, and lives in a folder of the user's own that gets the boards
// folder's check. A lock that cannot be made refuses the board: it is never driven unguarded.
// The lock itself is the kernel's (LockFile), so a holder that ended never leaves a stale lock.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "hid_transport.h"

namespace qmx {

class LockFile;

// Who holds a board's lock, as the lock file names it ("PID\nPROGRAM\nHOST\n"); pid 0 and no
// program when the file says nothing (its holder has not written it yet).
struct BoardHolder {
    qint64 pid = 0;
    QString program;
    QString host = {};  // the host the holder runs on
};

enum class LockResult { Taken, Held, Failed };

// BoardLockPlace(): one folder for every program of this user whatever its environment.
QString DefaultLockFolder();

class BoardLock {
public:
    // folder: where the lock files are (DefaultLockFolder() unless a test gives another).
    explicit BoardLock(const HidDeviceInfo& device, const QString& folder = DefaultLockFolder());
    ~BoardLock();  // lets the lock go
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    // Makes the folder when it is missing, checks it and takes the lock; never blocks. Held:
    // Holder() names the holder. Failed: Reason() says why no lock can be made (the folder is not
    // safe or cannot be made, the lock path is not a regular file of this user, ...).
    LockResult TryAcquire();
    const BoardHolder& Holder() const { return holder_; }
    const QString& Reason() const { return reason_; }
    const std::string& Key() const { return key_; }
    QString FileName() const;

private:
    QString folder_;
    std::string key_;
    std::unique_ptr<LockFile> file_;
    BoardHolder holder_;
    QString reason_;
};

// "qmx40xx-board-KEY.lock" in folder.
QString BoardLockFileName(const QString& folder, const std::string& key);

// Who holds the device's lock, found without taking it; nothing when it is free or when that
// cannot be told (a folder or lock path that fails its check: taking the lock then fails and
// says why).
std::optional<BoardHolder> FindBoardHolder(const HidDeviceInfo& device,
                                           const QString& folder = DefaultLockFolder());

// "The board LABEL is in use by PROGRAM (process PID)."
QString HeldBoardText(const std::string& label, const BoardHolder& holder);
// "The board LABEL is not used: no lock can be made (REASON)."
QString LockFailedText(const std::string& label, const QString& reason);

}  // namespace qmx
