// Several boards on one computer: the search keeps to the board in use, an unplug of that board
// never moves the link to another one, and a board taken later is probed and reports its chip.
#include <cerrno>
#include <thread>

#include "link_fixture.h"

namespace qmx::test {
namespace {

constexpr const char* kFirst = "/dev/hidraw-first";
constexpr const char* kSecond = "/dev/hidraw-second";
constexpr const char* kThird = "/dev/hidraw-third";

class BoardInUseTest : public LinkTest {
protected:
    BoardInUseTest() { link->SetKeepAlivePeriod(20ms); }

    // Makes the board at path answer the probe until the link is ready.
    bool Connect(const std::string& path, int arrangement) {
        return WaitFor([&] {
            if (!link->boardReady)
                Answer(arrangement, path);
            return link->boardReady.load();
        });
    }

    bool Probed(const std::string& path) {
        const auto written = Written(path);
        return std::find(written.begin(), written.end(), ReportOf({0x01, 0x01})) != written.end();
    }

    std::string InUse() const {
        return link->DeviceInUse() ? link->DeviceInUse()->path : std::string("(none)");
    }
};

TEST_F(BoardInUseTest, UnpluggingTheBoardInUseNeverMovesTheLinkToAnother) {
    AddBoard(kFirst);
    AddBoard(kSecond);
    link->Open();
    ASSERT_TRUE(Connect(kFirst, 2));

    // A removal of another board: the board in use is kept, still answered.
    fake->RemoveDevice(kSecond);
    link->Open();
    EXPECT_EQ(InUse(), kFirst);
    EXPECT_TRUE(link->boardReady);
    AddBoard(kSecond);

    // The board in use goes: an unplug, although another board is present.
    fake->RemoveDevice(kFirst);
    received.clear();
    link->Open();
    EXPECT_FALSE(link->present);
    EXPECT_FALSE(link->boardReady);
    EXPECT_EQ(InUse(), "(none)");
    EXPECT_EQ(Entries().last(), "No device found.");
    // Any later arrival (a mouse, say) does not take the board that stayed either.
    link->Open();
    EXPECT_FALSE(link->present);
    QTest::qWait(100);
    EXPECT_TRUE(Written(kSecond).empty());

    // A board that arrives is taken, probed and reports its chip like a first board.
    AddBoard(kThird);
    link->Open();
    EXPECT_EQ(InUse(), kThird);
    ASSERT_TRUE(WaitFor([&] { return Probed(kThird); }));
    ASSERT_TRUE(Connect(kThird, 5));
    ASSERT_TRUE(WaitFor([&] { return received.contains("arrange 5"); }));
    EXPECT_TRUE(Written(kSecond).empty());
}

TEST_F(BoardInUseTest, APassedOverBoardThatWentAndCameBackCountsAsArriving) {
    AddBoard(kFirst);
    AddBoard(kSecond);
    link->Open();
    ASSERT_TRUE(Connect(kFirst, 1));
    fake->RemoveDevice(kFirst);
    link->Open();
    fake->RemoveDevice(kSecond);
    link->Open();
    AddBoard(kSecond);
    link->Open();
    EXPECT_EQ(InUse(), kSecond);
    ASSERT_TRUE(Connect(kSecond, 3));
}

TEST_F(BoardInUseTest, TheBoardInUseComingBackAtItsPathIsTakenAgain) {
    // A killed virtual board's file stays listed and refuses connections until a new board
    // replaces it under the same name.
    AddBoard(kFirst);
    AddBoard(kSecond);
    link->Open();
    ASSERT_TRUE(Connect(kFirst, 1));
    fake->SetOpenError(kFirst, HidOpenMode::Read, ECONNREFUSED);
    link->Open();
    EXPECT_FALSE(link->present);
    // Gone, not left: nothing (no disconnect) is queued for it.
    EXPECT_FALSE(link->writeBusy);
    fake->SetOpenError(kFirst, HidOpenMode::Read, 0);
    link->Open();
    EXPECT_EQ(InUse(), kFirst);
    ASSERT_TRUE(Connect(kFirst, 6));
    EXPECT_TRUE(Written(kSecond).empty());
}

TEST_F(BoardInUseTest, ChoosingAnotherBoardEndsTheOldOneWithADisconnectAndConnectsTheNewOne) {
    AddBoard(kFirst);
    AddBoard(kSecond);
    link->Open();
    ASSERT_TRUE(Connect(kFirst, 2));
    ASSERT_TRUE(link->WaitWhileBusy(1s));
    const std::size_t firstWrites = Written(kFirst).size();

    fake->HoldWrites(true);
    link->SendCommand("06 00", true, true, true);
    link->SendCommand("05 ff", true, true, true);
    ASSERT_TRUE(fake->WaitForWriteStarted(1s));
    link->SetBoardChoice(kSecond);
    received.clear();
    link->Open();
    fake->HoldWrites(false);
    EXPECT_EQ(InUse(), kSecond);
    EXPECT_FALSE(link->boardReady);
    EXPECT_TRUE(link->KeepAliveTimerRunning());
    ASSERT_TRUE(Connect(kSecond, 4));
    ASSERT_TRUE(WaitFor([&] { return received.contains("arrange 4"); }));
    link->SendCommand("0b 01", true, true, true);
    ASSERT_TRUE(link->WaitWhileBusy(1s));

    // The board left gets the write it had started and then the disconnect; what was queued
    // for it behind that write is not sent anywhere.
    const auto first = Written(kFirst);
    EXPECT_EQ(Reports(first.begin() + static_cast<long>(firstWrites), first.end()),
              (Reports{ReportOf({0x06, 0x00}), ReportOf({0x01, 0x00})}));
    const auto second = Written(kSecond);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), ReportOf({0x0b, 0x01}));
    EXPECT_EQ(std::count(second.begin(), second.end(), ReportOf({0x06, 0x00})), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), ReportOf({0x05, 0xff})), 0);
    // The new board is probed only after the old one has heard its disconnect.
    EXPECT_LT(fake->WriteTimes(kFirst).back(), fake->WriteTimes(kSecond).front());
}

TEST_F(BoardInUseTest, AnAnswerReadFromTheBoardJustLeftDoesNotMarkTheNewOneReady) {
    AddBoard(kFirst);
    AddBoard(kSecond);
    link->Open();
    // In debug mode the reader logs each report and waits for the pane before it acts on it,
    // which holds the first board's answer between its read and its handling while this thread
    // does not handle events.
    link->traceEnabled = true;
    Answer(2, kFirst);
    for (int i = 0; i < 200 && fake->PendingInput(kFirst) > 0; ++i)
        std::this_thread::sleep_for(5ms);  // no event handling here
    ASSERT_EQ(fake->PendingInput(kFirst), 0u);
    link->SetBoardChoice(kSecond);
    link->Open();
    QTest::qWait(100);

    EXPECT_EQ(InUse(), kSecond);
    EXPECT_FALSE(link->boardReady);
    EXPECT_FALSE(received.contains("arrange 2"));
    // The new board is asked who it is, and its own answer counts.
    ASSERT_TRUE(WaitFor([&] { return Probed(kSecond); }));
    ASSERT_TRUE(Connect(kSecond, 5));
    ASSERT_TRUE(WaitFor([&] { return received.contains("arrange 5"); }));
}

}  // namespace
}  // namespace qmx::test
