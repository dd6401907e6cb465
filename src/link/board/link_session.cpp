/*
 * Tracks which board connection is in use and how far it has got, with one mutex around the state,
 * the connection and the flags about its handles. Begin and Close each raise the generation, and
 * reports from the reader carry the generation they belong to, so late ones are told apart by
 * comparing numbers. State changes go through Move, which calls the trace callback while the mutex
 * is held; that callback must not call back into the session.
 */
#include "link_session.h"

#include <utility>

#include "board_connection.h"

namespace qmx {

const char* SessionStateName(SessionState state) {
    switch (state) {
        case SessionState::Closed:
            return "Closed";
        case SessionState::Probing:
            return "Probing";
        case SessionState::Ready:
            return "Ready";
        case SessionState::Leaving:
            return "Leaving";
        case SessionState::Gone:
            return "Gone";
    }
    return "?";
}

LinkSession::LinkSession(std::function<void(const std::string&)> trace)
    : trace_(std::move(trace)) {}

SessionState LinkSession::State() const {
    std::lock_guard guard(mutex_);
    return state_;
}

bool LinkSession::Opened() const {
    std::lock_guard guard(mutex_);
    return state_ == SessionState::Probing || state_ == SessionState::Ready;
}

bool LinkSession::Ready() const {
    std::lock_guard guard(mutex_);
    return state_ == SessionState::Ready;
}

bool LinkSession::ReadyWith(std::uint64_t generation) const {
    std::lock_guard guard(mutex_);
    return state_ == SessionState::Ready && generation == generation_;
}

std::shared_ptr<BoardConnection> LinkSession::Connection() const {
    std::lock_guard guard(mutex_);
    return connection_;
}

// Readiness alone is not enough here: after a timed-out write the board may answer and be Ready
// again, yet writeBroken_ stays set until the next Begin, so this keeps returning false.
bool LinkSession::HandlesWork() const {
    std::lock_guard guard(mutex_);
    return connection_ && !readFailed_ && writable_ && !writeBroken_ && !connection_->Gone() &&
           (state_ == SessionState::Probing || state_ == SessionState::Ready);
}

bool LinkSession::WriteHandleValid() const {
    std::lock_guard guard(mutex_);
    return writable_;
}

std::uint64_t LinkSession::Begin(std::shared_ptr<BoardConnection> connection, bool readable,
                                 bool writable) {
    std::lock_guard guard(mutex_);
    connection_ = std::move(connection);
    readFailed_ = !readable;
    writable_ = writable;
    writeBroken_ = false;
    // If this makes the generation 1, Close makes it 2 and the next Begin 3; an answer still
    // carrying 1 then fails the comparison in Answered and ReadyWith.
    ++generation_;  // the new read handle's: what the old one read is void
    Move(SessionState::Probing, "board taken");
    return generation_;
}

bool LinkSession::Answered(std::uint64_t generation) {
    std::lock_guard guard(mutex_);
    if (state_ != SessionState::Probing || generation != generation_)
        return false;
    Move(SessionState::Ready, "the board answered");
    return true;
}

std::shared_ptr<BoardConnection> LinkSession::Leave(bool& answered) {
    std::lock_guard guard(mutex_);
    // Read before Move below, which would replace Ready with Leaving and lose the fact that the
    // board had answered.
    answered = state_ == SessionState::Ready;
    if (!connection_)
        return nullptr;
    if (state_ == SessionState::Probing || state_ == SessionState::Ready)
        Move(SessionState::Leaving, "board left");
    writable_ = false;
    // Handed out after Move, because the trace line takes the path from connection_. The
    // generation stays as it is; answers stop counting because the state is no longer Ready or
    // Probing. A board already Gone keeps that state but still gives up its connection.
    return std::exchange(connection_, nullptr);
}

void LinkSession::MarkGone() {
    std::lock_guard guard(mutex_);
    if (connection_)
        connection_->MarkGone();
    if (state_ == SessionState::Probing || state_ == SessionState::Ready)
        Move(SessionState::Gone, "board gone");
}

std::uint64_t LinkSession::Close() {
    std::lock_guard guard(mutex_);
    connection_.reset();
    writable_ = false;
    readFailed_ = false;
    ++generation_;
    if (state_ != SessionState::Closed)
        Move(SessionState::Closed, "no board");
    return generation_;
}

void LinkSession::ReadFailed(std::uint64_t generation) {
    std::lock_guard guard(mutex_);
    // A failure from a replaced handle must not spoil the current one. The state is left alone;
    // the flag affects HandlesWork.
    if (generation == generation_)
        readFailed_ = true;
}

bool LinkSession::WriteTimedOut(const std::shared_ptr<BoardConnection>& connection) {
    std::lock_guard guard(mutex_);
    // A time-out can arrive after another board was taken, so the pointer decides whether it
    // concerns the one in use.
    if (!connection || connection != connection_)
        return false;
    writeBroken_ = true;
    if (state_ == SessionState::Ready)
        Move(SessionState::Probing, "a write timed out");
    return true;
}

void LinkSession::ForceReadiness(bool ready) {
    std::lock_guard guard(mutex_);
    if (ready && state_ == SessionState::Probing)
        Move(SessionState::Ready, "marked ready");
    else if (!ready && state_ == SessionState::Ready)
        Move(SessionState::Probing, "marked not ready");
}

void LinkSession::Move(SessionState to, const char* why) {
    const SessionState from = state_;
    state_ = to;
    if (trace_) {
        const std::string path = connection_ ? connection_->Path() : std::string();
        trace_("Board session " + path + ": " + SessionStateName(from) + " -> " +
               SessionStateName(to) + " (" + why + ").");
    }
}

}  // namespace qmx
