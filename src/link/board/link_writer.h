// The link's writer: takes one job at a time from the send queue and writes its reports to the
// job's board with the job's pauses and the pre-write pause before each write. A watch ends a job
// whose report is not written within the write time limit at the limit (TimedOut, the rest of the
// job and everything queued for its board dropped), whatever the backend does with the write.
// The writer alone decides busy and idle, from the send queue, tells each job's end once and each
// change to idle once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "send_queue.h"

namespace qmx {

class LinkWriter {
public:
    struct Events {
        // A report is about to be written (for the debug dump).
        std::function<void(const Report&)> writing;
        // A write ended: error 0 for success, else an errno-style code (ETIMEDOUT after the time
        // limit). Called before the link can read as idle.
        std::function<void(int error, bool reportFailures)> written;
        // A job ended (once per job), before the link can read as idle after it.
        std::function<void(const JobOutcome&)> ended;
        // A write to board timed out: its handle counts as broken.
        std::function<void(const std::shared_ptr<BoardConnection>& board)> timedOut;
        // The link has gone idle: nothing queued, nothing being written. epoch numbers the idle
        // periods (StillIdle).
        std::function<void(std::uint64_t epoch)> idle;
    };

    // busy and failures are the link's public flags, kept up to date here.
    LinkWriter(std::atomic<bool>& busy, std::atomic<std::uint64_t>& failures, Events events);
    ~LinkWriter();

    void Start();
    // Drops what is queued, lets the running job end, then stops both threads. Sending after it
    // is refused.
    void Stop();

    // Queues a job (see SendQueue for the rules); returns its id, 0 when refused: once stopped,
    // when the queue is full, and for a board that has gone or is being left (but its farewell).
    std::uint64_t Enqueue(SendJob job);
    // The idle period epoch began is still going on.
    bool StillIdle(std::uint64_t epoch);
    // A plain command is queued or being written.
    bool CommandPending();
    // Blocks until the link is idle or limit has passed; true when idle. Never spins.
    bool WaitWhileBusy(std::chrono::milliseconds limit);

    // The board went away: every job for it is dropped, the running one before its next report.
    void DropBoard(const std::shared_ptr<BoardConnection>& board);
    // The board is left while it stays, in one step: from now on only farewell (when given) is
    // taken for it; its running job ends whole, its queued jobs are dropped (kept with
    // keepQueued: the tool closes and lets them drain), and farewell is written to it last.
    void LeaveBoard(const std::shared_ptr<BoardConnection>& board, std::optional<SendJob> farewell,
                    bool keepQueued);

    void SetPreWritePause(std::chrono::milliseconds pause) { preWritePauseMs_ = pause.count(); }
    void SetWriteTimeLimit(std::chrono::milliseconds limit) { writeTimeLimitMs_ = limit.count(); }
    // A failed write drops the rest of its job and everything queued (for scripts).
    void SetAbandonOnFailure(bool abandon) { abandonOnFailure_ = abandon; }

private:
    struct InFlight {
        std::uint64_t job = 0;
        std::chrono::steady_clock::time_point deadline;
        bool reportFailures = false;
        std::shared_ptr<BoardConnection> board;
    };

    void WriterLoop();
    void WatchLoop();
    void RunJob(std::unique_lock<std::mutex>& lock, const SendJob& job);
    // Waits d unless the job stops running first; false when it did.
    bool Pause(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds d, std::uint64_t job);
    // Ends the write in flight of job (once); false when it had ended already. A time-out ends
    // the job. lock holds mutex_.
    bool EndWrite(std::unique_lock<std::mutex>& lock, std::uint64_t job, int error);
    // Busy from the queue; tells the jobs that ended and a change to idle. lock holds mutex_.
    void Settle(std::unique_lock<std::mutex>& lock);

    std::atomic<bool>& busy_;
    std::atomic<std::uint64_t>& failures_;
    Events events_;
    std::atomic<long long> preWritePauseMs_{5};
    std::atomic<long long> writeTimeLimitMs_{1000};
    std::atomic<bool> abandonOnFailure_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    SendQueue queue_;
    std::optional<InFlight> inFlight_;
    std::uint64_t idleEpoch_ = 0;
    bool closing_ = false;
    bool stopped_ = false;
    std::thread writer_;
    std::thread watch_;
};

}  // namespace qmx
