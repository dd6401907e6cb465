#include "send_queue.h"

#include <algorithm>
#include <cassert>

namespace qmx {

namespace {

bool SameBoard(const SendJob& a, const SendJob& b) {
    return a.board == b.board;
}

}  // namespace

SendQueue::Admission SendQueue::Add(SendJob job) {
    job.id = ++nextId_;
    job.state = JobState::Queued;
    if (const auto code = SettingCodeOf(job)) {
        const auto twin = std::find_if(queued_.begin(), queued_.end(), [&](const SendJob& q) {
            return SettingCodeOf(q) == code && SameBoard(q, job);
        });
        if (twin != queued_.end()) {
            // The newer value in the older one's place; the older value is never written.
            SendJob older = std::move(*twin);
            *twin = std::move(job);
            Transition(older, JobState::Dropped);
            return Admission::Coalesced;
        }
    } else if (job.kind != SendJobKind::Command) {
        if (!queued_.empty() && queued_.back().kind == job.kind && SameBoard(queued_.back(), job)) {
            SendJob older = std::move(queued_.back());
            queued_.back() = std::move(job);
            Transition(older, JobState::Dropped);
            return Admission::Replaced;
        }
    } else {
        const auto commands = std::count_if(queued_.begin(), queued_.end(), [](const SendJob& q) {
            return q.kind == SendJobKind::Command && !SettingCodeOf(q);
        });
        if (static_cast<std::size_t>(commands) >= commandLimit_)
            return Admission::Refused;
    }
    queued_.push_back(std::move(job));
    return Admission::Appended;
}

std::optional<SendJob> SendQueue::Start() {
    if (running_ || queued_.empty())
        return std::nullopt;
    running_ = std::move(queued_.front());
    queued_.pop_front();
    Transition(*running_, JobState::Writing);
    return running_;
}

bool SendQueue::Finish(std::uint64_t id) {
    if (!IsRunning(id))
        return false;
    Transition(*running_, JobState::Finished);
    running_.reset();
    return true;
}

bool SendQueue::DropRunning(const std::function<bool(const SendJob&)>& pred) {
    if (!running_ || !pred(*running_))
        return false;
    Transition(*running_, JobState::Dropped);
    running_.reset();
    return true;
}

std::size_t SendQueue::DropQueued(const std::function<bool(const SendJob&)>& pred) {
    std::size_t dropped = 0;
    for (auto it = queued_.begin(); it != queued_.end();) {
        if (pred(*it)) {
            Transition(*it, JobState::Dropped);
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

void SendQueue::Transition(SendJob& job, JobState to) {
    const JobState from = job.state;
    // Queued -> Writing -> Finished, and Dropped from Queued or Writing; nothing else.
    assert((from == JobState::Queued && (to == JobState::Writing || to == JobState::Dropped)) ||
           (from == JobState::Writing && (to == JobState::Finished || to == JobState::Dropped)));
    job.state = to;
    if (observer_)
        observer_(job, from, to);
}

}  // namespace qmx
