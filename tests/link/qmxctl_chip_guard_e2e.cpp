// qmxctl upload and play send the frames of the chip the board reports: without --chip they take
// it from the connect answer; a --chip that names another chip is refused with status 2 unless
// --force. The board's record is the judge of what was sent. Also: play with its standard output
// closed fails as every other sub-command does.
#include <gtest/gtest.h>

#include "pattern_frames.h"
#include "qmxctl_boards_process.h"

namespace qmx::test {
namespace {

// Runs qmxctl against virtual boards and compares its exit status, its standard error and the data
// reports in each board's record with what a case expects. A case names its pattern files by
// placeholder, and the test body writes the files and puts their paths in before the run. The
// expected reports are built from the same chip and base value as the file, so a frame of the
// wrong chip or file shows up as a difference. Two single tests cover a board that does not answer
// and a closed standard output.
constexpr int kChip4034 = 0;
constexpr int kChip4021 = 4;
// The bases differ, so the bytes alone tell which file a frame came from: frame 0 is 0x10
// throughout in the wide file and 0x80 in the narrow one.
constexpr int kWideBase = 0x10;
constexpr int kNarrowBase = 0x80;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The count covers reports of every kind, not just the data reports returned, so a caller must add
// those sent besides the frames. If fewer arrive within the wait, what is there is returned and
// the caller's comparison fails.
std::vector<std::vector<std::uint8_t>> DataReports(const VirtualBoard& board, std::size_t count) {
    std::vector<std::vector<std::uint8_t>> reports;
    for (const Received& r : board.Reports(count)) {
        // Byte 0 is the report number; the command code follows it.
        if (r.report[1] == 0x09)
            reports.push_back(r.report);
    }
    return reports;
}

// Board "c" is a 4021 (arrangement 5), board "d" a 4034 (arrangement 1). WIDE is a 4034 file,
// NARROW a 4021 file; the frames each board must receive are given by chip and file (-1: none).
struct GuardCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    // An empty string is found in any text, so such a case leaves standard error unchecked.
    std::string err;  // a part of standard error
    int chipToC;      // the chip whose frame 0 reached c (-1: no frame)
    // Also the number of uploads expected at d when chipToD is not -1.
    int uploadsToC;
    int chipToD;
};

// Lets GoogleTest show a case by its name instead of its raw bytes.
void PrintTo(const GuardCase& c, std::ostream* out) {
    *out << c.name;
}

class QmxctlChipGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(QmxctlChipGuard, SendsTheReportedChipsFramesAndRefusesAnotherChipUnlessForced) {
    const GuardCase& c = GetParam();
    QmxctlBoards bench;
    bench.StartBoard("c", 5);
    bench.StartBoard("d", 1);
    ASSERT_TRUE(bench.started);
    const std::string wide = bench.Path("wide.kovi"), narrow = bench.Path("narrow.kovi");
    WritePattern(wide, kChip4034, kWideBase, 1);
    WritePattern(narrow, kChip4021, kNarrowBase, 1);
    std::vector<std::string> args;
    // The folder is made anew for each test, so the table can't hold real paths; the other
    // arguments pass unchanged.
    for (const std::string& arg : c.args)
        args.push_back(arg == "WIDE" ? wide : arg == "NARROW" ? narrow : arg);

    const QmxctlRun run = bench.Run(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
    // Repeats frame 0 once per upload; chip -1 gives an empty list whatever the number of uploads.
    auto expected = [](int chip, int uploads) {
        std::vector<std::vector<std::uint8_t>> reports;
        for (int u = 0; u < uploads && chip >= 0; ++u) {
            for (auto& r : FrameReports(chip, chip == kChip4034 ? kWideBase : kNarrowBase, 0))
                reports.push_back(std::move(r));
        }
        return reports;
    };
    const auto toC = expected(c.chipToC, c.uploadsToC);
    const auto toD = expected(c.chipToD, c.uploadsToC);
    // The probe and the frames; nothing to wait for where no frame may come.
    EXPECT_EQ(DataReports(bench.boards[0], toC.empty() ? 0 : toC.size() + 1), toC) << "board c";
    EXPECT_EQ(DataReports(bench.boards[1], toD.empty() ? 0 : toD.size() + 1), toD) << "board d";
}

// The count is of uploads after the first: count 1 sends frame 0 twice, which is why the play
// cases expect 2 uploads.
const std::vector<std::string> kPlayOnce{"--interval", "1", "--loop-end", "1", "--count", "1"};

// Takes a by value, so the shared play options can be appended without changing either argument of
// the caller.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Status 2 stands for the refused chip, status 1 for a file that fails to load for the chip the
// board reported. In the two-board refusal d is itself a 4034 and would match, yet it must receive
// nothing either: one mismatch stops the command before a frame goes to any board. With --force
// both boards get the 4034 frames, c included.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmxctlChipGuard,
    ::testing::Values(
        GuardCase{"UploadWithoutChipTakesTheReportedChip",
                  {"upload", "--board", "c", "NARROW"},
                  0,
                  "",
                  kChip4021,
                  1,
                  -1},
        GuardCase{"UploadNamingTheReportedChip",
                  {"upload", "--board", "c", "--chip", "4021", "NARROW"},
                  0,
                  "",
                  kChip4021,
                  1,
                  -1},
        GuardCase{"UploadNamingAnotherChipIsRefused",
                  {"upload", "--board", "c", "--chip", "4034", "WIDE"},
                  2,
                  "qmxctl: --chip 4034 names another chip than the board c reports (4021).",
                  -1,
                  0,
                  -1},
        GuardCase{"UploadNamingAnotherChipWithForce",
                  {"upload", "--board", "c", "--chip", "4034", "--force", "WIDE"},
                  0,
                  "the board c reports chip 4021; sending 4034 frames as --chip says (--force)",
                  kChip4034,
                  1,
                  -1},
        GuardCase{"UploadWithoutChipOfAnotherChipsFileFailsToLoad",
                  {"upload", "--board", "c", "WIDE"},
                  1,
                  "chip type does not match",
                  -1,
                  0,
                  -1},
        GuardCase{"PlayWithoutChip", Join({"play", "--board", "c", "NARROW"}, kPlayOnce), 0, "",
                  kChip4021, 2, -1},
        GuardCase{"PlayNamingAnotherChipIsRefused",
                  Join({"play", "--board", "c", "--chip", "4034", "WIDE"}, kPlayOnce), 2,
                  "names another chip than the board c reports", -1, 0, -1},
        GuardCase{
            "PlayOnTwoBoardsRefusesBeforeAnyFrame",
            Join({"play", "--board", "c", "--board", "d", "--chip", "4034", "WIDE"}, kPlayOnce), 2,
            "names another chip than the board c reports", -1, 0, -1},
        GuardCase{
            "PlayOnTwoBoardsWithForceSendsTheNamedChip",
            Join({"play", "--board", "c", "--board", "d", "--chip", "4034", "--force", "WIDE"},
                 kPlayOnce),
            0, "(--force)", kChip4034, 2, kChip4034}));

// With no chip named and none reported there is nothing to choose the frames by, so the upload
// must end with status 1 and send no data, even though the file would suit the board.
TEST(QmxctlChipGuardNoAnswer, WithoutChipABoardThatDoesNotAnswerIsRefused) {
    QmxctlBoards bench;
    bench.StartBoard("mute", 5, {"--no-answer"});
    ASSERT_TRUE(bench.started);
    const std::string narrow = bench.Path("narrow.kovi");
    WritePattern(narrow, kChip4021, kNarrowBase, 1);
    const QmxctlRun run = bench.Run({"upload", "--timeout", "300", narrow});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err,
                         "qmxctl: the board mute did not report its chip; name it with "
                         "--chip MODEL."))
        << run.err;
    EXPECT_TRUE(DataReports(bench.boards[0], 0).empty());
}

TEST(QmxctlClosedOutput, PlayWithStandardOutputClosedFails) {
    QmxctlBoards bench;
    bench.StartBoard("c", 5);
    ASSERT_TRUE(bench.started);
    const std::string narrow = bench.Path("narrow.kovi");
    WritePattern(narrow, kChip4021, kNarrowBase, 1);
    // The last argument closes descriptor 1 in the child. The pipe's write end closes on exec, so
    // reading ends at once and the outcome is judged by status and standard error alone.
    const QmxctlRun run = bench.Run(Join({"play", narrow}, kPlayOnce), {}, true);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "qmxctl: cannot write to standard output: it is closed"))
        << run.err;
}

}  // namespace
}  // namespace qmx::test
