// Device search, keep-alive probe, connect answer and unplugging while reading.
#include <cerrno>
#include <thread>

#include "link_fixture.h"

namespace qmx::test {
namespace {

// The first device has other ids than the fixture's 0x0483 and 0x5750, so the search must pass it.
// Both boards match, and the lower path wins because it was added first.
TEST_F(LinkTest, OpenSkipsDevicesThatDoNotMatchAndOpensTheFirstMatch) {
    fake->AddDevice({"/dev/hidraw0", 0x046d, 0xc52b, 0x0200});
    AddBoard("/dev/hidraw1");
    AddBoard("/dev/hidraw2");
    link->Open();
    EXPECT_EQ(Entries(), (QStringList{"Device is ready to read.", "Device is ready to write."}));
    EXPECT_EQ(link->DevicePath(), "/dev/hidraw1");
    EXPECT_TRUE(link->opened);
    EXPECT_TRUE(link->present);
    EXPECT_TRUE(link->KeepAliveTimerRunning());
    EXPECT_EQ(received, QStringList{"status"});
}

// Vendor and product match here; only the release, 0x0100 against the fixture's 0x0200, rules the
// board out. The status signal is still sent once when nothing is found.
TEST_F(LinkTest, OpenRefusesAnotherVersionNumber) {
    AddBoard(kBoardPath, 0x0100);
    link->Open();
    EXPECT_EQ(Entries(), QStringList{"No device found."});
    EXPECT_FALSE(link->opened);
    EXPECT_FALSE(link->present);
    EXPECT_FALSE(link->KeepAliveTimerRunning());
    EXPECT_EQ(received, QStringList{"status"});
}

TEST_F(LinkTest, OpenWithoutPermissionNamesTheUdevRule) {
    AddBoard();
    fake->SetOpenError(kBoardPath, HidOpenMode::Read, EACCES);
    fake->SetOpenError(kBoardPath, HidOpenMode::Write, EACCES);
    link->Open();
    EXPECT_EQ(Entries(), (QStringList{"Open to read fail.", kPermissionHint, "Open to write fail.",
                                      kPermissionHint}));
    // Both flags are expected true although neither handle opened, so they tell that a matching
    // device was found, not that it can be read or written.
    EXPECT_TRUE(link->opened);
    EXPECT_TRUE(link->present);
    link->StartThreads();
    EXPECT_TRUE(WaitForEntry("Invaild read Handle."));
}

// The two handles are opened independently: a failed read open does not keep the write open from
// succeeding.
TEST_F(LinkTest, OpenFailureOtherThanPermissionAddsNoHint) {
    AddBoard();
    fake->SetOpenError(kBoardPath, HidOpenMode::Read, EBUSY);
    link->Open();
    EXPECT_EQ(Entries(), (QStringList{"Open to read fail.", "Device is ready to write."}));
}

TEST_F(LinkTest, ProbeRepeatsUntilTheBoardAnswers) {
    // Must come before Open's probes are awaited: the fixture's 10 s period is longer than the 2 s
    // that WaitFor allows.
    link->SetKeepAlivePeriod(20ms);
    AddBoard();
    link->Open();
    // ReportOf puts a 0x00 in front and pads with zeros, so the probe looked for is 00 01 01 00
    // and so on, compared over its whole length.
    const auto connect = ReportOf({0x01, 0x01});
    ASSERT_TRUE(WaitFor([&] {
        const auto written = Written();
        return std::count(written.begin(), written.end(), connect) >= 2;
    }));
    // The probe is silent even when refused.
    EXPECT_EQ(Entries(), (QStringList{"Device is ready to read.", "Device is ready to write."}));
}

TEST_F(LinkTest, ConnectAnswerMarksTheBoardReadyOnce) {
    AddBoard();
    link->Open();
    link->traceEnabled = true;
    received.clear();
    Answer(3);
    ASSERT_TRUE(WaitFor([&] { return received.size() >= 3; }));
    // Open's own status was cleared above, so both status entries come from the answer, and the
    // arrangement is its second payload byte, 3.
    EXPECT_EQ(received, (QStringList{"status", "status", "arrange 3"}));
    EXPECT_TRUE(link->boardReady);
    EXPECT_FALSE(link->KeepAliveTimerRunning());

    // Once answered, commands that need the board go through; a second answer changes nothing.
    const auto before = Written().size();
    ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    QCoreApplication::processEvents();  // the send's own trace lines, posted by the writer
    log->Clear();
    Answer(5);
    ASSERT_TRUE(WaitFor([&] { return Entries().size() >= 2; }));
    EXPECT_EQ(Entries().first(), "Read input [65]bytes:");
    EXPECT_TRUE(Entries().at(1).startsWith("00 01 05 00 "));
    EXPECT_EQ(received.size(), 3);
    // With the period cut from 10 s to 20 ms, a timer still running would show itself within the
    // wait below.
    link->SetKeepAlivePeriod(20ms);
    QTest::qWait(100);  // several probe periods: no probe is sent any more
    // The one extra report is the "06 00" command sent above.
    EXPECT_EQ(Written().size(), before + 1);
}

TEST_F(LinkTest, InputOtherThanAConnectAnswerIsIgnored) {
    AddBoard();
    link->Open();
    link->StartThreads();
    link->traceEnabled = true;
    received.clear();
    // Each report fails one half of the test for an answer: the first has the leading 0x01 but
    // arrangement 0, the second a nonzero value after a leading 0x02.
    fake->PushInput(kBoardPath, ReportOf({0x01, 0x00}));
    fake->PushInput(kBoardPath, ReportOf({0x02, 0x03}));
    // Waiting for both dumps proves the reports were read; otherwise the checks below could pass
    // before anything arrived.
    ASSERT_TRUE(WaitFor([&] { return Entries().count("Read input [65]bytes:") == 2; }));
    EXPECT_FALSE(link->boardReady);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(LinkTest, FloodingBoardIsReadAtThePaceOfThePane) {
    AddBoard();
    link->Open();
    link->traceEnabled = true;
    for (int i = 0; i < 100; ++i)
        fake->PushInput(kBoardPath, ReportOf({0x02, 0x01}));
    // Without the UI thread handling the pane, the reader holds at its first dump.
    std::this_thread::sleep_for(50ms);
    // At most two of the 100 reports may have been taken. The pause above is a plain sleep because
    // QTest::qWait would handle events and let the reader go on.
    EXPECT_GE(fake->PendingInput(kBoardPath), 98u);
    ASSERT_TRUE(WaitFor([&] { return fake->PendingInput(kBoardPath) == 0; }, 10000));
    EXPECT_LE(log->LineCount(), 256 + 3);
    EXPECT_FALSE(link->boardReady);
}

TEST_F(LinkTest, SecondOpenWhileConnectedKeepsTheBoardReady) {
    AddBoard();
    ConnectBoard();
    received.clear();
    link->Open();
    EXPECT_TRUE(link->boardReady);
    EXPECT_FALSE(link->KeepAliveTimerRunning());
    EXPECT_EQ(received, QStringList{"status"});
    // The earlier handles are closed: one read and one write handle remain.
    EXPECT_TRUE(WaitFor([&] { return fake->OpenHandleCount() == 2; }));
}

TEST_F(LinkTest, UnplugWhileReadingThenReplugReconnects) {
    AddBoard();
    ConnectBoard(2);
    fake->RemoveDevice(kBoardPath);
    // Searching again after the removal finds no board, which clears the ready state; that is why
    // the next Open starts the probe timer anew.
    link->Open();
    EXPECT_FALSE(link->boardReady);
    EXPECT_FALSE(link->present);
    EXPECT_TRUE(WaitFor([&] { return fake->OpenHandleCount() == 0; }));

    AddBoard();
    received.clear();
    link->Open();
    EXPECT_TRUE(link->KeepAliveTimerRunning());
    Answer(4);
    ASSERT_TRUE(WaitFor([&] { return link->boardReady.load(); }));
    ASSERT_TRUE(WaitFor([&] { return received.size() >= 4; }));
    // One status comes from the second Open and two from the answer, followed by its arrangement.
    EXPECT_EQ(received, (QStringList{"status", "status", "status", "arrange 4"}));
}

TEST_F(LinkTest, NoSignalsWithoutNotifyWindow) {
    // The fixture's connections to the window object stay in place, so an empty list at the end
    // means the link itself emitted nothing.
    link->SetNotifyWindow(nullptr);
    AddBoard();
    link->Open();
    EXPECT_FALSE(link->KeepAliveTimerRunning());
    link->StartThreads();
    Answer(1);
    ASSERT_TRUE(WaitFor([&] { return link->boardReady.load(); }));
    // Gives a signal posted by the reader time to be delivered before the check.
    QTest::qWait(20);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(LinkTest, DestroyingTheLinkWhileTheReaderWaitsForTheUiThread) {
    AddBoard();
    link->Open();
    link->StartThreads();
    received.clear();
    Answer(1);
    // Without handling events, the reader stays blocked on its posted call; destroying the link
    // must release it and drop the call.
    for (int i = 0; i < 200 && !link->boardReady; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(link->boardReady);
    link.reset();
    // A call left in the queue would be delivered here and show up in received.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
}

}  // namespace
}  // namespace qmx::test
