// Virtual boards: one listening SOCK_SEQPACKET Unix socket per board in the boards folder. Opening
// a board is one connect(); every message is one 65-byte report.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

#include "board_paths.h"
#include "board_trust.h"
#include "ended_boards.h"
#include "hid_transport.h"
#include "peer_check.h"

namespace qmx {

namespace {

// Every message on a board connection is one report: the report id and 64 bytes.
constexpr std::size_t kReportLength = 65;

// poll on one descriptor for at most timeout in all: a signal that interrupts the wait only
// shortens it, it is not an answer. Returns what poll returns; errno holds its error on -1.
int PollFor(pollfd& p, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::chrono::milliseconds left = timeout;
    for (;;) {
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready >= 0 || errno != EINTR)
            return ready;
        left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                            std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return 0;
    }
}

class SocketHandle final : public IHidHandle {
public:
    SocketHandle(int fd, std::string socketPath, std::optional<SocketFileId> file)
        : fd_(fd), socketPath_(std::move(socketPath)), file_(file) {}
    ~SocketHandle() override { ::close(fd_); }

    int Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        pollfd p{fd_, POLLIN, 0};
        const int ready = PollFor(p, timeout);
        if (ready < 0)
            return Fail(errno);
        if (ready == 0)
            return 0;
        // MSG_TRUNC: the size of the whole message, however much of it the buffer took.
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EINTR)
                return 0;
            if (error == ECONNRESET)
                BoardEnded();
            return Fail(error);
        }
        if (n == 0) {
            BoardEnded();
            return Fail(ENODEV);
        }
        if (static_cast<std::size_t>(n) != kReportLength || buffer.size() < kReportLength) {
            ignoredSize_ = static_cast<std::size_t>(n);
            return 0;
        }
        return static_cast<int>(n);
    }

    int Write(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) override {
        // A slow board takes one report at a time: wait for room, but not beyond the limit.
        pollfd p{fd_, POLLOUT, 0};
        const int ready = PollFor(p, timeout);
        if (ready < 0)
            return Fail(errno);
        if (ready == 0)
            return Fail(ETIMEDOUT);
        const ssize_t n = ::send(fd_, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            const int error = errno;
            return Fail(error == EAGAIN ? ETIMEDOUT : error);
        }
        return static_cast<int>(n);
    }

    int LastError() const override { return error_; }

    std::size_t TakeIgnoredSize() override { return std::exchange(ignoredSize_, 0); }

private:
    int Fail(int error) {
        error_ = error;
        return -1;
    }

    // The board's program has ended. A board that ended on a signal it could not handle leaves
    // its socket file behind; marking the file lets the search treat that as the unplug it is.
    void BoardEnded() {
        if (file_)
            MarkBoardEnded(socketPath_, *file_);
    }

    int fd_;
    std::string socketPath_;
    std::optional<SocketFileId> file_;  // the socket file this connection was made through
    int error_ = 0;
    std::size_t ignoredSize_ = 0;
};

class VirtualBoardBackend final : public IHidBackend {
public:
    explicit VirtualBoardBackend(std::string folder) : folder_(std::move(folder)) {}

    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> devices;
        const BoardFolderPlace place = Place();
        const std::string& folder = place.dir;
        if (!CheckFolder(place))
            return devices;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return devices;
        while (const dirent* entry = ::readdir(dir)) {
            const auto identity = ParseBoardFileName(entry->d_name);
            if (!identity)
                continue;
            const std::string socketPath = folder + "/" + entry->d_name;
            struct stat info {};
            if (::lstat(socketPath.c_str(), &info) != 0 ||
                !IsOwnSocketFile(info.st_mode, info.st_uid))
                continue;
            if (IsBoardEnded(SocketFileIdOf(info)))
                continue;  // left behind by a board that was killed
            devices.push_back({kVirtualPathPrefix + socketPath, identity->vendorId,
                               identity->productId, identity->release, identity->serial,
                               identity->name});
        }
        ::closedir(dir);
        // readdir order is arbitrary; list boards in a stable order.
        std::sort(devices.begin(), devices.end(),
                  [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return a.path < b.path; });
        return devices;
    }

    std::unique_ptr<IHidHandle> Open(const std::string& path, HidOpenMode, int* error) override {
        const std::string prefix = kVirtualPathPrefix;
        if (path.compare(0, prefix.size(), prefix) != 0) {
            *error = ENOENT;
            return nullptr;
        }
        const std::string socketPath = path.substr(prefix.size());
        if (const int refused = CheckBoardSocket(socketPath); refused != 0) {
            *error = refused;
            return nullptr;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socketPath.size() >= sizeof address.sun_path) {
            *error = ENAMETOOLONG;
            return nullptr;
        }
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        // Non-blocking: a board whose program is stopped cannot take the connection once its
        // queue of pending ones is full, and a blocking connect would then wait for as long as it
        // stays stopped. The handle's reads and writes wait with poll and their own limits.
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *error = errno;
            return nullptr;
        }
        const auto file = SocketFileIdOf(socketPath);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            *error = errno;
            ::close(fd);
            // Nobody listens: the file of a board that ended without removing it, or of one that
            // has only just created it and is not listening yet (then it is tried again soon).
            if (*error == ECONNREFUSED && file) {
                if (IsBoardFileNew(*file) && !HasBoardListened(*file))
                    NoteBoardNotListeningYet();
                else
                    MarkBoardEnded(socketPath, *file);
            }
            return nullptr;
        }
        if (!PeerIsTrusted(fd)) {  // a listener of another user took the board's name
            ::close(fd);
            *error = EPERM;
            return nullptr;
        }
        if (file)
            NoteBoardListened(socketPath, *file);
        return std::make_unique<SocketHandle>(fd, socketPath, file);
    }

    std::vector<std::string> TakeNotices() override {
        std::lock_guard lock(noticeMutex_);
        std::vector<std::string> notices;
        if (!notice_.empty() && notice_ != noticeGiven_)
            notices.push_back(notice_);
        noticeGiven_ = notice_;
        return notices;
    }

private:
    BoardFolderPlace Place() const {
        return folder_.empty() ? VirtualBoardPlace() : PlaceOfFolder(folder_);
    }

    // False, with the reason kept for the log, when the folder is not the user's own.
    bool CheckFolder(const BoardFolderPlace& place) {
        const std::string problem = BoardFolderProblem(place);
        std::lock_guard lock(noticeMutex_);
        notice_ = problem.empty() ? std::string() : IgnoredBoardFolderLine(place.dir, problem);
        return problem.empty();
    }

    std::string folder_;
    std::mutex noticeMutex_;
    std::string notice_;       // the folder's problem as of the last listing
    std::string noticeGiven_;  // what the log was last told
};

}  // namespace

std::shared_ptr<IHidBackend> MakeVirtualBoardBackend(std::string folder) {
    return std::make_shared<VirtualBoardBackend>(std::move(folder));
}

}  // namespace qmx
