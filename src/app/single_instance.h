// One copy of the tool per user at a time, so that two copies never interleave their writes to
// one board. The running copy holds a lock file in the user's runtime folder; the lock of a copy
// that ended without removing it is taken over, because the file names a process that is gone.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace qmx {

inline constexpr const char* kAlreadyRunningText =
    "Kovi QMX40XX is already running. Only one copy of the tool may use the board at a time.";

class SingleInstanceLock {
public:
    // path: the lock file; DefaultPath() unless a test gives another.
    explicit SingleInstanceLock(const QString& path = DefaultPath());

    // True when this copy holds the lock now. A lock file that cannot be made at all (no
    // writable folder) does not keep the tool from starting: then this is true too and
    // Reason() says why no lock is held.
    bool TryAcquire();
    bool Refused() const { return refused_; }
    const QString& Reason() const { return reason_; }

    // "<runtime folder>/qmx40xx.lock" (XDG_RUNTIME_DIR on Linux), else the temporary folder.
    static QString DefaultPath();

private:
    std::unique_ptr<QLockFile> lock_;
    bool refused_ = false;
    QString reason_;
};

}  // namespace qmx
