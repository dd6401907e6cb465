// What the link's writer sends: jobs of one or more output reports with the pauses around their
// writes, each meant for one board and in one of four states.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_protocol.h"

namespace qmx {

class BoardConnection;

// One report of a send job and the pauses around its write. The writer waits pauseBefore, then
// the pre-write pause, writes, and waits pauseAfter before it takes the next report.
struct SendStep {
    std::string text;
    std::chrono::milliseconds pauseBefore{0};
    std::chrono::milliseconds pauseAfter{0};
};

// What a job carries. A queued upload that has not started may be replaced by a newer upload of
// the same kind (the newest frame wins); commands that set a value take a queued command of
// their own code's place; other commands always go out in their order.
enum class SendJobKind { Command, FrameUpload, ModeTableUpload };

// Where a job stands. Queued jobs wait in order; the writer takes one at a time (Writing); a job
// ends Finished (every report written, or a write failed or timed out) or Dropped (its board went
// away or was left, a newer job took its place, or the link stopped, before it was written whole).
enum class JobState { Queued, Writing, Finished, Dropped };

// How a job ended, told once per job.
enum class JobEnd {
    Written,   // every report was written
    Failed,    // a write failed; error holds its errno (the first one)
    TimedOut,  // a report was not written within the write time limit; the rest was dropped
    Dropped,   // not written whole; reason says why
};

// Why a job was dropped.
enum class DropReason {
    None,
    BoardGone,  // its board went away or broke (a write failed or timed out and the rest went)
    BoardLeft,  // its board was left (another board chosen, the tool closed, the link let go)
    Replaced,   // a newer upload of its kind took its place
    Coalesced,  // a newer value of its setting took its place
    Shutdown,   // the link stopped
};

struct JobOutcome {
    std::uint64_t job = 0;
    JobEnd end = JobEnd::Written;
    int error = 0;  // errno of Failed (ETIMEDOUT for TimedOut)
    DropReason reason = DropReason::None;

    bool Written() const { return end == JobEnd::Written; }
};

// "written", "failed (error N)", "timed out", "dropped (board gone)", ...
std::string OutcomeText(const JobOutcome& outcome);

struct QueuedStep {
    Report report{};
    std::chrono::milliseconds pauseBefore{0};
    std::chrono::milliseconds pauseAfter{0};
};

struct SendJob {
    std::uint64_t id = 0;  // given by the queue
    SendJobKind kind = SendJobKind::Command;
    std::vector<QueuedStep> steps;
    bool reportFailures = false;
    bool farewell = false;  // CMD_DISCONNECT to a board being left: the one job it still takes
    std::shared_ptr<BoardConnection> board;  // the board the reports are meant for
    JobState state = JobState::Queued;
};

// A job of one command report that sets one board value (global current, a pull-down, ...) has
// that command's code: a newer value of the same code takes its place while it waits.
inline std::optional<std::uint8_t> SettingCodeOf(const SendJob& job) {
    if (job.kind != SendJobKind::Command || job.steps.size() != 1 ||
        !IsSettingCommand(job.steps.front().report[1]))
        return std::nullopt;
    return job.steps.front().report[1];
}

}  // namespace qmx
