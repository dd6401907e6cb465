// The virtual board's socket side: one listening AF_UNIX SOCK_SEQPACKET socket in the boards
// folder, any number of connections, 65-byte reports in both directions, served by a
// single-threaded poll() loop until SIGINT, SIGTERM or RequestStop(). A window may run the loop
// on a thread of its own and read the chip through ChipSnapshot().
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "board_options.h"
#include "chip_state.h"
#include "command_protocol.h"

namespace qmx::vboard {

class BoardServer {
public:
    explicit BoardServer(BoardOptions options);
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    // Sets up the folder and the socket, serves until a stop signal, removes the socket file.
    // Returns the exit status: 0 after a signal, 1 when the board could not start.
    int Run();

    // The three steps of Run() for a caller that serves on another thread: Start() once (false
    // when the board could not start), Serve() until a stop signal or RequestStop(), then Stop().
    bool Start();
    void Serve();
    void Stop();

    // Why Start() failed, in the words it printed on standard error.
    const std::string& startError() const { return startError_; }

    // Makes Serve() return soon; safe from any thread once Start() has succeeded.
    void RequestStop();

    // Called on the serving thread after each report has changed the chip.
    void SetChipChangedCallback(std::function<void()> callback);

    // A copy of the chip as it is now; safe from any thread.
    ChipState ChipSnapshot() const;

    // The board's clock, the time base of record lines and of the chip's history and ABM start.
    std::uint64_t MicrosSinceStart() const;

private:
    using Clock = std::chrono::steady_clock;

    void Accept();
    // Reads what the connection holds; false when it has ended.
    bool ReadFrom(int fd);
    void Take(const Report& report);
    void Broadcast(const Report& report);
    void RunDueWork(Clock::time_point now);
    int PollTimeoutMs(Clock::time_point now) const;
    void StartError(const std::string& message);

    BoardOptions options_;
    mutable std::mutex chipMutex_;
    ChipState chip_;  // written on the serving thread under chipMutex_
    std::function<void()> chipChanged_;
    Clock::time_point started_;
    std::string socketPath_;
    std::string startError_;
    int listenFd_ = -1;
    ino_t socketInode_ = 0;
    std::vector<int> connections_;
    std::FILE* record_ = nullptr;

    // A report read but not yet taken (--report-delay): nothing more is read until it is due.
    // What a writer meanwhile gets queued in the kernel is limited by the writer's own SO_SNDBUF
    // (Unix sockets charge queued messages to the sender; the board's receive buffer plays no
    // part): about 278 reports with the default buffer, about 11 with SO_SNDBUF 4096. After that
    // the writer's send blocks or fails with EAGAIN, as on a slow endpoint.
    bool holding_ = false;
    Report held_{};
    Clock::time_point heldDue_;

    Clock::time_point acceptPausedUntil_;
    std::deque<Clock::time_point> answersDue_;  // scheduled connect answers (--answer-delay)
    Clock::time_point nextFlood_;
    std::uint8_t floodCounter_ = 0;
};

}  // namespace qmx::vboard
