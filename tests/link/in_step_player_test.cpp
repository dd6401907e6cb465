// Several boards played from one clock over the fake backend: each board gets its own frames, frame
// k starts on every board within one period of the others and only once the slowest board has
// written frame k-1 whole, and a board that goes away is dropped while the others play on.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "chusb_utils.h"
#include "fake_hid_backend.h"
#include "in_step_player.h"
#include "plain_text_log_target.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A frame of board `marker`: `segments` data reports "09 SEG FRAME MARKER".
std::vector<std::string> FrameTexts(int marker, int segments, int frame) {
    std::vector<std::string> texts;
    for (int s = 1; s <= segments; ++s) {
        char text[32];
        std::snprintf(text, sizeof text, "09 %02x %02x %02x", s == segments ? 0xff : s, frame,
                      marker);
        texts.push_back(text);
    }
    return texts;
}

class InStepPlayerTest : public ::testing::Test {
protected:
    // Adds a board whose frames have `segments` reports, connects it with its arrangement.
    void AddBoard(const std::string& path, int arrangement, int segments) {
        fake->AddDevice({path, 0x0483, 0x5750, 0x0200, path, path});
        LinkOptions options;
        options.backend = fake;
        options.keepAlivePeriod = 10s;
        options.preWritePause = 1ms;
        options.writeTimeLimit = 500ms;
        options.readPollInterval = 10ms;
        auto link = std::make_unique<CHUSBUtils>(options);
        link->SetLogTarget(log);
        link->SetNotifyWindow(&window);
        link->SetVendorId(0x0483);
        link->SetProductId(0x5750);
        link->SetVersionNumber(0x0200);
        link->SetAbandonOnFailure(true);
        link->SetBoardChoice(path);
        link->Open();
        std::vector<std::uint8_t> reply(REPORT_LENGTH, 0);
        reply[1] = 0x01;
        reply[2] = static_cast<std::uint8_t>(arrangement);
        fake->PushInput(path, reply);
        CHUSBUtils* raw = link.get();
        ASSERT_TRUE(QTest::qWaitFor([raw] { return raw->boardReady.load(); }, 2000));
        const int marker = static_cast<int>(links.size()) + 1;
        boards.push_back({path, raw, [marker, segments](int frame) {
                              return FrameTexts(marker, segments, frame);
                          }});
        paths.push_back(path);
        links.push_back(std::move(link));
    }

    // Frame of each data report written to path, and when its write began; probes left out.
    struct Write {
        int segment;
        int frame;
        int marker;
        Clock::time_point at;
    };
    std::vector<Write> DataWrites(const std::string& path) const {
        std::vector<Write> writes;
        const auto written = fake->Written(path);
        const auto times = fake->WriteTimes(path);
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (written[i][1] == 0x09)
                writes.push_back({written[i][2], written[i][3], written[i][4], times[i]});
        }
        return writes;
    }

    // Plays on every board added; waits for the end. Returns Finished's argument.
    bool Play(InStepPlayer& player, int ticks, int loopEnd) {
        QSignalSpy finished(&player, &InStepPlayer::Finished);
        player.Start(
            0, [loopEnd](int f) { return (f + 1) % loopEnd; }, ticks);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        return !finished.isEmpty() && finished.front().front().toBool();
    }

    std::shared_ptr<FakeHidBackend> fake = std::make_shared<FakeHidBackend>();
    std::shared_ptr<PlainTextLogTarget> log = std::make_shared<PlainTextLogTarget>();
    QObject window;
    std::vector<std::unique_ptr<CHUSBUtils>> links;
    std::vector<InStepBoard> boards;
    std::vector<std::string> paths;
};

TEST_F(InStepPlayerTest, EachBoardGetsItsOwnFramesInStepAndTheClockWaitsForTheSlowest) {
    // Two chips: one board writes four reports a frame, the others one. Each write takes 4 ms and
    // is followed by a 5 ms pause, so the four-report board needs about 40 ms, longer than the
    // period, and sets the pace. The period leaves room for a writer thread woken late under load.
    AddBoard("/dev/hidraw-a", 1, 4);
    AddBoard("/dev/hidraw-b", 5, 1);
    AddBoard("/dev/hidraw-c", 5, 1);
    fake->SetWriteDelay(4ms);
    const auto period = 30ms;
    InStepPlayer player(boards, {period, 5ms, 5ms});
    QSignalSpy started(&player, &InStepPlayer::FrameStarted);
    ASSERT_TRUE(Play(player, 5, 3));
    // Uploads 0..5 of the order 0 1 2 0 1 2.
    const std::vector<int> order{0, 1, 2, 0, 1, 2};
    ASSERT_EQ(started.size(), 6);
    for (int step = 0; step < 6; ++step)
        EXPECT_EQ(started.at(step).at(1).toInt(), order[step]);

    std::map<std::string, std::vector<Write>> writes;
    for (std::size_t b = 0; b < paths.size(); ++b) {
        const int segments = b == 0 ? 4 : 1;
        writes[paths[b]] = DataWrites(paths[b]);
        std::vector<std::pair<int, int>> expected, actual;  // (frame, segment) in order
        for (int frame : order) {
            for (int s = 1; s <= segments; ++s)
                expected.push_back({frame, s == segments ? 0xff : s});
        }
        for (const Write& w : writes[paths[b]]) {
            actual.push_back({w.frame, w.segment});
            EXPECT_EQ(w.marker, static_cast<int>(b) + 1)
                << paths[b] << " got another board's frame";
        }
        EXPECT_EQ(actual, expected) << paths[b];
    }

    // Upload k's first report, per board; and when the slowest board began its last report.
    auto firstOf = [&](const std::string& path, int upload) {
        const auto& w = writes[path];
        const std::size_t per = path == paths[0] ? 4 : 1;
        return w.at(upload * per).at;
    };
    for (int upload = 0; upload < 6; ++upload) {
        Clock::time_point earliest = Clock::time_point::max(), latest = Clock::time_point::min();
        for (const std::string& path : paths) {
            earliest = std::min(earliest, firstOf(path, upload));
            latest = std::max(latest, firstOf(path, upload));
        }
        EXPECT_LT(latest - earliest, period) << "upload " << upload << " spread over the boards";
        if (upload == 0)
            continue;
        const Clock::time_point slowestLastBegan = writes[paths[0]].at(upload * 4 - 1).at;
        for (const std::string& path : paths) {
            EXPECT_GE(firstOf(path, upload) - slowestLastBegan, 4ms)
                << path << " began upload " << upload
                << " before the slowest board had written the one before";
        }
    }
}

TEST_F(InStepPlayerTest, AGoneBoardIsDroppedAndTheOthersPlayOnUntilNoneIsLeft) {
    AddBoard("/dev/hidraw-a", 1, 2);
    AddBoard("/dev/hidraw-b", 5, 2);
    fake->SetWriteDelay(2ms);
    InStepPlayer player(boards, {10ms, 5ms, 5ms});
    QSignalSpy dropped(&player, &InStepPlayer::BoardDropped);
    QObject::connect(&player, &InStepPlayer::FrameStarted, &player, [&](int step) {
        if (step == 2)
            fake->RemoveDevice(paths[1]);
    });
    ASSERT_TRUE(Play(player, 6, 4));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.front().at(0).toString().toStdString(), paths[1]);
    EXPECT_EQ(dropped.front().at(1).toString(),
              InStepPlayer::DroppedText(paths[1], "a write failed", 1));
    EXPECT_EQ(player.Playing(), std::vector<std::string>{paths[0]});
    // The board left played every upload, 0..6 of 0 1 2 3 0 1 2.
    const auto left = DataWrites(paths[0]);
    ASSERT_EQ(left.size(), 14u);
    EXPECT_EQ(left.back().frame, 2);

    // Every board gone: the playback ends as not played.
    InStepPlayer again({boards[0]}, {10ms, 5ms, 5ms});
    QObject::connect(&again, &InStepPlayer::FrameStarted, &again, [&](int step) {
        if (step == 1)
            fake->RemoveDevice(paths[0]);
    });
    EXPECT_FALSE(Play(again, 100, 4));
    EXPECT_TRUE(again.Playing().empty());
}

TEST_F(InStepPlayerTest, ABoardThatStopsReadingIsDroppedAtTheWriteTimeLimitAndTheOtherPlaysOn) {
    AddBoard("/dev/hidraw-a", 1, 2);
    AddBoard("/dev/hidraw-b", 1, 2);
    links[1]->SetWriteTimeLimit(100ms);
    InStepPlayer player(boards, {10ms, 5ms, 5ms});
    QSignalSpy dropped(&player, &InStepPlayer::BoardDropped);
    // The second board stops reading in the middle of upload 2: its first report is written, the
    // second is held by the backend for as long as the playback lasts.
    QObject::connect(&player, &InStepPlayer::FrameStarted, &player, [&](int step) {
        if (step == 2) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return DataWrites(paths[1]).size() == 5; }, 1000));
            fake->HoldWritesTo(paths[1], true);
        }
    });
    EXPECT_TRUE(Play(player, 12, 4));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.front().at(0).toString().toStdString(), paths[1]);
    EXPECT_EQ(dropped.front().at(1).toString(),
              InStepPlayer::DroppedText(paths[1], "a write timed out", 1));
    // The write is still held: the board was dropped at the limit, not when the write ended.
    EXPECT_EQ(DataWrites(paths[1]).size(), 5u);
    // The other board played every upload, 0..12.
    const auto left = DataWrites(paths[0]);
    ASSERT_EQ(left.size(), 26u);
    EXPECT_EQ(left.back().frame, 0);
    fake->HoldWritesTo(paths[1], false);
}

TEST_F(InStepPlayerTest, StopSendsNoFurtherFrame) {
    AddBoard("/dev/hidraw-a", 1, 1);
    InStepPlayer player(boards, {10ms, 5ms, 5ms});
    QSignalSpy finished(&player, &InStepPlayer::Finished);
    QObject::connect(&player, &InStepPlayer::FrameStarted, &player, [&](int step) {
        if (step == 2)
            player.Stop();
    });
    player.Start(
        0, [](int f) { return f + 1; }, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 5000));
    EXPECT_TRUE(finished.front().front().toBool());
    QTest::qWait(50);
    const auto writes = DataWrites(paths[0]);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes.back().frame, 2);
}

}  // namespace
}  // namespace qmx::test
