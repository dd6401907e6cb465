/*
 * Keeps jobs in a deque until the writer takes the front one, and holds at most one running job
 * beside it. Add either puts a job in the place of a queued one or appends it. Start moves the
 * front job to the running slot, and Finish or one of the drop calls ends it. Each of these state
 * changes goes through Transition, which stores the outcomes that TakeEnded later hands out.
 * Nothing here locks, so the caller must serialize the calls.
 */
#include "send_queue.h"

#include <algorithm>
#include <cassert>

namespace qmx {

namespace {

// Compares the pointers, so two connection objects are two boards, and two jobs without a board
// count as the same.
bool SameBoard(const SendJob& a, const SendJob& b) {
    return a.board == b.board;
}

}  // namespace

std::uint64_t SendQueue::Add(SendJob job) {
    // Ids start at 1, which leaves 0 free to mean refused. A refused job still uses up its number.
    const std::uint64_t id = ++nextId_;
    job.id = id;
    job.state = JobState::Queued;
    if (const auto code = SettingCodeOf(job)) {
        // At most one queued job can match, because each earlier value of this code was merged
        // here too. The running job is not searched: its value goes out, and the new one follows
        // it.
        const auto twin = std::find_if(queued_.begin(), queued_.end(), [&](const SendJob& q) {
            return SettingCodeOf(q) == code && SameBoard(q, job);
        });
        if (twin != queued_.end()) {
            // The newer value in the older one's place; the older value is never written.
            SendJob older = std::move(*twin);
            *twin = std::move(job);
            Transition(older, JobState::Dropped,
                       {.end = JobEnd::Dropped, .reason = DropReason::Coalesced});
            return id;
        }
    } else if (job.kind != SendJobKind::Command) {
        // Only the last job is looked at. With frame A and then command B queued, a new frame C
        // leaves A, B, C; with A alone queued, C takes its place.
        if (!queued_.empty() && queued_.back().kind == job.kind && SameBoard(queued_.back(), job)) {
            SendJob older = std::move(queued_.back());
            queued_.back() = std::move(job);
            Transition(older, JobState::Dropped,
                       {.end = JobEnd::Dropped, .reason = DropReason::Replaced});
            return id;
        }
    } else {
        // Settings, uploads and the running job do not count towards the limit.
        const auto commands = std::count_if(queued_.begin(), queued_.end(), [](const SendJob& q) {
            return q.kind == SendJobKind::Command && !SettingCodeOf(q);
        });
        if (static_cast<std::size_t>(commands) >= commandLimit_)
            return 0;
    }
    queued_.push_back(std::move(job));
    return id;
}

std::optional<SendJob> SendQueue::Start() {
    if (running_ || queued_.empty())
        return std::nullopt;
    running_ = std::move(queued_.front());
    queued_.pop_front();
    // The state changes before the copy is made, so the writer's copy also says Writing.
    Transition(*running_, JobState::Writing);
    return running_;
}

// A late call for a job already dropped gets false and records nothing, so no job gets a second
// outcome.
bool SendQueue::Finish(std::uint64_t id, JobEnd end, int error) {
    if (!IsRunning(id))
        return false;
    Transition(*running_, JobState::Finished, {.end = end, .error = error});
    running_.reset();
    return true;
}

bool SendQueue::DropRunning(const std::function<bool(const SendJob&)>& pred, DropReason reason) {
    if (!running_ || !pred(*running_))
        return false;
    Transition(*running_, JobState::Dropped, {.end = JobEnd::Dropped, .reason = reason});
    running_.reset();
    return true;
}

std::size_t SendQueue::DropQueued(const std::function<bool(const SendJob&)>& pred,
                                  DropReason reason) {
    std::size_t dropped = 0;
    for (auto it = queued_.begin(); it != queued_.end();) {
        if (pred(*it)) {
            // The outcome is recorded before erase, which destroys the job.
            Transition(*it, JobState::Dropped, {.end = JobEnd::Dropped, .reason = reason});
            it = queued_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

bool SendQueue::CommandPending() const {
    const auto isCommand = [](const SendJob& job) { return job.kind == SendJobKind::Command; };
    return (running_ && isCommand(*running_)) ||
           std::any_of(queued_.begin(), queued_.end(), isCommand);
}

void SendQueue::Transition(SendJob& job, JobState to, JobOutcome outcome) {
    const JobState from = job.state;
    // Queued -> Writing -> Finished, and Dropped from Queued or Writing; nothing else.
    assert((from == JobState::Queued && (to == JobState::Writing || to == JobState::Dropped)) ||
           (from == JobState::Writing && (to == JobState::Finished || to == JobState::Dropped)));
    job.state = to;
    if (to == JobState::Finished || to == JobState::Dropped) {
        // The id is filled in here, so callers pass only how the job ended.
        outcome.job = job.id;
        ended_.push_back(outcome);
    }
    if (observer_)
        observer_(job, from, to);
}

}  // namespace qmx

namespace qmx {

std::string OutcomeText(const JobOutcome& outcome) {
    switch (outcome.end) {
        case JobEnd::Written:
            return "written";
        case JobEnd::Failed:
            return "failed (error " + std::to_string(outcome.error) + ")";
        case JobEnd::TimedOut:
            return "timed out";
        case JobEnd::Dropped:
            break;
    }
    switch (outcome.reason) {
        case DropReason::BoardGone:
            return "dropped (board gone)";
        case DropReason::BoardLeft:
            return "dropped (board left)";
        case DropReason::Replaced:
            return "dropped (replaced)";
        case DropReason::Coalesced:
            return "dropped (coalesced)";
        case DropReason::Shutdown:
            return "dropped (shutdown)";
        case DropReason::None:
            break;
    }
    return "dropped";
}

}  // namespace qmx
