/*
 * Runs a virtual board as a Unix socket server driven by a single poll loop. Start publishes the
 * socket, Serve alternates between timed work and socket events, and Stop releases everything. An
 * incoming report goes through ReadFrom to Take, which records it, applies it to the chip state
 * and may queue an answer that RunDueWork later broadcasts. With a report delay, one report at a
 * time is held and all reading pauses until it is due. Only the chip state is guarded by a mutex,
 * so that other threads can take snapshots.
 */
#include "board_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "board_paths.h"
#include "board_trust.h"
#include "peer_check.h"
#include "record_line.h"

namespace qmx::vboard {

namespace {

constexpr const char* kProgram = "qmx40xx-virtual-board: ";
// Messages read from one connection per wake-up, so that one busy writer cannot starve others.
constexpr int kReadBurst = 64;

// The stop request travels through this pipe: the handler writes a byte to the second end, and
// Serve polls the first. Both are -1 while no pipe exists.
int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    // The handler may interrupt code that is about to read errno, so the value is put back after
    // the write. The write end is non-blocking, so a full pipe cannot hang the handler.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: where sun_path has 108 bytes, a path of 107 characters is
    // accepted and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a board is listening on `path`.
bool SomeoneListens(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Refused or gone: a stale file. Anything else (connected, a socket of another type) is alive.
    return rc == 0 || (error != ECONNREFUSED && error != ENOENT);
}

}  // namespace

// chip_ is built from options_, not from the moved parameter, so options_ must be declared before
// chip_ in the class.
BoardServer::BoardServer(BoardOptions options)
    : options_(std::move(options)), chip_(options_.arrangement), started_(Clock::now()) {}

// Stop resets each handle it releases, so this second call after Run finds nothing left to do.
BoardServer::~BoardServer() {
    Stop();
}

std::uint64_t BoardServer::MicrosSinceStart() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count());
}

// Takes the same path as a signal, so a stop asked for in code also wakes a sleeping poll. It
// needs the pipe that Start creates.
void BoardServer::RequestStop() {
    OnStopSignal(0);
}

// The callback is stored without a lock and runs on the thread that is in Serve, so set it before
// Run begins.
void BoardServer::SetChipChangedCallback(std::function<void()> callback) {
    chipChanged_ = std::move(callback);
}

// Returns a copy made under the lock, so the caller can read it at leisure while Take goes on
// changing the original.
ChipState BoardServer::ChipSnapshot() const {
    const std::lock_guard lock(chipMutex_);
    return chip_;
}

int BoardServer::Run() {
    // Start can fail halfway with the record file, pipe or socket already open; Stop copes with
    // any such partial state.
    if (!Start()) {
        Stop();
        return 1;
    }
    Serve();
    Stop();
    return 0;
}

void BoardServer::StartError(const std::string& message) {
    startError_ = message;
    std::cerr << kProgram << message << "\n";
}

bool BoardServer::Start() {
    if (!options_.recordFile.empty()) {
        // Append mode keeps the records of earlier runs.
        record_ = std::fopen(options_.recordFile.c_str(), "a");
        if (record_ == nullptr) {
            StartError("cannot open record file " + options_.recordFile + ": " +
                       std::strerror(errno));
            return false;
        }
    }
    const BoardFolderPlace place = VirtualBoardPlace();
    const std::string& dir = place.dir;
    if (const std::string error = MakeTrustedBoardFolder(place); !error.empty()) {
        StartError(error);
        return false;
    }
    socketPath_ = dir + "/" +
                  BoardFileName({options_.vendorId, options_.productId, options_.release,
                                 options_.name, options_.serial});
    sockaddr_un address{};
    const std::string tempPath = dir + "/.vboard-" + std::to_string(::getpid()) + ".tmp";
    sockaddr_un tempAddress{};
    // Both paths are checked before anything is created in the folder under either name.
    if (!FillAddress(socketPath_, address) || !FillAddress(tempPath, tempAddress)) {
        StartError("socket path too long: " + socketPath_);
        return false;
    }

    struct stat existing {};
    // lstat does not follow a symbolic link, so a link under this name counts as not a socket and
    // is left alone.
    if (::lstat(socketPath_.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            StartError(socketPath_ + " exists and is not a socket; not replacing it");
            return false;
        }
        if (SomeoneListens(address)) {
            StartError("another board is already listening on " + socketPath_);
            return false;
        }
        // A stale file of a board that ended without cleaning up: the rename below replaces it.
    }

    // The pipe must exist before the handlers are installed, since a signal may arrive right after
    // sigaction.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        StartError(std::string() + "pipe: " + std::strerror(errno));
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Bind under a hidden temporary name and rename once listening, so that the board file
    // appears only when connections are accepted.
    listenFd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(tempPath.c_str());
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&tempAddress), sizeof tempAddress) !=
            0 ||
        ::listen(listenFd_, 16) != 0) {
        StartError("cannot listen on " + tempPath + ": " + std::strerror(errno));
        ::unlink(tempPath.c_str());
        return false;
    }
    if (::rename(tempPath.c_str(), socketPath_.c_str()) != 0) {
        StartError("cannot create " + socketPath_ + ": " + std::strerror(errno));
        ::unlink(tempPath.c_str());
        return false;
    }
    struct stat mine {};
    // Remembered so that Stop can tell this socket file from one that another board has since put
    // under the same name.
    if (::lstat(socketPath_.c_str(), &mine) == 0)
        socketInode_ = mine.st_ino;

    // Restarted here so that record times and the flood schedule count from the moment the board
    // is reachable, not from construction.
    started_ = Clock::now();
    nextFlood_ = started_;
    // Printed only once the file accepts connections, and flushed by endl, so whoever reads this
    // line can connect straight away.
    std::cout << socketPath_ << std::endl;
    return true;
}

void BoardServer::Stop() {
    for (int fd : connections_)
        ::close(fd);
    connections_.clear();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        // Remove the file only while it is still ours.
        struct stat current {};
        if (::lstat(socketPath_.c_str(), &current) == 0 && current.st_ino == socketInode_)
            ::unlink(socketPath_.c_str());
    }
    for (int& fd : gSignalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (record_ != nullptr) {
        std::fclose(record_);
        record_ = nullptr;
    }
}

void BoardServer::Serve() {
    std::vector<pollfd> fds;
    for (;;) {
        // Timed work runs at the top of every pass, so a poll that timed out or was interrupted
        // only has to loop round.
        RunDueWork(Clock::now());
        fds.clear();
        // Positions 0 and 1 are fixed for the pipe and the listening socket; the connections start
        // at index 2. The list is rebuilt on each pass because connections and the holding state
        // change.
        fds.push_back({gSignalPipe[0], POLLIN, 0});
        const bool accepting = Clock::now() >= acceptPausedUntil_;
        fds.push_back({listenFd_, static_cast<short>(accepting ? POLLIN : 0), 0});
        // While a report is held nothing is read; a peer's hang-up is seen after its queue.
        if (!holding_) {
            for (int fd : connections_)
                fds.push_back({fd, POLLIN, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), PollTimeoutMs(Clock::now()));
        if (ready < 0 && errno != EINTR) {
            std::cerr << kProgram << "poll: " << std::strerror(errno) << "\n";
            return;
        }
        if (ready <= 0)
            continue;
        if (fds[0].revents != 0)
            return;  // SIGINT or SIGTERM
        if (fds[1].revents & POLLIN)
            Accept();
        std::vector<int> ended;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            const short events = fds[i].revents;
            if (events == 0)
                continue;
            // Readable data goes before a hang-up, so messages queued by a peer that has already
            // left are still taken. ReadFrom reports the end once the queue is empty.
            if (events & POLLIN) {
                if (!ReadFrom(fds[i].fd))
                    ended.push_back(fds[i].fd);
            } else if (events & (POLLHUP | POLLERR | POLLNVAL)) {
                ended.push_back(fds[i].fd);
            }
        }
        // Closing is put off until the scan is over; connections_ and the poll list are then no
        // longer being walked.
        for (int fd : ended) {
            ::close(fd);
            connections_.erase(std::remove(connections_.begin(), connections_.end(), fd),
                               connections_.end());
        }
    }
}

void BoardServer::Accept() {
    // Empties the whole backlog: the socket is non-blocking, so EAGAIN ends the loop quietly.
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
                errno != ECONNABORTED) {
                // Out of descriptors or similar: wait a little instead of spinning on the
                // still readable listening socket.
                std::cerr << kProgram << "accept: " << std::strerror(errno) << "\n";
                acceptPausedUntil_ = Clock::now() + std::chrono::milliseconds(100);
            }
            return;
        }
        if (!PeerIsTrusted(fd)) {
            std::cerr << kProgram << "refused a connection of another user\n";
            ::close(fd);
            continue;
        }
        connections_.push_back(fd);
    }
}

bool BoardServer::ReadFrom(int fd) {
    // Once a report is held, the remaining connections of this pass return true here without being
    // read, and their messages wait in the socket queues.
    for (int i = 0; i < kReadBurst && !holding_; ++i) {
        std::uint8_t buffer[4 * REPORT_LENGTH];
        // MSG_TRUNC makes recv return the real length of the message even when it exceeds the
        // buffer, so an oversized one is recognised below instead of passing as a shorter one.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            // A peer that closed with our reports unread resets the connection. The reset is
            // reported once, ahead of what the peer wrote before it closed; that is still taken,
            // and the end of file follows it.
            if (errno == ECONNRESET)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        if (n == 0)
            return false;  // end of file: the peer closed its end
        if (static_cast<std::size_t>(n) != REPORT_LENGTH) {
            std::cerr << kProgram << "ignored a message of " << n << " bytes (reports are "
                      << REPORT_LENGTH << " bytes)\n";
            continue;
        }
        Report report{};
        std::copy_n(buffer, REPORT_LENGTH, report.begin());
        if (options_.reportDelayMs > 0) {
            holding_ = true;
            held_ = report;
            heldDue_ = Clock::now() + std::chrono::milliseconds(options_.reportDelayMs);
        } else {
            Take(report);
        }
    }
    return true;
}

void BoardServer::Take(const Report& report) {
    // Taken when the report is processed, so with a report delay the recorded time includes that
    // delay.
    const std::uint64_t now = MicrosSinceStart();
    if (record_ != nullptr) {
        const std::string line = FormatRecordLine(now, report);
        std::fputs(line.c_str(), record_);
        std::fputc('\n', record_);
        // Flushed per report so that the record can be followed while the board runs.
        std::fflush(record_);
    }
    {
        // The lock ends with this block, before the callback runs, so the callback may call
        // ChipSnapshot without deadlocking.
        const std::lock_guard lock(chipMutex_);
        chip_.Apply(report, now);
    }
    if (chipChanged_)
        chipChanged_();
    if (report[1] == 0x01 && report[2] == 0x01 && !options_.noAnswer) {
        // Every answer gets the same delay, so the queue stays in order of due time and its front
        // is always the earliest.
        answersDue_.push_back(Clock::now() + std::chrono::milliseconds(options_.answerDelayMs));
        // With a delay of 0 the answer is due already and goes out here, without waiting for the
        // next pass of Serve.
        RunDueWork(Clock::now());
    }
}

// Each report goes to all connections, so an answer also reaches peers that did not ask for it.
void BoardServer::Broadcast(const Report& report) {
    for (int fd : connections_) {
        // A full queue loses the report, as a device node nobody reads does.
        ::send(fd, report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

void BoardServer::RunDueWork(Clock::time_point now) {
    if (holding_ && now >= heldDue_) {
        // Cleared before Take, because Take may call RunDueWork again and would otherwise process
        // the same report twice.
        holding_ = false;
        Take(held_);
    }
    while (!answersDue_.empty() && answersDue_.front() <= now) {
        // Removed before the broadcast; the front is looked at afresh on each turn, which also
        // covers answers already sent by the nested call from Take.
        answersDue_.pop_front();
        Report answer{};
        answer[1] = 0x01;
        answer[2] = static_cast<std::uint8_t>(chip_.arrangement());
        Broadcast(answer);
    }
    if (options_.floodHz > 0 && now >= nextFlood_) {
        Report unsolicited{};
        unsolicited[1] = 0x02;
        unsolicited[2] = floodCounter_++;
        Broadcast(unsolicited);
        // At 250 Hz this is 4000 microseconds. Advancing from the previous due time rather than
        // from now keeps the average rate steady despite late wake-ups.
        const auto period = std::chrono::microseconds(1000000 / options_.floodHz);
        nextFlood_ += period;
        if (nextFlood_ <= now)
            nextFlood_ = now + period;  // fell behind: skip rather than burst
    }
}

// Picks the earliest of the pending times; -1 lets poll sleep until a descriptor wakes it.
// Anything new that RunDueWork must do on time has to be considered here as well.
int BoardServer::PollTimeoutMs(Clock::time_point now) const {
    std::optional<Clock::time_point> due;
    auto consider = [&due](Clock::time_point t) {
        if (!due || t < *due)
            due = t;
    };
    if (holding_)
        consider(heldDue_);
    if (acceptPausedUntil_ > now)
        consider(acceptPausedUntil_);
    if (!answersDue_.empty())
        consider(answersDue_.front());
    if (options_.floodHz > 0)
        consider(nextFlood_);
    if (!due)
        return -1;
    if (*due <= now)
        return 0;
    // Rounded up: 0.4 ms left becomes 1, whereas 0 would make the loop spin until the time came.
    // The cap of one minute is harmless, as Serve just computes the rest again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    return static_cast<int>(std::min<long long>(wait, 60000));
}

}  // namespace qmx::vboard
