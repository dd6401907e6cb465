// A lock file that never blocks and never outlives its holder: an open-file-description lock
// (F_OFD_SETLK, write lock over the whole file) on a regular file of this user. The kernel drops
// such a lock when its holder ends however it ends, so a lock is stale exactly when no process
// holds it, whatever the file says (empty, another host, a process that is gone): nothing is
// judged from the content, which only names the holder for messages. Unlike classic POSIX locks,
// two descriptions in one process exclude each other too, and closing another descriptor of the
// file (a holder lookup) never drops the lock.
#pragma once

#include <optional>
#include <string>

namespace qmx {

enum class LockFileState { Taken, Held, Failed };

class LockFile {
public:
    explicit LockFile(std::string path) : path_(std::move(path)) {}
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Takes the lock without waiting and writes owner into the file. Held: another description
    // holds it and Detail() is the file's content. Failed: Detail() says why; a path that is not a
    // regular file of this user is refused without being opened, so it can never block.
    LockFileState TryLock(const std::string& owner);
    // Removes the file and lets the lock go; nothing when not taken.
    void Release();
    bool Taken() const { return fd_ >= 0; }
    const std::string& Detail() const { return detail_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    std::string detail_;
};

// The content of the lock file at path while a process holds its lock; nothing when it is free
// or missing, or when it cannot be told (not a regular file of this user: never opened then).
// Only asks the kernel: the lock is never taken, so a holder lookup cannot turn a taker away.
std::optional<std::string> HeldLockContent(const std::string& path);

}  // namespace qmx
