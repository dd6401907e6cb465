// The send queue's rules on their own, without threads: each case is a series of steps on one
// queue and the order it holds afterwards (the running job first, marked with '*'), whether it is
// busy, and what each Add was told.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "board_connection.h"
#include "board_lock.h"
#include "send_queue.h"

namespace qmx::test {
namespace {

// "09 01": a job whose first report holds these bytes.
SendJob Job(SendJobKind kind, const std::string& text, std::shared_ptr<BoardConnection> board) {
    SendJob job;
    job.kind = kind;
    // One step is enough, as these tests look no further than a job's first report. The two empty
    // initialisers leave the pauses before and after it at zero.
    job.steps.push_back({FrameOutputReport(HexTextToBytes(text)), {}, {}});
    job.board = std::move(board);
    return job;
}

// Reads the text's bytes back from index 1 of the report, where the framed data begins. Two bytes
// are always printed, so a one-byte command such as "08" shows as "08 00", which is how the cases
// have to spell it.
std::string Label(const SendJob& job) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x %02x", job.steps.front().report[1],
                  job.steps.front().report[2]);
    return text;
}

struct QueueCase {
    // Also the last part of the test's name, so gtest needs it unique and made of letters, digits
    // or underscores.
    const char* name;
    // "frame 01" / "table 01" / "cmd 06 00" / "old cmd 06 00" (for another board), "start",
    // "finish", "drop old", "drop running".
    std::vector<std::string> steps;
    std::vector<std::string> order;
    bool busy;
    std::string admissions;  // one letter per Add: A appended, R replaced, C coalesced, X refused
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of QueueCase.
// With it a failure names the case instead of dumping the struct.
void PrintTo(const QueueCase& c, std::ostream* out) {
    *out << c.name;
}

class SendQueueRules : public ::testing::TestWithParam<QueueCase> {};

// Plays the steps of one case on a fresh queue, noting a letter after each Add, and only then
// compares order, busy and letters. A step that cannot be carried out ends the case at once, since
// later results would mean nothing.
TEST_P(SendQueueRules, KeepOrderAndBusy) {
    const QueueCase& c = GetParam();
    // The jobs of a case share these two objects, and "drop old" picks its jobs by comparing the
    // pointers, so the two must be distinct.
    const auto board = std::make_shared<BoardConnection>("/dev/hidraw-new", nullptr);
    const auto old = std::make_shared<BoardConnection>("/dev/hidraw-old", nullptr);
    // Room for three is what the limit case counts on: its fourth plain command, "0d", is the one
    // refused.
    SendQueue queue(3);
    std::string admissions;
    for (const std::string& step : c.steps) {
        std::istringstream in(step);
        std::string word;
        in >> word;
        // Chosen afresh for each step, so "old" applies to that step alone; the word after it is
        // then read as the kind of job.
        auto target = board;
        if (word == "old") {
            target = old;
            in >> word;
        }
        std::string rest;
        // The rest keeps its leading space, which the uploads need: "frame 01" leaves " 01", and
        // "09" in front of it gives "09 01".
        std::getline(in, rest);
        std::uint64_t id = 0;
        // Throws away outcomes left by earlier steps, so that those taken after an Add can only
        // come from that Add.
        queue.TakeEnded();
        if (word == "frame") {
            id = queue.Add(Job(SendJobKind::FrameUpload, "09" + rest, target));
        } else if (word == "table") {
            id = queue.Add(Job(SendJobKind::ModeTableUpload, "0b" + rest, target));
        } else if (word == "cmd") {
            id = queue.Add(Job(SendJobKind::Command, rest, target));
        } else if (word == "start") {
            ASSERT_TRUE(queue.Start().has_value()) << step;
            continue;
        } else if (word == "finish") {
            // Running() is dereferenced for the id, so a case may only say "finish" while a
            // started job is still running.
            ASSERT_TRUE(queue.Finish(queue.Running()->id)) << step;
            continue;
        } else if (step == "drop old") {
            // Compares the connection itself, not its path. The queued and the running jobs are
            // dropped by separate calls, so both are needed to clear a board out of the queue.
            const auto forOld = [&](const SendJob& job) { return job.board == old; };
            queue.DropQueued(forOld, DropReason::BoardGone);
            queue.DropRunning(forOld, DropReason::BoardGone);
            continue;
        } else {
            FAIL() << "unknown step " << step;
        }
        // What the Add did shows in the outcome of the job it took the place of.
        const std::vector<JobOutcome> ended = queue.TakeEnded();
        // Appended is what remains when the Add returned an id and no job ended by being replaced
        // or coalesced. An id of 0 means refused and is tested first.
        char admission = 'A';
        if (id == 0)
            admission = 'X';
        else if (!ended.empty() && ended.back().reason == DropReason::Replaced)
            admission = 'R';
        else if (!ended.empty() && ended.back().reason == DropReason::Coalesced)
            admission = 'C';
        // Reached by Add steps only, as start, finish and drop have already gone on to the next
        // step. Four steps of which one is "start" therefore give three letters.
        admissions += admission;
    }
    std::vector<std::string> order;
    // The running job is not among Queued(), so it is put in front here with its mark.
    if (queue.Running())
        order.push_back("*" + Label(*queue.Running()));
    for (const SendJob& job : queue.Queued())
        order.push_back(Label(job));
    // Expectations rather than assertions, so one run shows all three results even if the first is
    // wrong.
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(queue.Busy(), c.busy);
    EXPECT_EQ(admissions, c.admissions);
}

// In the setting case, "05 01" and "frame 01" are appended, then "05 02" and "05 03" each take
// over the place of the queued 05 job. The queue ends as "05 03", "09 01" with letters AACC. Codes
// 05 and 13 are treated as settings here, while two equal 06 commands both stay. An upload is
// replaced only when no job of another kind was queued after it.
INSTANTIATE_TEST_SUITE_P(
    Rules, SendQueueRules,
    ::testing::Values(
        QueueCase{"CommandsKeepTheirOrder",
                  {"cmd 06 00", "cmd 07 00", "cmd 08"},
                  {"06 00", "07 00", "08 00"},
                  true,
                  "AAA"},
        QueueCase{"NewerFrameReplacesTheLastQueuedOne",
                  {"frame 01", "frame 02", "frame 03"},
                  {"09 03"},
                  true,
                  "ARR"},
        QueueCase{"FrameBehindACommandIsQueuedAfterIt",
                  {"frame 01", "cmd 0c 00", "frame 02"},
                  {"09 01", "0c 00", "09 02"},
                  true,
                  "AAA"},
        QueueCase{"TableBehindACommandNeverOvertakesIt",
                  {"table 01", "cmd 0c 01", "table 02", "table 03"},
                  {"0b 01", "0c 01", "0b 03"},
                  true,
                  "AAAR"},
        QueueCase{"StartedFrameIsNeverReplaced",
                  {"frame 01", "start", "frame 02", "frame 03"},
                  {"*09 01", "09 03"},
                  true,
                  "AAR"},
        QueueCase{"FrameAndTableDoNotReplaceEachOther",
                  {"frame 01", "table 01"},
                  {"09 01", "0b 01"},
                  true,
                  "AA"},
        QueueCase{"SettingTakesTheNewerValueInItsOwnPlace",
                  {"cmd 05 01", "frame 01", "cmd 05 02", "cmd 05 03"},
                  {"05 03", "09 01"},
                  true,
                  "AACC"},
        QueueCase{"SettingsOfOtherCodesStayApart",
                  {"cmd 05 01", "cmd 13 01", "cmd 05 02"},
                  {"05 02", "13 01"},
                  true,
                  "AAC"},
        QueueCase{"RunningSettingIsFollowedNotReplaced",
                  {"cmd 05 01", "start", "cmd 05 02"},
                  {"*05 01", "05 02"},
                  true,
                  "AA"},
        QueueCase{"PlainCommandsNeverCoalesce",
                  {"cmd 06 00", "cmd 06 00"},
                  {"06 00", "06 00"},
                  true,
                  "AA"},
        QueueCase{"CommandsBeyondTheLimitAreRefusedSettingsAndFramesAreNot",
                  {"cmd 06 00", "cmd 07 00", "cmd 08", "cmd 0d", "cmd 05 01", "frame 01"},
                  {"06 00", "07 00", "08 00", "05 01", "09 01"},
                  true,
                  "AAAXAA"},
        QueueCase{"JobsOfAnotherBoardAreNeitherReplacedNorCoalesced",
                  {"old frame 01", "frame 02", "old cmd 05 01", "cmd 05 02"},
                  {"09 01", "09 02", "05 01", "05 02"},
                  true,
                  "AAAA"},
        QueueCase{"DroppingABoardTakesItsJobsOnly",
                  {"old frame 01", "start", "old cmd 06 00", "cmd 07 00", "drop old"},
                  {"07 00"},
                  true,
                  "AAA"},
        QueueCase{"IdleOnceTheLastJobEnds", {"cmd 06 00", "start", "finish"}, {}, false, "A"},
        QueueCase{"IdleWhenEverythingIsDropped",
                  {"old frame 01", "start", "old cmd 06 00", "drop old"},
                  {},
                  false,
                  "AA"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows four jobs through the observer. Ids are handed out from 1 in the order of the Add calls,
// which is why the numbers can be written out below.
TEST(SendQueueStates, EveryJobEndsFinishedOrDroppedExactlyOnce) {
    SendQueue queue;
    std::map<std::uint64_t, std::vector<JobState>> states;
    // Only real changes are recorded; a call with equal states is left out, or the lists below
    // would gain extra entries.
    queue.SetObserver([&](const SendJob& job, JobState from, JobState to) {
        if (from != to)
            states[job.id].push_back(to);
    });
    // All jobs here have a null board and so count as being for the same one, which lets 2 replace
    // 1 and 4 coalesce 3.
    queue.Add(Job(SendJobKind::FrameUpload, "09 01", nullptr));  // 1: replaced
    queue.Add(Job(SendJobKind::FrameUpload, "09 02", nullptr));  // 2: written
    // Takes job 2 out of the queue before the commands come, so they wait behind a running job.
    queue.Start();
    queue.Add(Job(SendJobKind::Command, "05 01", nullptr));  // 3: coalesced away
    queue.Add(Job(SendJobKind::Command, "05 02", nullptr));  // 4: dropped while queued
    queue.Finish(2);
    // Job 2 has already ended, so a second Finish is refused and must add no further state.
    EXPECT_FALSE(queue.Finish(2));
    // Job 4 is the only one still queued, so a predicate that accepts everything drops just that
    // job.
    queue.DropQueued([](const SendJob&) { return true; }, DropReason::Shutdown);
    // Jobs 1, 3 and 4 never reach Writing: being replaced, coalesced or shut down all show as a
    // single Dropped.
    EXPECT_EQ(states, (std::map<std::uint64_t, std::vector<JobState>>{
                          {1, {JobState::Dropped}},
                          {2, {JobState::Writing, JobState::Finished}},
                          {3, {JobState::Dropped}},
                          {4, {JobState::Dropped}}}));
    EXPECT_FALSE(queue.Busy());
}

}  // namespace
}  // namespace qmx::test
