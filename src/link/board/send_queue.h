// The link's send queue: the order in which jobs reach the board, the rules by which a newer job
// takes the place of a queued one, and the one judge of whether the link is busy. It has no
// threads and no lock: the writer owns it and guards it.
//
// Rules:
//  - A job that has started (Writing) is never replaced or reordered; it ends Finished, or
//    Dropped when its board goes away.
//  - A command that sets a value coalesces: a queued command of the same code for the same board
//    takes the newer value in its own place. Such a command is never refused for room.
//  - A newer upload replaces a queued upload of its kind for the same board only when nothing is
//    queued after it; otherwise it goes to the end and both go out, so data never moves behind a
//    command queued after it.
//  - Other commands go to the end; beyond the limit they are refused.
//  - Busy while a job is queued or writing; every state change passes Transition, which records
//    the outcome of each job that ends (once: a job ends only from Queued or Writing).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "send_job.h"

namespace qmx {

// Commands the send queue holds at most (settings and uploads aside); a command beyond it is
// refused as busy.
inline constexpr std::size_t kSendQueueLimit = 64;

class SendQueue {
public:
    explicit SendQueue(std::size_t commandLimit = kSendQueueLimit) : commandLimit_(commandLimit) {}

    // Adds a job by the rules above; returns the id it gets here, 0 when it is refused. A job it
    // takes the place of ends Dropped (Replaced or Coalesced).
    std::uint64_t Add(SendJob job);

    // The front job becomes the running one (Writing); the writer works on the copy returned.
    // Nothing while a job runs or none is queued.
    std::optional<SendJob> Start();
    // Whether the job with this id is still the running one (it may have been dropped or
    // ended by a time-out meanwhile).
    bool IsRunning(std::uint64_t id) const { return running_ && running_->id == id; }
    // Ends the running job with this id (Finished, with how); false when it is not the running
    // one.
    bool Finish(std::uint64_t id, JobEnd end = JobEnd::Written, int error = 0);
    // Drops the running job when pred holds for it; true when it did.
    bool DropRunning(const std::function<bool(const SendJob&)>& pred, DropReason reason);
    // Drops every queued job for which pred holds; returns how many.
    std::size_t DropQueued(const std::function<bool(const SendJob&)>& pred, DropReason reason);
    // The outcomes of the jobs that ended since the last call, in the order they ended.
    std::vector<JobOutcome> TakeEnded() { return std::exchange(ended_, {}); }

    // The link is busy while a job is queued or being written.
    bool Busy() const { return running_.has_value() || !queued_.empty(); }
    // A plain command (not an upload) is queued or being written: what makes a command that
    // does not wait busy.
    bool CommandPending() const;
    const std::deque<SendJob>& Queued() const { return queued_; }
    const std::optional<SendJob>& Running() const { return running_; }

    // Every change of a job's state goes through Transition; observer (tests) sees each one.
    using Observer = std::function<void(const SendJob&, JobState from, JobState to)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

private:
    void Transition(SendJob& job, JobState to, JobOutcome outcome = {});

    std::size_t commandLimit_;
    std::deque<SendJob> queued_;
    // The running job's record (its state and what it is), not the copy the writer works on.
    std::optional<SendJob> running_;
    std::uint64_t nextId_ = 0;
    Observer observer_;
    std::vector<JobOutcome> ended_;
};

}  // namespace qmx
