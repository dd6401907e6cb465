// The life of the board in use: leaving it (close, switch) is one step after which only its
// farewell reaches it, a board being left can be taken straight back, a report that is not written
// within the write time limit ends its job at the limit, and every job's end is told once.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <thread>

#include <sys/stat.h>

#include "board_lock.h"
#include "link_fixture.h"

namespace qmx::test {
namespace {

constexpr const char* kFirst = "/dev/hidraw-first";
constexpr const char* kSecond = "/dev/hidraw-second";

class BoardSessionTest : public LinkTest {
protected:
    // What the main window does when the board answers: all LEDs on and the frame.
    void ActLikeTheMainWindow() {
        QObject::connect(link.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &window, [this] {
            link->SendCommand("06 00", true, true, false);
            link->SendSeries(SendJobKind::FrameUpload, {{"09 01"}, {"09 02"}}, true, true);
        });
    }

    // Waits without handling events, so that what the reader relays to this thread waits too.
    template <typename Pred>
    static bool SpinUntil(Pred pred) {
        for (int i = 0; i < 400 && !pred(); ++i)
            std::this_thread::sleep_for(5ms);
        return pred();
    }

    static HidDeviceInfo Device(const std::string& path) { return {path, 0x0483, 0x5750, 0x0200}; }
};

TEST_F(BoardSessionTest, CloseWithTheAnswerInFlightSendsNothingAfterTheDisconnect) {
    AddBoard();
    link->Open();
    ActLikeTheMainWindow();
    // The reader marks the board ready and waits until this thread has handled the answer.
    Answer(3);
    ASSERT_TRUE(SpinUntil([&] { return link->boardReady.load(); }));
    link->Leave();
    QTest::qWait(100);  // the answer reaches this thread now: it is void
    link->Shutdown(2s);
    EXPECT_EQ(Written(), Reports{ReportOf({0x01, 0x00})});
    EXPECT_FALSE(received.contains("arrange 3"));
}

TEST_F(BoardSessionTest, CloseBeforeAnyAnswerSendsNothingAtAll) {
    AddBoard();
    link->Open();
    ActLikeTheMainWindow();
    link->Leave();
    EXPECT_FALSE(link->KeepAliveTimerRunning());
    Answer(3);  // arrives after the close
    QTest::qWait(100);
    link->Shutdown(2s);
    EXPECT_EQ(Written(), Reports{});
    EXPECT_FALSE(received.contains("arrange 3"));
}

TEST_F(BoardSessionTest, SwitchingAwayAndStraightBackTakesTheBoardBackWithoutNamingThisProcess) {
    QTemporaryDir root;
    const QString locks = root.filePath(QStringLiteral("locks"));
    ASSERT_TRUE(QDir().mkdir(locks));
    ::chmod(locks.toLocal8Bit().constData(), 0700);
    link->SetBoardLockFolder(locks);
    AddBoard(kFirst);
    AddBoard(kSecond);
    link->SetBoardChoice(kFirst);
    link->Open();
    Answer(2, kFirst);
    ASSERT_TRUE(WaitFor([&] { return link->boardReady.load(); }));
    ASSERT_TRUE(link->WaitWhileBusy(1s));
    const std::size_t before = Written(kFirst).size();

    // The first board is slow: its upload is still being written when it is left.
    fake->HoldWritesTo(kFirst, true);
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, {{"09 01"}, {"09 02"}}, true, true));
    ASSERT_TRUE(fake->WaitForWriteStarted(1s));
    link->SetBoardChoice(kSecond);
    link->Open();
    ASSERT_EQ(link->DeviceInUse()->path, kSecond);

    // Straight back while it is being left: free to take, and taken.
    EXPECT_FALSE(link->HolderOf(Device(kFirst)).has_value());
    link->SetBoardChoice(kFirst);
    link->Open();
    ASSERT_TRUE(link->DeviceInUse().has_value());
    EXPECT_EQ(link->DeviceInUse()->path, kFirst);
    EXPECT_TRUE(link->present);
    EXPECT_TRUE(link->SendCommand(BuildCommand(CMD_CONNECT, ""), false, false, true));
    fake->HoldWritesTo(kFirst, false);
    ASSERT_TRUE(link->WaitWhileBusy(3s));

    // The old session ends whole with its farewell; the new one's probe comes after it.
    const auto first = Written(kFirst);
    EXPECT_EQ(Reports(first.begin() + static_cast<long>(before), first.end()),
              (Reports{ReportOf({0x09, 0x01}), ReportOf({0x09, 0x02}), ReportOf({0x01, 0x00}),
                       ReportOf({0x01, 0x01})}));
    EXPECT_FALSE(log->Text().contains(
        QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())))
        << log->Text().toStdString();
    // The board is still guarded against other programs.
    BoardLock other(Device(kFirst), locks);
    EXPECT_EQ(other.TryAcquire(), LockResult::Held);
}

TEST_F(BoardSessionTest, AReportNotWrittenInTimeFailsItsJobDropsTheRestAndClearsBusyAtTheLimit) {
    AddBoard();
    ConnectBoard();
    ASSERT_TRUE(link->WaitWhileBusy(1s));
    const std::size_t before = Written().size();
    link->SetWriteTimeLimit(100ms);
    std::vector<JobOutcome> outcomes;
    QObject::connect(link.get(), &CHUSBUtils::JobEnded, &window,
                     [&](quint64, const JobOutcome& outcome) { outcomes.push_back(outcome); });

    const std::uint64_t job = link->QueueSeries(
        SendJobKind::FrameUpload, {{"09 01", 0ms, 150ms}, {"09 02"}, {"09 03"}}, true, true);
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(SpinUntil([&] { return Written().size() == before + 1; }));
    fake->HoldWrites(true);  // the board stops reading in the middle of the job
    ASSERT_TRUE(fake->WaitForWriteStarted(1s));
    // Busy clears at the limit, while the backend still holds the write.
    EXPECT_TRUE(link->WaitWhileBusy(1s));
    EXPECT_EQ(Written().size(), before + 1);
    ASSERT_TRUE(WaitFor([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes.front().job, job);
    EXPECT_EQ(outcomes.front().end, JobEnd::TimedOut);
    EXPECT_EQ(outcomes.front().error, ETIMEDOUT);
    EXPECT_TRUE(WaitForEntry(QString::fromUtf8("Send data fail，error：110")));
    // The board counts as gone until it answers again.
    EXPECT_FALSE(link->boardReady);
    EXPECT_FALSE(link->SendCommand("06 00", true, true, false));

    fake->HoldWrites(false);
    ASSERT_TRUE(fake->WaitForWrites(before + 2, 1s));
    QTest::qWait(100);
    const auto written = Written();
    EXPECT_EQ(Reports(written.begin() + static_cast<long>(before), written.end()),
              (Reports{ReportOf({0x09, 0x01}), ReportOf({0x09, 0x02})}));
    EXPECT_EQ(outcomes.size(), 1u);
    Answer(1);
    EXPECT_TRUE(WaitFor([&] { return link->boardReady.load(); }));
}

TEST_F(BoardSessionTest, EveryJobEndIsToldOnceWithItsOutcome) {
    AddBoard();
    ConnectBoard();
    ASSERT_TRUE(link->WaitWhileBusy(1s));
    std::map<std::uint64_t, std::vector<std::string>> ends;
    QObject::connect(
        link.get(), &CHUSBUtils::JobEnded, &window,
        [&](quint64 job, const JobOutcome& outcome) { ends[job].push_back(OutcomeText(outcome)); });
    fake->HoldWrites(true);
    const auto running = link->QueueCommand("20 00", true, true, false);
    ASSERT_TRUE(fake->WaitForWriteStarted(1s));
    const auto replaced = link->QueueSeries(SendJobKind::FrameUpload, {{"09 01"}}, true, true);
    const auto newer = link->QueueSeries(SendJobKind::FrameUpload, {{"09 02"}}, true, true);
    const auto coalesced = link->QueueCommand("05 01", true, true, true);
    const auto setting = link->QueueCommand("05 02", true, true, true);
    fake->FailNextWrite(EPIPE);
    fake->HoldWrites(false);
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    ASSERT_TRUE(WaitFor([&] { return ends.size() == 5; }));
    EXPECT_EQ(ends, (std::map<std::uint64_t, std::vector<std::string>>{
                        {running, {"failed (error 32)"}},
                        {replaced, {"dropped (replaced)"}},
                        {newer, {"written"}},
                        {coalesced, {"dropped (coalesced)"}},
                        {setting, {"written"}}}));
}

TEST_F(BoardSessionTest, SendIdleComesOncePerIdlePeriodEvenWhenThisThreadWasBusy) {
    AddBoard();
    ConnectBoard();
    ASSERT_TRUE(link->WaitWhileBusy(1s));
    QCoreApplication::processEvents();
    QSignalSpy idle(link.get(), &CHUSBUtils::SendIdle);
    // Two busy periods end before this thread handles events: it sees one idle period.
    ASSERT_TRUE(link->SendCommand("06 00", true, true, false));
    ASSERT_TRUE(SpinUntil([&] { return !link->writeBusy.load(); }));
    ASSERT_TRUE(link->SendCommand("07 00", true, true, false));
    ASSERT_TRUE(SpinUntil([&] { return !link->writeBusy.load(); }));
    QTest::qWait(50);
    EXPECT_EQ(idle.count(), 1);
}

}  // namespace
}  // namespace qmx::test
