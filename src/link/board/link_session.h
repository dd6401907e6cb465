// LinkSession: the one owner of the life of the board a link uses. One state, changed in one
// function (Move), holding the board's connection (its write handle and lock), the generation of
// its read handle, whether its handles work, and its readiness. The link asks it; nothing else
// writes that state. In debug mode every change is one log line.
//
//   Closed --Begin--> Probing --Answered--> Ready
//   Probing/Ready --Leave--> Leaving --Begin (another board)--> Probing
//   Probing/Ready --MarkGone--> Gone --Close--> Closed
//   Ready --WriteTimedOut--> Probing (the board counts as gone until it answers again)
//
// An answer counts only while Probing and for the read handle it was read from (its generation,
// new at every Begin), and its effects only while still Ready with that handle: leaving voids
// the answers still on their way.
// Thread-safe: the reader thread reports answers, the UI thread does the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qmx {

class BoardConnection;

enum class SessionState { Closed, Probing, Ready, Leaving, Gone };

const char* SessionStateName(SessionState state);

class LinkSession {
public:
    // trace: where the line of each change goes (the link logs it in debug mode).
    explicit LinkSession(std::function<void(const std::string&)> trace);

    SessionState State() const;
    // A board's handles are open and it is not being left: Probing or Ready.
    bool Opened() const;
    bool Ready() const;
    // The answer read from the handle of generation still counts: the board is Ready with it.
    bool ReadyWith(std::uint64_t generation) const;
    std::shared_ptr<BoardConnection> Connection() const;
    // The board in use may keep its handles at a new search: they work and nothing broke them.
    bool HandlesWork() const;
    bool WriteHandleValid() const;

    // A board was taken with these handles: Probing. Returns the generation of its read handle.
    std::uint64_t Begin(std::shared_ptr<BoardConnection> connection, bool readable, bool writable);
    // The board answered on the handle of generation: Ready (true) when it was Probing with it.
    bool Answered(std::uint64_t generation);
    // The board in use is left (switch, close, let go) in one step: Leaving. Returns its
    // connection (nullptr when none) and whether it had answered.
    std::shared_ptr<BoardConnection> Leave(bool& answered);
    // The board in use went away: Gone; its connection is marked gone.
    void MarkGone();
    // No board any more: Closed. Returns the generation for "no read handle".
    std::uint64_t Close();
    // A read on the handle of generation failed: the handles no longer count as working.
    void ReadFailed(std::uint64_t generation);
    // A write to connection timed out: when it is the board in use, it is not ready until it
    // answers again, and a new search opens it afresh.
    bool WriteTimedOut(const std::shared_ptr<BoardConnection>& connection);
    // Tests: marks the board as answered or not without an answer.
    void ForceReadiness(bool ready);

private:
    // The one place the state changes. mutex_ held.
    void Move(SessionState to, const char* why);

    std::function<void(const std::string&)> trace_;
    mutable std::mutex mutex_;
    SessionState state_ = SessionState::Closed;
    std::shared_ptr<BoardConnection> connection_;
    std::uint64_t generation_ = 0;
    bool readFailed_ = false;
    bool writable_ = false;
    bool writeBroken_ = false;
};

}  // namespace qmx
