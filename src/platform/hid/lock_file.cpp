#include "lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qmx {

namespace {

// Why the file that lstat or fstat described cannot be a lock file; empty when it can.
std::string NotALockFile(const std::string& path, const struct stat& info) {
    if (S_ISLNK(info.st_mode))
        return path + " is a symbolic link";
    if (!S_ISREG(info.st_mode))
        return path + " is not a regular file";
    if (info.st_uid != ::geteuid())
        return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    return {};
}

// Looks at the path without opening it: empty when it is missing or may be opened.
std::string CheckBeforeOpen(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : path + ": " + std::strerror(errno);
    return NotALockFile(path, info);
}

std::string ReadContent(int fd) {
    char buffer[512];
    const ssize_t size = ::pread(fd, buffer, sizeof buffer, 0);
    return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
}

struct flock WholeFileWriteLock() {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however long
    lock.l_pid = 0;  // must be 0 for open-file-description locks
    return lock;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

LockFile::~LockFile() {
    Release();
}

LockFileState LockFile::TryLock(const std::string& owner) {
    if (fd_ >= 0)
        return LockFileState::Taken;
    // A holder removes the file as it lets go, so the file locked here may have been removed
    // meanwhile (and another made in its place): then it is tried again with the file now there.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (detail_ = CheckBeforeOpen(path_); !detail_.empty())
            return LockFileState::Failed;
        // O_NONBLOCK: should a FIFO appear between the look and the open, the open still returns.
        const int fd =
            ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            detail_ = errno == ELOOP ? path_ + " is a symbolic link"
                                     : "cannot create " + path_ + ": " + std::strerror(errno);
            return LockFileState::Failed;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !(detail_ = NotALockFile(path_, opened)).empty()) {
            if (detail_.empty())
                detail_ = path_ + ": " + std::strerror(errno);
            ::close(fd);
            return LockFileState::Failed;
        }
        struct flock lock = WholeFileWriteLock();
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int error = errno;
            if (error == EAGAIN || error == EACCES) {
                detail_ = ReadContent(fd);
                ::close(fd);
                return LockFileState::Held;
            }
            detail_ = "cannot lock " + path_ + ": " + std::strerror(error);
            ::close(fd);
            return LockFileState::Failed;
        }
        struct stat now {};
        if (::lstat(path_.c_str(), &now) != 0 || !SameFile(now, opened)) {
            ::close(fd);
            continue;
        }
        // The owner is a courtesy for messages; a lock whose text could not be written still holds.
        if (::ftruncate(fd, 0) == 0 && !owner.empty()) {
            const ssize_t written = ::pwrite(fd, owner.data(), owner.size(), 0);
            static_cast<void>(written);
        }
        fd_ = fd;
        detail_.clear();
        return LockFileState::Taken;
    }
    detail_ = path_ + " keeps being replaced";
    return LockFileState::Failed;
}

void LockFile::Release() {
    if (fd_ < 0)
        return;
    // Removed while still held, and only when it is still this file, so that no taker can lock a
    // file that is about to go (takers check that the file they locked is still at the path).
    struct stat mine {};
    struct stat now {};
    if (::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &now) == 0 && SameFile(mine, now))
        ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::optional<std::string> HeldLockContent(const std::string& path) {
    if (!CheckBeforeOpen(path).empty())
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;  // missing: free
    std::optional<std::string> content;
    struct stat opened {};
    struct flock lock = WholeFileWriteLock();
    if (::fstat(fd, &opened) == 0 && NotALockFile(path, opened).empty() &&
        ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
        content = ReadContent(fd);
    }
    ::close(fd);
    return content;
}

}  // namespace qmx
