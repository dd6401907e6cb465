/*
 * Sends queued jobs to boards from a writer thread, while a watch thread enforces the time limit
 * of the report being written. The two share inFlight_: RunJob fills it before each write, and
 * whichever thread first reaches EndWrite clears it and reports the result. Settle turns queue
 * changes into the busy flag and the ended and idle events, and callers run it after changing the
 * queue. The mutex is released around handle writes and every callback, so code that gets the lock
 * back has to check again whether its job is still running.
 */
#include "link_writer.h"

#include <cerrno>
#include <vector>

#include "board_connection.h"

namespace qmx {

LinkWriter::LinkWriter(std::atomic<bool>& busy, std::atomic<std::uint64_t>& failures, Events events)
    : busy_(busy), failures_(failures), events_(std::move(events)) {}

LinkWriter::~LinkWriter() {
    Stop();
}

void LinkWriter::Start() {
    std::lock_guard lock(mutex_);
    if (writer_.joinable() || stopped_)
        return;
    writer_ = std::thread([this] { WriterLoop(); });
    watch_ = std::thread([this] { WatchLoop(); });
}

void LinkWriter::Stop() {
    {
        std::unique_lock lock(mutex_);
        if (closing_)
            return;
        // Set before the queue is emptied, so that Enqueue and LeaveBoard add nothing behind the
        // drop.
        closing_ = true;
        queue_.DropQueued([](const SendJob&) { return true; }, DropReason::Shutdown);
        Settle(lock);
        changed_.notify_all();
    }
    if (writer_.joinable())
        writer_.join();
    {
        std::lock_guard lock(mutex_);
        // The watch is told to stop after the writer has been joined, so the last running job
        // still has its time limit enforced.
        stopped_ = true;
    }
    changed_.notify_all();
    if (watch_.joinable())
        watch_.join();
}

std::uint64_t LinkWriter::Enqueue(SendJob job) {
    std::unique_lock lock(mutex_);
    if (closing_)
        return 0;
    // A job without a board skips these checks. A board being left accepts nothing but its
    // farewell.
    if (job.board && (job.board->Gone() || (job.board->Leaving() && !job.farewell)))
        return 0;
    const std::uint64_t id = queue_.Add(std::move(job));
    Settle(lock);
    changed_.notify_all();
    // The writer may already have started, or even ended, the job by the time the caller sees this
    // id.
    return id;
}

bool LinkWriter::StillIdle(std::uint64_t epoch) {
    std::lock_guard lock(mutex_);
    // The idle event is told without the lock, so its listener may be late. If it was given epoch
    // 3 and a job has since come and gone, the queue is idle again but the epoch is 4, and the
    // answer is false.
    return !queue_.Busy() && epoch == idleEpoch_;
}

bool LinkWriter::CommandPending() {
    std::lock_guard lock(mutex_);
    return queue_.CommandPending();
}

bool LinkWriter::WaitWhileBusy(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return !queue_.Busy() || stopped_; });
    return !queue_.Busy();
}

void LinkWriter::DropBoard(const std::shared_ptr<BoardConnection>& board) {
    if (!board)
        return;
    // Marked before the queue is purged, so that Enqueue already refuses new jobs for this board
    // when the drops below are made.
    board->MarkGone();
    std::unique_lock lock(mutex_);
    const auto forBoard = [&](const SendJob& job) { return job.board == board; };
    queue_.DropQueued(forBoard, DropReason::BoardGone);
    queue_.DropRunning(forBoard, DropReason::BoardGone);
    if (inFlight_ && !queue_.Running())
        inFlight_.reset();  // its end is no longer told: the board has gone
    Settle(lock);
    changed_.notify_all();
}

void LinkWriter::LeaveBoard(const std::shared_ptr<BoardConnection>& board,
                            std::optional<SendJob> farewell, bool keepQueued) {
    if (!board)
        return;
    std::unique_lock lock(mutex_);
    // Marking, dropping and adding the farewell happen under one lock; no ordinary job for the
    // board can slip in between and end up behind the farewell.
    board->MarkLeaving();
    if (!keepQueued) {
        queue_.DropQueued([&](const SendJob& job) { return job.board == board; },
                          DropReason::BoardLeft);
    }
    if (farewell && !closing_ && !board->Gone()) {
        farewell->board = board;
        farewell->farewell = true;
        queue_.Add(std::move(*farewell));
    }
    Settle(lock);
    changed_.notify_all();
}

void LinkWriter::Settle(std::unique_lock<std::mutex>& lock) {
    const bool busy = queue_.Busy();
    // True for the step from busy to idle alone: with busy_ true and an empty queue, exchange
    // returns true, which differs from false. Going from idle to busy also differs, but !busy
    // rules it out.
    const bool toIdle = busy_.exchange(busy) != busy && !busy;
    if (toIdle)
        ++idleEpoch_;
    const std::uint64_t epoch = idleEpoch_;
    // The ended jobs are taken out under the lock, so two threads settling at once cannot both
    // tell the same end.
    std::vector<JobOutcome> ended = queue_.TakeEnded();
    changed_.notify_all();
    if (ended.empty() && !toIdle)
        return;
    lock.unlock();
    if (events_.ended) {
        for (const JobOutcome& outcome : ended)
            events_.ended(outcome);
    }
    if (toIdle && events_.idle)
        events_.idle(epoch);
    lock.lock();
}

void LinkWriter::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<SendJob> job = queue_.Start();
        if (!job) {
            // Looked at when no job is left to start. The lock is held from Start to the wait, so
            // a job added in between cannot be missed.
            if (closing_)
                break;
            changed_.wait(lock);
            continue;
        }
        RunJob(lock, *job);
        Settle(lock);
    }
}

void LinkWriter::RunJob(std::unique_lock<std::mutex>& lock, const SendJob& job) {
    // A board taken back from a connection still being left hears that one's farewell first.
    if (job.board) {
        lock.unlock();
        // With the default limit of 1000 ms this waits up to 2000 ms, unlocked so that other
        // threads can go on. A job dropped meanwhile is caught by the first Pause.
        job.board->WaitForPredecessor(std::chrono::milliseconds(writeTimeLimitMs_) * 2);
        lock.lock();
    }
    int firstError = 0;
    for (std::size_t i = 0; i < job.steps.size(); ++i) {
        const QueuedStep& step = job.steps[i];
        // A step with a pauseBefore of 20 ms waits 25 ms with the default pre-write pause of 5 ms.
        const auto before = step.pauseBefore + std::chrono::milliseconds(preWritePauseMs_);
        if (!Pause(lock, before, job.id))
            return;
        if (job.board && job.board->Gone()) {
            queue_.DropRunning([&](const SendJob& running) { return running.id == job.id; },
                               DropReason::BoardGone);
            return;
        }
        const auto limit = std::chrono::milliseconds(writeTimeLimitMs_);
        inFlight_ = InFlight{job.id, std::chrono::steady_clock::now() + limit, job.reportFailures,
                             job.board};
        changed_.notify_all();  // wake the watch
        lock.unlock();
        if (events_.writing)
            events_.writing(step.report);
        IHidHandle* handle = job.board ? job.board->WriterHandle() : nullptr;
        // Stands when there is no handle to write to; a failed write without a positive error code
        // becomes EIO.
        int error = ENODEV;
        if (handle != nullptr) {
            error = 0;
            if (handle->Write(step.report, limit) < 0)
                error = handle->LastError() > 0 ? handle->LastError() : EIO;
        }
        lock.lock();
        // Nothing more when the watch has ended the job meanwhile (time-out) or the board went.
        if (!EndWrite(lock, job.id, error) || !queue_.IsRunning(job.id))
            return;
        if (error != 0) {
            // Without abandonOnFailure_ the remaining reports are still sent. If the first fails
            // with EIO and the second succeeds, the job ends as Failed with EIO.
            if (firstError == 0)
                firstError = error;
            if (abandonOnFailure_) {
                queue_.Finish(job.id, JobEnd::Failed, error);
                queue_.DropQueued([](const SendJob&) { return true; }, DropReason::BoardGone);
                return;
            }
        }
        // The pause after the last report is kept too: the next job follows it, not the write.
        if (!Pause(lock, step.pauseAfter, job.id))
            return;
    }
    queue_.Finish(job.id, firstError == 0 ? JobEnd::Written : JobEnd::Failed, firstError);
}

bool LinkWriter::Pause(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds d,
                       std::uint64_t job) {
    if (d.count() > 0) {
        changed_.wait_for(lock, d, [&] {
            const auto& running = queue_.Running();
            return !running || running->id != job || (running->board && running->board->Gone());
        });
    }
    // Checked even when d is zero, so a job dropped while the lock was released is noticed here as
    // well.
    return queue_.IsRunning(job);
}

bool LinkWriter::EndWrite(std::unique_lock<std::mutex>& lock, std::uint64_t job, int error) {
    if (!inFlight_ || inFlight_->job != job)
        return false;  // already ended by the watch, or its board went away
    // Copied because the field is cleared next; the copy also keeps the board alive through the
    // callbacks below.
    const InFlight ended = *inFlight_;
    inFlight_.reset();
    if (error != 0)
        ++failures_;
    if (error == ETIMEDOUT) {
        // The limit bounds the job whatever the backend does with the write: the job ends now,
        // with the rest of it, and nothing more queued for the board goes to its broken handle.
        queue_.Finish(job, JobEnd::TimedOut, ETIMEDOUT);
        if (ended.board) {
            queue_.DropQueued([&](const SendJob& q) { return q.board == ended.board; },
                              DropReason::BoardGone);
        }
    }
    // Told before the link can read as idle, so whoever waits for the end finds the line.
    lock.unlock();
    if (events_.written)
        events_.written(error, ended.reportFailures);
    if (error == ETIMEDOUT && ended.board && events_.timedOut)
        events_.timedOut(ended.board);
    lock.lock();
    Settle(lock);
    changed_.notify_all();
    return true;
}

void LinkWriter::WatchLoop() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (!inFlight_) {
            changed_.wait(lock);
            continue;
        }
        // A copy, since EndWrite clears inFlight_ and the wait below releases the lock, during
        // which the writer may replace it. Each wake-up starts over with whatever write is then in
        // flight.
        const InFlight watched = *inFlight_;
        if (std::chrono::steady_clock::now() >= watched.deadline) {
            EndWrite(lock, watched.job, ETIMEDOUT);
            continue;
        }
        changed_.wait_until(lock, watched.deadline);
    }
}

}  // namespace qmx
