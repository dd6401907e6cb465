// Send path: refusal checks and their order, busy handling, write errors and time-outs.
#include <cerrno>

#include "link_fixture.h"

namespace qmx::test {
namespace {

// Drives SendCommand against a fake device and checks what is refused, what reaches the board and
// what is logged. A send is either refused at once with false or accepted with true; an accepted
// write runs in the background, so its errors appear only in the log and in writeFailures. The
// tests therefore hold, delay or fail writes in the fake, then wait for the link to be idle before
// they read the written reports. The last flag of SendCommand decides whether a busy link refuses
// the command or queues it.
enum class Setup { NoDevice, WriteOpenFails, DeviceOpen, WriteHeld };

struct RefusalCase {
    const char* name;
    Setup setup;
    bool reportFailures;
    bool requireBoard;
    const char* expected;  // nullptr: nothing logged
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusalTest : public LinkTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithTheFirstFailingCheck) {
    const RefusalCase& c = GetParam();
    if (c.setup != Setup::NoDevice)
        AddBoard();
    // Has to be set before Open, which is where the write handle is opened.
    if (c.setup == Setup::WriteOpenFails)
        fake->SetOpenError(kBoardPath, HidOpenMode::Write, EIO);
    link->Open();
    // This command doesn't require the board, so it is accepted without a connect answer. Waiting
    // until its write has started makes sure the link is busy when the command under test comes.
    if (c.setup == Setup::WriteHeld) {
        fake->HoldWrites(true);
        link->SendCommand("07 00", true, false, false);
        ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    }
    // Drops what Open and the held command logged, so only the refusal is compared.
    log->Clear();

    EXPECT_FALSE(link->SendCommand("06 00", c.reportFailures, c.requireBoard, false));

    QCoreApplication::processEvents();
    if (c.expected != nullptr)
        EXPECT_EQ(Entries(), QStringList{QString::fromUtf8(c.expected)});
    else
        EXPECT_TRUE(Entries().isEmpty()) << Entries().join('|').toStdString();
    // Lets the held 07 00 finish, so that the check below sees everything that was written; a
    // refused 06 00 must not turn up late.
    fake->HoldWrites(false);
    EXPECT_TRUE(link->WaitWhileBusy(2s));
    for (const auto& report : Written())
        EXPECT_NE(report, ReportOf({0x06, 0x00}));
}

// Most cases would fail a later check as well, so the message shows which check comes first:
// device, write handle, board, busy. BoardBeforeBusy and Busy differ only in requireBoard; without
// it the board check is passed over and the busy one is reached.
INSTANTIATE_TEST_SUITE_P(
    Checks, RefusalTest,
    ::testing::Values(
        RefusalCase{"NoDevice", Setup::NoDevice, true, true,
                    "No device found or device have been closed."},
        RefusalCase{"NoDeviceSilent", Setup::NoDevice, false, true, nullptr},
        RefusalCase{"WriteHandleBeforeBoard", Setup::WriteOpenFails, true, true,
                    "Write data is not allow."},
        RefusalCase{"BoardNotAnswered", Setup::DeviceOpen, true, true, "I2C does not connected."},
        RefusalCase{"BoardBeforeBusy", Setup::WriteHeld, true, true, "I2C does not connected."},
        RefusalCase{"Busy", Setup::WriteHeld, true, false,
                    "Another data was sending now, please try again later."},
        RefusalCase{"BusySilent", Setup::WriteHeld, false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The threads are started even by a send that is then refused for want of a device.
TEST_F(LinkTest, NoDeviceRefusalStartsThreadsAndReportsStatus) {
    EXPECT_FALSE(link->threadsStarted);
    link->SendCommand("06 00", true, true, false);
    EXPECT_TRUE(link->threadsStarted);
    EXPECT_EQ(received, QStringList{"status"});
}

TEST_F(LinkTest, BackToBackSendsAreRefusedAsBusyUnlessTheyWait) {
    AddBoard();
    link->Open();
    // Keeps the first write under way while the second command is tried.
    fake->SetWriteDelay(50ms);
    ASSERT_TRUE(link->SendCommand("06 00", true, false, false));
    EXPECT_FALSE(link->SendCommand("07 00", true, false, false));
    EXPECT_TRUE(Entries().contains("Another data was sending now, please try again later."));

    // Waits its turn behind 06 00 instead of being refused. The text holds a single byte; the rest
    // of the report is zeros.
    ASSERT_TRUE(link->SendCommand("08 ", true, false, true));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    EXPECT_EQ(Written(), (Reports{ReportOf({0x06, 0x00}), ReportOf({0x08})}));
}

TEST_F(LinkTest, WaitIdleQueuesBehindThePendingWriteAndReturnsAtOnce) {
    AddBoard();
    link->Open();
    fake->HoldWrites(true);
    ASSERT_TRUE(link->SendCommand("06 00", true, false, false));
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    // The held write would block a sender that waited for it; this one only queues.
    ASSERT_TRUE(link->SendCommand("07 00", true, false, true));
    EXPECT_TRUE(link->writeBusy);
    fake->HoldWrites(false);
    // The link counts as busy until the queued write is done too, so both reports can be compared
    // right after.
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    EXPECT_EQ(Written(), (Reports{ReportOf({0x06, 0x00}), ReportOf({0x07, 0x00})}));
}

struct WriteErrorCase {
    int error;
    QStringList expected;
};

void PrintTo(const WriteErrorCase& c, std::ostream* out) {
    *out << "errno " << c.error;
}

class WriteErrorTest : public LinkTest, public ::testing::WithParamInterface<WriteErrorCase> {};

TEST_P(WriteErrorTest, IsLoggedAndLeavesTheLinkUsable) {
    AddBoard();
    link->Open();
    log->Clear();
    fake->FailNextWrite(GetParam().error);
    // True means only that the command was accepted; the write fails afterwards.
    ASSERT_TRUE(link->SendCommand("06 00", true, false, false));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    // The entries may reach the pane after the link has become idle, so they are waited for
    // separately.
    ASSERT_TRUE(WaitFor([&] { return Entries().size() >= GetParam().expected.size(); }));
    EXPECT_EQ(Entries(), GetParam().expected);
    // One failed write counts once, even where it logs two lines.
    EXPECT_EQ(link->writeFailures, 1u);

    ASSERT_TRUE(link->SendCommand("07 00", true, false, false));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    EXPECT_EQ(Written(), Reports{ReportOf({0x07, 0x00})});
}

// On Linux EPIPE is 32 and EOPNOTSUPP is 95; only the latter adds the second line.
INSTANTIATE_TEST_SUITE_P(
    Errors, WriteErrorTest,
    ::testing::Values(WriteErrorCase{EPIPE, {QString::fromUtf8("Send data fail，error：32")}},
                      WriteErrorCase{EOPNOTSUPP,
                                     {QString::fromUtf8("Send data fail，error：95"),
                                      "'WriteFile' is not support for this device."}}));

TEST_F(LinkTest, UnsupportedWriteLineHasNoTimeStamp) {
    AddBoard();
    link->Open();
    log->Clear();
    fake->FailNextWrite(EOPNOTSUPP);
    link->SendCommand("06 00", true, false, false);
    ASSERT_TRUE(WaitForEntry("'WriteFile' is not support for this device."));
    // A time stamp would stand between the line break and the text, so this ending rules one out.
    EXPECT_TRUE(log->Text().endsWith("\r\n'WriteFile' is not support for this device.\r\n"));
}

TEST_F(LinkTest, WriteErrorIsSilentWithoutReportFailures) {
    AddBoard();
    link->Open();
    log->Clear();
    fake->FailNextWrite(EPIPE);
    link->SendCommand("06 00", false, false, false);
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    // Gives an entry still on its way time to arrive before its absence is checked.
    QTest::qWait(20);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(LinkTest, WriteThatNeverCompletesTimesOutAndTheLinkStaysUsable) {
    AddBoard();
    link->Open();
    log->Clear();
    fake->HoldWrites(true);
    ASSERT_TRUE(link->SendCommand("06 00", true, false, false));
    // The fake never lets go here, so the link must give up by itself within these 3 s; 110 is
    // ETIMEDOUT on Linux.
    EXPECT_TRUE(link->WaitWhileBusy(3s));
    ASSERT_TRUE(WaitForEntry(QString::fromUtf8("Send data fail，error：110")));

    // The stuck write finishes late; only the next write counts, and it goes through.
    fake->HoldWrites(false);
    // The late 06 00 must be recorded first, or it could land after 07 00 and spoil the check of
    // the last report.
    ASSERT_TRUE(fake->WaitForWrites(1, 2s));
    ASSERT_TRUE(link->SendCommand("07 00", true, false, false));
    ASSERT_TRUE(link->WaitWhileBusy(2s));
    EXPECT_EQ(Written().back(), ReportOf({0x07, 0x00}));
    // The late finish doesn't count as another failure.
    EXPECT_EQ(link->writeFailures, 1u);
}

TEST_F(LinkTest, UnplugDuringAWriteFailsItAndTheNextSearchFindsNothing) {
    AddBoard();
    ConnectBoard();
    log->Clear();
    fake->HoldWrites(true);
    ASSERT_TRUE(link->SendCommand("06 00", true, true, false));
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    // Removing the device ends the held write with ENODEV, 19 on Linux, although writes are still
    // held.
    fake->RemoveDevice(kBoardPath);
    EXPECT_TRUE(link->WaitWhileBusy(2s));
    ASSERT_TRUE(WaitForEntry(QString::fromUtf8("Send data fail，error：19")));

    received.clear();
    link->Open();
    EXPECT_FALSE(link->present);
    EXPECT_FALSE(link->boardReady);
    EXPECT_EQ(received, QStringList{"status"});
    EXPECT_EQ(Entries().last(), "No device found.");
    // The board isn't ready either, but the missing device is reported first.
    EXPECT_FALSE(link->SendCommand("06 00", true, true, false));
    EXPECT_EQ(Entries().last(), "No device found or device have been closed.");
}

TEST_F(LinkTest, TraceDumpsCmdAllOn) {
    AddBoard();
    link->Open();
    link->traceEnabled = true;
    log->Clear();
    ASSERT_TRUE(link->SendCommand(BuildCommand(CMD_ALL_ON, "00"), true, false, false));
    QString dump = "Send data [65] bytes:\r\n00 06 ";
    for (int i = 0; i < 63; ++i)
        dump += "00 ";
    // The dump is logged as the writer takes the report, the success line once it is written.
    ASSERT_TRUE(WaitForEntry("Command have been sent."));
    // The header with its line break is 23 characters long, so mid(23) leaves the bytes: 00, 06
    // and 63 zeros make 65.
    EXPECT_EQ(Entries(),
              (QStringList{"Send data [65] bytes:", dump.mid(23), "Command have been sent."}));
    // The dump is one stamped entry, so its second line has no stamp. It is escaped because its
    // brackets would otherwise be read as a character class.
    EXPECT_TRUE(log->Text().contains(QRegularExpression(
        "^\r\n \\(\\d\\d:\\d\\d:\\d\\d\\) " + QRegularExpression::escape(dump) + "\r\n\r\n")));
}

}  // namespace
}  // namespace qmx::test
