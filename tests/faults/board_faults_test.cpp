// Faults of the board end to end: unplugged in the middle of uploads, a chip that never answers,
// a board that floods input reports and a slow board during playback.
#include <QElapsedTimer>
#include <QSpinBox>
#include <random>

#include "brightness_form.h"
#include "tool_fixture.h"

namespace qmx::test {
namespace {

class BoardFaults : public ToolFixture {};

// Every LED of frame f holds the value f, so a data command tells which frame it carries.
void MarkFrames(int chipType) {
    for (int f = 0; f < FRAME_COUNT; ++f) {
        auto frame = FrameStore().Frame(chipType, f);
        std::fill(frame.begin(), frame.end(), static_cast<std::uint8_t>(f));
    }
}

TEST_F(BoardFaults, BoardKilledDuringUploadsFiftyTimes) {
    ASSERT_TRUE(StartBoard({"--report-delay", "2"}));
    // The first cycles use the real 2000 ms probe and measure the reconnect; the rest probe
    // faster so fifty cycles fit the test's time.
    ShowTool(2000ms);
    heartbeat.Start();
    std::mt19937 random(7);
    qint64 slowestReconnect = 0;
    for (int cycle = 0; cycle < 50; ++cycle) {
        if (cycle == 5)
            link->SetKeepAlivePeriod(100ms);
        QElapsedTimer sinceStart;
        sinceStart.start();
        ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 2500 * kSlowdown)) << "cycle " << cycle;
        if (cycle > 0 && cycle <= 5)
            slowestReconnect = std::max(slowestReconnect, sinceStart.elapsed());
        link->WaitWhileBusy(1s);

        // Unplug while a frame is on its way: SIGKILL (the socket file stays behind) or SIGTERM
        // (the board removes it itself).
        const int delayMs = static_cast<int>(random() % 30);
        const bool hard = cycle % 2 == 0;
        QTimer::singleShot(delayMs, [&] {
            if (hard)
                KillBoardHard();
            else
                board.Kill(SIGTERM);
        });
        FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame())[0] =
            static_cast<std::uint8_t>(cycle);
        form->PwmPage()->UploadFrame();
        ASSERT_TRUE(WaitForStatus(ConnectStatus::NoDevice, 3000 * kSlowdown)) << "cycle " << cycle;
        EXPECT_FALSE(link->boardReady);
        EXPECT_LT(heartbeat.MaxGapMs(), kStallLimitMs) << "cycle " << cycle;
        ASSERT_TRUE(StartBoard({"--report-delay", "2"})) << "cycle " << cycle;
    }
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 2500 * kSlowdown));
    RecordProperty("slowest_reconnect_ms", static_cast<int>(slowestReconnect));
    RecordProperty("longest_ui_stall_ms", static_cast<int>(heartbeat.MaxGapMs()));
    std::printf("reconnect within %lld ms (real 2000 ms probe), longest UI stall %lld ms\n",
                static_cast<long long>(slowestReconnect),
                static_cast<long long>(heartbeat.MaxGapMs()));
    EXPECT_LE(slowestReconnect, 2500 * kSlowdown);
}

TEST_F(BoardFaults, BoardThatNeverAnswersIsProbedEvery2000ms) {
    ASSERT_TRUE(StartBoard({"--no-answer"}));
    ShowTool();  // the real 2000 ms probe
    ASSERT_TRUE(WaitForStatus(ConnectStatus::DevicePresent, 3000 * kSlowdown));
    QTest::qWait(4500);
    form->PwmPage()->OnAllOn();  // needs the board: refused
    QTest::qWait(100);
    EXPECT_TRUE(LogText().contains(QStringLiteral("I2C does not connected.")));
    EXPECT_EQ(form->Status(), ConnectStatus::DevicePresent);

    const auto record = Record();
    ASSERT_GE(record.size(), 2u);
    std::vector<int> connect(65, 0);
    connect[1] = 0x01;
    connect[2] = 0x01;
    for (const auto& r : record)
        EXPECT_EQ(r.bytes, connect) << "only CMD_CONNECT goes to a board that has not answered";
    for (std::size_t i = 1; i < record.size(); ++i) {
        const long long gap = (record[i].micros - record[i - 1].micros) / 1000;
        EXPECT_NEAR(gap, 2000, 250 * kSlowdown) << "probe " << i;
        std::printf("probe gap %lld ms\n", gap);
    }
}

TEST_F(BoardFaults, FloodingBoardLeavesTheUiResponsiveAndMemoryFlat) {
    ASSERT_TRUE(StartBoard({"--flood", "1000"}));
    ShowTool();
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 2500 * kSlowdown));
    form->ToggleDebugMode();  // every report is dumped into the log pane as well
    heartbeat.Start();
    QTest::qWait(2000);
    const long settled = ResidentKiB();
    QTest::qWait(8000);
    const long grown = ResidentKiB() - settled;
    std::printf("flood: longest UI stall %lld ms, memory growth %ld KiB over 8 s\n",
                static_cast<long long>(heartbeat.MaxGapMs()), grown);
    RecordProperty("longest_ui_stall_ms", static_cast<int>(heartbeat.MaxGapMs()));
    RecordProperty("memory_growth_kib", static_cast<int>(grown));
    EXPECT_LT(heartbeat.MaxGapMs(), kStallLimitMs);
    if (kMemoryFigures) {
        EXPECT_LT(grown, 8 * 1024);
    }
    EXPECT_LE(form->LogPane()->document()->lineCount(), 1100);  // the pane is emptied as it fills
    // Still usable: a command goes through.
    form->PwmPage()->OnAllOff();
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    EXPECT_EQ(form->Status(), ConnectStatus::Connected);
}

TEST_F(BoardFaults, SlowBoardDuringFastPlaybackKeepsFramesInOrder) {
    ASSERT_TRUE(StartBoard({"--report-delay", "20"}));
    ShowTool();
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 2500 * kSlowdown));
    MarkFrames(CurrentChipType());
    link->WaitWhileBusy(2s);
    QTest::qWait(200);
    const std::size_t before = Record().size();

    form->PwmPage()->IntervalSpin()->setValue(1);  // a frame every 30 ms; each upload takes ~90
    heartbeat.Start();
    form->PwmPage()->OnPlayStop();
    QTest::qWait(1500);
    const long settled = ResidentKiB();
    QTest::qWait(3500);
    const long grown = ResidentKiB() - settled;
    form->PwmPage()->OnPlayStop();
    link->WaitWhileBusy(2s);
    // The board takes its reports slower than the link hands them over: it is done once it has
    // taken the last segment of the stop's frame 0.
    (void)QTest::qWaitFor(
        [&] {
            const auto record = Record();
            return !record.empty() && record.back().bytes[1] == 0x09 &&
                   record.back().bytes[2] == 0xff && record.back().bytes[3] == 0;
        },
        3000 * kSlowdown);
    std::printf("slow board playback: longest UI stall %lld ms, memory growth %ld KiB\n",
                static_cast<long long>(heartbeat.MaxGapMs()), grown);
    EXPECT_LT(heartbeat.MaxGapMs(), kStallLimitMs);
    if (kMemoryFigures) {
        EXPECT_LT(grown, 4 * 1024);
    }

    // Frame data in the record: whole uploads, segments 01 02 03 ff of one frame each. Every
    // tick waits until the link has written the frame before, so no frame is skipped: 0, 1, 2 ...
    // from the start, and frame 0 once more from the stop.
    const auto record = Record();
    int expectSegment = 1;
    int frame = -1;
    std::vector<int> frames;
    for (std::size_t i = before; i < record.size(); ++i) {
        const auto& b = record[i].bytes;
        if (b[1] != 0x09)
            continue;
        const int segment = b[2];
        if (expectSegment == 1) {
            ASSERT_EQ(segment, 1) << "report " << i;
            frame = b[3];
        } else {
            ASSERT_EQ(segment, expectSegment == 4 ? 0xff : expectSegment) << "report " << i;
            ASSERT_EQ(b[3], frame) << "segments of one upload carry one frame";
        }
        if (++expectSegment == 5) {
            expectSegment = 1;
            frames.push_back(frame);
        }
    }
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.back(), 0) << "the stop shows frame 0";
    for (std::size_t i = 0; i + 1 < frames.size(); ++i)
        ASSERT_EQ(frames[i], static_cast<int>(i)) << "upload " << i;
    const int uploads = static_cast<int>(frames.size());
    std::printf("slow board playback: %d whole uploads\n", uploads);
    EXPECT_GE(uploads, 10);
}

}  // namespace
}  // namespace qmx::test
