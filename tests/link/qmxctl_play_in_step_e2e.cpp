// qmxctl play on several virtual boards at once; each board's record is the judge: every board
// receives its own chip's frames, upload k reaches every board within one pacing step of the
// others, a board unplugged during the playback is dropped while the others play on, and a
// playback with every board gone fails.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <map>

#include "pattern_frames.h"
#include "qmxctl_boards_process.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;

constexpr int kChip4034 = 0;  // arrangement 1
constexpr int kChip4021 = 4;  // arrangement 5

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The data reports (code 09) a board received, and when it received the first report of each
// upload (segment 01).
struct Uploads {
    std::vector<std::vector<std::uint8_t>> reports;
    std::vector<Clock::time_point> firstAt;
};

Uploads DataUploads(const VirtualBoard& board, std::size_t expectedReports) {
    Uploads uploads;
    for (const Received& r : board.Reports(expectedReports + 1)) {
        if (r.report[1] != 0x09)
            continue;
        if (r.report[2] == 0x01)
            uploads.firstAt.push_back(r.at);
        uploads.reports.push_back(r.report);
    }
    return uploads;
}

std::vector<std::vector<std::uint8_t>> Expected(int chipType, int base,
                                                const std::vector<int>& frames) {
    std::vector<std::vector<std::uint8_t>> reports;
    for (int f : frames) {
        for (auto& report : FrameReports(chipType, base, f))
            reports.push_back(std::move(report));
    }
    return reports;
}

TEST(QmxctlPlayInStep, ThreeBoardsOfTwoChipsEachGetTheirChipsFramesWithinOnePacingStep) {
    QmxctlBoards bench;
    bench.StartBoard("a", 1);
    bench.StartBoard("b", 1);
    bench.StartBoard("c", 5);
    ASSERT_TRUE(bench.started);
    const std::string wide = bench.Path("wide.kovi"), narrow = bench.Path("narrow.kovi");
    WritePattern(wide, kChip4034, 0x10, 3);
    WritePattern(narrow, kChip4021, 0x80, 3);

    const QmxctlRun run =
        bench.Run({"play", "--board", "a=" + wide, "--board", "b", "--board", "c=" + narrow, wide,
                   "--interval", "2", "--loop-end", "3", "--count", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int> order{0, 1, 2, 0, 1, 2, 0, 1};
    std::vector<std::string> printed;
    for (int f : order)
        printed.push_back("frame " + std::to_string(f));
    EXPECT_EQ(run.out, printed);

    const std::map<std::string, std::vector<std::vector<std::uint8_t>>> expected{
        {"a", Expected(kChip4034, 0x10, order)},
        {"b", Expected(kChip4034, 0x10, order)},
        {"c", Expected(kChip4021, 0x80, order)}};
    std::vector<Uploads> uploads;
    for (const VirtualBoard& board : bench.boards) {
        uploads.push_back(DataUploads(board, expected.at(board.name).size()));
        EXPECT_EQ(uploads.back().reports, expected.at(board.name)) << "board " << board.name;
        ASSERT_EQ(uploads.back().firstAt.size(), order.size()) << "board " << board.name;
    }
    // One pacing step at interval 2: 60 ms (a frame of 4 segments takes 45 ms).
    for (std::size_t k = 0; k < order.size(); ++k) {
        Clock::time_point earliest = Clock::time_point::max(), latest = Clock::time_point::min();
        for (const Uploads& u : uploads) {
            earliest = std::min(earliest, u.firstAt[k]);
            latest = std::max(latest, u.firstAt[k]);
        }
        EXPECT_LT(latest - earliest, 60ms)
            << "upload " << k << " reached the boards " << (latest - earliest) / 1us << " us apart";
    }
}

TEST(QmxctlPlayInStep, AnUnpluggedBoardIsDroppedWhileTheOthersPlayOnAndAllGoneFails) {
    QmxctlBoards bench;
    bench.StartBoard("a", 1);
    bench.StartBoard("b", 1);
    ASSERT_TRUE(bench.started);
    const std::string file = bench.Path("wide.kovi");
    WritePattern(file, kChip4034, 0x10, 2);

    int lines = 0;
    QmxctlRun run =
        bench.Run({"play", "--all", file, "--interval", "1", "--loop-end", "2", "--count", "20"},
                  [&](const std::string&) {
                      if (++lines == 4)
                          bench.boards[1].process->Kill(SIGKILL);
                  });
    // The others play to the end, and the command fails: a board was dropped.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.size(), 21u);
    EXPECT_TRUE(Contains(run.err, "The board b is gone")) << run.err;
    EXPECT_TRUE(Contains(run.err, "1 board plays on")) << run.err;
    std::vector<int> order;
    for (int k = 0; k <= 20; ++k)
        order.push_back(k % 2);
    const auto expected = Expected(kChip4034, 0x10, order);
    EXPECT_EQ(DataUploads(bench.boards[0], expected.size()).reports, expected);

    // The last board goes too: nothing is left to play on.
    lines = 0;
    run =
        bench.Run({"play", "--all", file, "--interval", "1", "--loop-end", "2", "--count", "1000"},
                  [&](const std::string&) {
                      if (++lines == 3)
                          bench.boards[0].process->Kill(SIGKILL);
                  });
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "no board is left")) << run.err;
}

TEST(QmxctlPlayInStep, ABoardThatStopsIsDroppedAtTheWriteTimeLimitAndTheCommandFails) {
    QmxctlBoards bench;
    bench.StartBoard("a", 1);
    bench.StartBoard("b", 1);
    ASSERT_TRUE(bench.started);
    const std::string file = bench.Path("wide.kovi");
    WritePattern(file, kChip4034, 0x10, 2);

    int lines = 0;
    const QmxctlRun run =
        bench.Run({"play", "--all", file, "--interval", "1", "--loop-end", "2", "--count", "60"},
                  [&](const std::string&) {
                      if (++lines == 4)
                          bench.boards[1].process->Kill(SIGSTOP);
                  });
    bench.boards[1].process->Kill(SIGCONT);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.size(), 61u);
    EXPECT_TRUE(Contains(run.err, "The board b is gone (a write timed out); 1 board plays on."))
        << run.err;
    std::vector<int> order;
    for (int k = 0; k <= 60; ++k)
        order.push_back(k % 2);
    const auto expected = Expected(kChip4034, 0x10, order);
    EXPECT_EQ(DataUploads(bench.boards[0], expected.size()).reports, expected);
}

}  // namespace
}  // namespace qmx::test
