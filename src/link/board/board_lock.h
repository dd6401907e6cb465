// One lock per board: a program that drives a board holds its lock, so that two programs never
// interleave their writes to one board while each may drive a board of its own.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "hid_transport.h"

namespace qmx {

// Who holds a board's lock: the process and its program name (as the lock file records them).
struct BoardHolder {
    qint64 pid = 0;
    QString program;
    QString host;
};

enum class LockResult { Taken, Held, Failed };

QString DefaultLockFolder();

class BoardLock {
public:
    explicit BoardLock(const HidDeviceInfo& device, const QString& folder = DefaultLockFolder());

    // Never blocks.
    LockResult TryAcquire();
    // After Held: the program that holds the lock.
    const BoardHolder& Holder() const { return holder_; }
    // After Failed: why no lock could be made.
    const QString& Reason() const { return reason_; }
    const std::string& Key() const { return key_; }

private:
    std::string key_;
    std::unique_ptr<QLockFile> lock_;
    QString reason_;
    BoardHolder holder_;
};

// Who holds the device's lock; nothing when it is free.
std::optional<BoardHolder> FindBoardHolder(const HidDeviceInfo& device,
                                           const QString& folder = DefaultLockFolder());

// "The board LABEL is in use by PROGRAM (process PID)."
QString HeldBoardText(const std::string& label, const BoardHolder& holder);
// "The board LABEL is not used: no lock can be made (REASON)."
QString LockFailedText(const std::string& label, const QString& reason);

}  // namespace qmx
