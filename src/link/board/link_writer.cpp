#include "link_writer.h"

#include <cerrno>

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
        closing_ = true;
        queue_.DropQueued([](const SendJob&) { return true; });
        Settle(lock);
        changed_.notify_all();
    }
    if (writer_.joinable())
        writer_.join();
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    if (watch_.joinable())
        watch_.join();
}

void LinkWriter::SetObserver(SendQueue::Observer observer) {
    std::lock_guard lock(mutex_);
    queue_.SetObserver(std::move(observer));
}

SendQueue::Admission LinkWriter::Enqueue(SendJob job) {
    std::unique_lock lock(mutex_);
    if (closing_)
        return SendQueue::Admission::Refused;
    const auto admission = queue_.Add(std::move(job));
    Settle(lock);
    changed_.notify_all();
    return admission;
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
    board->MarkGone();
    std::unique_lock lock(mutex_);
    const auto forBoard = [&](const SendJob& job) { return job.board == board; };
    queue_.DropQueued(forBoard);
    queue_.DropRunning(forBoard);
    if (inFlight_ && !queue_.Running())
        inFlight_.reset();  // its end is no longer told: the board has gone
    Settle(lock);
    changed_.notify_all();
}

void LinkWriter::LeaveBoard(const std::shared_ptr<BoardConnection>& board,
                            std::optional<SendJob> farewell) {
    if (!board)
        return;
    std::unique_lock lock(mutex_);
    queue_.DropQueued([&](const SendJob& job) { return job.board == board; });
    if (farewell && !closing_) {
        farewell->board = board;
        queue_.Add(std::move(*farewell));
    }
    Settle(lock);
    changed_.notify_all();
}

void LinkWriter::Settle(std::unique_lock<std::mutex>& lock) {
    const bool busy = queue_.Busy();
    if (busy_.exchange(busy) == busy)
        return;
    changed_.notify_all();
    if (busy || !events_.idle)
        return;
    lock.unlock();
    events_.idle();
    lock.lock();
}

void LinkWriter::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<SendJob> job = queue_.Start();
        if (!job) {
            if (closing_)
                break;
            changed_.wait(lock);
            continue;
        }
        RunJob(lock, *job);
        queue_.Finish(job->id);  // nothing when it was dropped or ended by the watch
        Settle(lock);
    }
}

void LinkWriter::RunJob(std::unique_lock<std::mutex>& lock, const SendJob& job) {
    for (std::size_t i = 0; i < job.steps.size(); ++i) {
        const QueuedStep& step = job.steps[i];
        const auto before = step.pauseBefore + std::chrono::milliseconds(preWritePauseMs_);
        if (!Pause(lock, before, job.id))
            return;
        if (job.board && job.board->Gone()) {
            queue_.DropRunning([&](const SendJob& running) { return running.id == job.id; });
            return;
        }
        const auto limit = std::chrono::milliseconds(writeTimeLimitMs_);
        inFlight_ = InFlight{job.id, std::chrono::steady_clock::now() + limit, job.reportFailures,
                             i + 1 == job.steps.size()};
        changed_.notify_all();  // wake the watch
        lock.unlock();
        if (events_.writing)
            events_.writing(step.report);
        IHidHandle* handle = job.board ? job.board->WriterHandle() : nullptr;
        int error = ENODEV;
        if (handle != nullptr) {
            error = 0;
            if (handle->Write(step.report, limit) < 0)
                error = handle->LastError() > 0 ? handle->LastError() : EIO;
        }
        lock.lock();
        EndWrite(lock, job.id, error);
        if (error != 0 && abandonOnFailure_) {
            queue_.DropRunning([](const SendJob&) { return true; });
            queue_.DropQueued([](const SendJob&) { return true; });
            return;
        }
        if (!queue_.IsRunning(job.id))
            return;
        // The pause after the last report is kept too: the next job follows it, not the write.
        if (!Pause(lock, step.pauseAfter, job.id))
            return;
    }
}

bool LinkWriter::Pause(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds d,
                       std::uint64_t job) {
    if (d.count() > 0) {
        changed_.wait_for(lock, d, [&] {
            const auto& running = queue_.Running();
            return !running || running->id != job || (running->board && running->board->Gone());
        });
    }
    return queue_.IsRunning(job);
}

void LinkWriter::EndWrite(std::unique_lock<std::mutex>& lock, std::uint64_t job, int error) {
    if (!inFlight_ || inFlight_->job != job)
        return;  // already ended by the watch, or its board went away
    const InFlight ended = *inFlight_;
    inFlight_.reset();
    if (error != 0)
        ++failures_;
    // A last report that timed out ends its job: a write that never completes keeps nobody busy.
    if (error == ETIMEDOUT && ended.lastStep)
        queue_.Finish(job);
    // Told before the link can read as idle, so whoever waits for the end finds the line.
    lock.unlock();
    if (events_.written)
        events_.written(error, ended.reportFailures);
    lock.lock();
    Settle(lock);
    changed_.notify_all();
}

void LinkWriter::WatchLoop() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
        if (!inFlight_) {
            changed_.wait(lock);
            continue;
        }
        const InFlight watched = *inFlight_;
        if (std::chrono::steady_clock::now() >= watched.deadline) {
            EndWrite(lock, watched.job, ETIMEDOUT);
            continue;
        }
        changed_.wait_until(lock, watched.deadline);
    }
}

}  // namespace qmx
