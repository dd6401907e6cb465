// The send queue: jobs keep their order, a queued upload is replaced by a newer one of its kind, a
// started job ends whole, pauses are kept, and the sender never waits.
#include <QSignalSpy>
#include <cerrno>

#include "link_fixture.h"

namespace qmx::test {
namespace {

std::vector<SendStep> Steps(std::initializer_list<const char*> texts,
                            std::chrono::milliseconds pauseAfter = 0ms) {
    std::vector<SendStep> steps;
    for (const char* text : texts)
        steps.push_back({text, 0ms, pauseAfter});
    return steps;
}

class SendQueueTest : public LinkTest {
protected:
    void SetUp() override {
        AddBoard();
        ConnectBoard();
        log->Clear();
        baseline = Written().size();
    }

    // Reports written since SetUp.
    Reports WrittenSinceSetUp() {
        Reports all = Written();
        return Reports(all.begin() + static_cast<long>(baseline), all.end());
    }

    // Holds the writer inside the write of a command, so that what follows only queues.
    void HoldTheWriterOn(const char* text) {
        fake->HoldWrites(true);
        ASSERT_TRUE(link->SendCommand(text, true, true, false));
        ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    }

    void ReleaseAndDrain() {
        fake->HoldWrites(false);
        ASSERT_TRUE(link->WaitWhileBusy(3s));
    }

    std::size_t baseline = 0;
};

TEST_F(SendQueueTest, NewerUploadReplacesOnlyAQueuedOneThatNothingFollows) {
    HoldTheWriterOn("20 00");
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01", "09 02"}), true, true));
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 03", "09 04"}), true, true));
    ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
    ASSERT_TRUE(link->SendSeries(SendJobKind::ModeTableUpload, Steps({"0b 01"}), true, true));
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 05", "09 06"}), true, true));
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 07", "09 08"}), true, true));
    ReleaseAndDrain();

    // The first frame, last in the queue, gives way to the second; the second is followed by a
    // command, so the third goes behind that command and both frames are written; the fourth
    // replaces the third. The mode table is not touched by a frame.
    EXPECT_EQ(WrittenSinceSetUp(),
              (Reports{ReportOf({0x20, 0x00}), ReportOf({0x09, 0x03}), ReportOf({0x09, 0x04}),
                       ReportOf({0x06, 0x00}), ReportOf({0x0b, 0x01}), ReportOf({0x09, 0x07}),
                       ReportOf({0x09, 0x08})}));
}

TEST_F(SendQueueTest, BurstOfSettingsEndsOnTheLastValueWithNothingRefused) {
    HoldTheWriterOn("20 00");
    for (int value = 1; value <= 120; ++value) {
        char text[8];
        std::snprintf(text, sizeof text, "05 %02x", value);
        // Sent as the global current and the audio gain send: with and without waiting.
        ASSERT_TRUE(link->SendCommand(text, true, true, value % 2 == 0)) << value;
        std::snprintf(text, sizeof text, "13 %02x", value);
        ASSERT_TRUE(link->SendCommand(text, true, true, false)) << value;
    }
    ReleaseAndDrain();
    EXPECT_EQ(WrittenSinceSetUp(),
              (Reports{ReportOf({0x20, 0x00}), ReportOf({0x05, 120}), ReportOf({0x13, 120})}));
    EXPECT_FALSE(Entries().contains("Another data was sending now, please try again later."));
}

TEST_F(SendQueueTest, StartedUploadEndsWholeBeforeTheNewerOne) {
    fake->HoldWrites(true);
    ASSERT_TRUE(
        link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01", "09 02", "09 03"}), true, true));
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 04", "09 05"}), true, true));
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 06", "09 07"}), true, true));
    ReleaseAndDrain();

    EXPECT_EQ(WrittenSinceSetUp(),
              (Reports{ReportOf({0x09, 0x01}), ReportOf({0x09, 0x02}), ReportOf({0x09, 0x03}),
                       ReportOf({0x09, 0x06}), ReportOf({0x09, 0x07})}));
}

TEST_F(SendQueueTest, PausesOfTheJobAndBeforeEachWriteAreKept) {
    link->SetPreWritePause(10ms);
    std::vector<SendStep> steps = Steps({"09 01", "09 02", "09 03"}, 15ms);
    steps[0].pauseBefore = 20ms;
    const auto queued = std::chrono::steady_clock::now();
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, steps, true, true));
    // Queued at once behind the upload: it must still keep the upload's last pause.
    ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
    ASSERT_TRUE(link->WaitWhileBusy(2s));

    const auto times = fake->WriteTimes(kBoardPath);
    ASSERT_GE(times.size(), 4u);
    const auto last = times.end() - 4;
    EXPECT_GE(last[0] - queued, 30ms);   // lead pause + pre-write pause
    EXPECT_GE(last[1] - last[0], 25ms);  // pause after + pre-write pause
    EXPECT_GE(last[2] - last[1], 25ms);
    EXPECT_GE(last[3] - last[2], 25ms);  // the last segment's pause before the next job
}

TEST_F(SendQueueTest, SenderReturnsAtOnceWhileTheBoardHoldsAWrite) {
    HoldTheWriterOn("20 00");
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01"}), true, true));
    ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
    // Far below the write time limit the held write would take.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 150ms);
    ReleaseAndDrain();
}

TEST_F(LinkTest, SeriesRefusedAsAWholeLogsOnceForEachReport) {
    AddBoard();
    link->Open();  // present, but the board has not answered
    log->Clear();
    EXPECT_FALSE(
        link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01", "09 02", "09 03"}), true, true));
    EXPECT_EQ(Entries(), QStringList(3, "I2C does not connected."));
    EXPECT_FALSE(link->writeBusy);
    QTest::qWait(30);
    EXPECT_EQ(Written(), Reports{});
}

TEST_F(SendQueueTest, FailedReportIsLoggedAndTheRestOfTheJobIsStillWritten) {
    fake->FailNextWrite(EPIPE);
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01", "09 02"}), true, true));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    ASSERT_TRUE(WaitForEntry(QString::fromUtf8("Send data fail，error：32")));
    EXPECT_EQ(WrittenSinceSetUp(), Reports{ReportOf({0x09, 0x02})});
}

TEST_F(SendQueueTest, FullQueueRefusesCommandsAsBusy) {
    HoldTheWriterOn("20 00");
    for (std::size_t i = 0; i < kSendQueueLimit; ++i)
        ASSERT_TRUE(link->SendCommand("06 00", true, true, true)) << i;
    log->Clear();
    EXPECT_FALSE(link->SendCommand("07 00", true, true, true));
    EXPECT_EQ(Entries(), QStringList{"Another data was sending now, please try again later."});
    // Uploads still replace their queued predecessor and are never refused for room.
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01"}), true, true));
    ReleaseAndDrain();
    EXPECT_EQ(WrittenSinceSetUp().size(), kSendQueueLimit + 2);  // with the held one
}

TEST_F(SendQueueTest, SendIdleFollowsTheLastWriteOnce) {
    QSignalSpy idle(link.get(), &CHUSBUtils::SendIdle);
    fake->SetWriteDelay(20ms);
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01", "09 02"}), true, true));
    ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
    ASSERT_TRUE(idle.wait(2000));
    EXPECT_EQ(WrittenSinceSetUp().size(), 3u);
    QTest::qWait(50);
    EXPECT_EQ(idle.count(), 1);
}

TEST_F(SendQueueTest, SearchKeepsTheQueueOfTheBoardInUseAndDropsItOnceTheBoardHasGone) {
    // Another device came or went: the board in use is found again, and the job being written
    // and what is queued behind it reach it whole.
    QSignalSpy idle(link.get(), &CHUSBUtils::SendIdle);
    HoldTheWriterOn("20 00");
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01", "09 02"}), true, true));
    ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
    link->Open();
    EXPECT_TRUE(link->writeBusy);
    EXPECT_TRUE(link->boardReady);
    ReleaseAndDrain();
    EXPECT_EQ(WrittenSinceSetUp(), (Reports{ReportOf({0x20, 0x00}), ReportOf({0x09, 0x01}),
                                            ReportOf({0x09, 0x02}), ReportOf({0x06, 0x00})}));

    ASSERT_TRUE(WaitFor([&] { return idle.count() == 1; }));
    idle.clear();

    // The board in use goes: everything for it is dropped, busy clears and SendIdle comes once.
    HoldTheWriterOn("21 00");
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 03", "09 04"}), true, true));
    fake->RemoveDevice(kBoardPath);
    link->Open();
    EXPECT_FALSE(link->writeBusy);
    ASSERT_TRUE(idle.wait(1000));
    QTest::qWait(50);
    EXPECT_EQ(idle.count(), 1);
}

TEST_F(SendQueueTest, ScriptsStopAtTheFirstFailedWrite) {
    // qmxctl's setting: what follows a failure is dropped instead of timing out report by report.
    link->SetAbandonOnFailure(true);
    fake->FailNextWrite(EPIPE);
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, Steps({"09 01", "09 02"}), true, true));
    ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    QTest::qWait(30);
    EXPECT_EQ(WrittenSinceSetUp(), Reports{});
    EXPECT_EQ(link->writeFailures, 1u);

    // The link stays usable for what is sent after the failure.
    ASSERT_TRUE(link->SendCommand("07 00", true, true, true));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    EXPECT_EQ(WrittenSinceSetUp(), Reports{ReportOf({0x07, 0x00})});
}

}  // namespace
}  // namespace qmx::test
