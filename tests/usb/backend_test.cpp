// The hidapi backend against emulated boards: what it lists, and the reports it carries both ways.
#include <gtest/gtest.h>
#include <clocale>

#include <algorithm>
#include <cerrno>
#include <future>

#include "../link/interrupting_signal.h"
#include "../model/as_normal_user.h"
#include "command_protocol.h"
#include "device_identity.h"
#include "emulated_boards.h"
#include "hid_transport.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;

Bytes ConnectProbe() {
    const Report report = FrameOutputReport(HexTextToBytes(BuildCommand(CMD_CONNECT, "")));
    return Bytes(report.begin(), report.end());
}

// A connect answer as the board sends it: 64 bytes, no report id.
Bytes ConnectAnswer(int arrangement) {
    Bytes answer(REPORT_LENGTH - 1, 0);
    answer[0] = 0x01;
    answer[1] = static_cast<std::uint8_t>(arrangement);
    return answer;
}

TEST(HidapiBackend, ListsEachBoardOnceWithWhatItReports) {
    EmulatedBoards boards;
    const std::vector<BoardSpec> specs = {
        {},
        {.release = 0x0100, .serial = "OLD-0100"},
        {.serial = "QMX-Ä7", .product = "Prüfplatine µ ✓", .usages = 2},
        {.productId = 0x5740, .serial = "OTHER"},
    };
    for (const BoardSpec& spec : specs)
        boards.Add(spec);
    // The user's locale must not matter: a C locale once turned non-ASCII strings into nothing.
    const std::string locale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    const auto devices = MakeHidapiBackend()->Enumerate();
    std::setlocale(LC_CTYPE, locale.c_str());
    ASSERT_EQ(devices.size(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const std::string node = boards.Board(static_cast<int>(i)).node;
        const auto found = std::find_if(devices.begin(), devices.end(),
                                        [&](const HidDeviceInfo& d) { return d.path == node; });
        ASSERT_NE(found, devices.end()) << node;
        EXPECT_EQ(found->vendorId, specs[i].vendorId) << node;
        EXPECT_EQ(found->productId, specs[i].productId) << node;
        EXPECT_EQ(found->release, specs[i].release) << node;
        EXPECT_EQ(found->serial, specs[i].serial) << node;
        EXPECT_EQ(found->product, specs[i].product) << node;
    }
}

class HidapiHandles : public ::testing::Test {
protected:
    void SetUp() override {
        board = boards.Add({});
        int error = 0;
        reader = backend->Open(boards.Board(board).node, HidOpenMode::Read, &error);
        writer = backend->Open(boards.Board(board).node, HidOpenMode::Write, &error);
        ASSERT_NE(reader, nullptr) << error;
        ASSERT_NE(writer, nullptr) << error;
    }

    EmulatedBoards boards;
    std::shared_ptr<IHidBackend> backend = MakeHidapiBackend();
    int board = 0;
    std::unique_ptr<IHidHandle> reader;
    std::unique_ptr<IHidHandle> writer;
};

// What the program writes reaches the board byte for byte, and what the board answers arrives
// whole with the report id first, as the link reads a report.
TEST_F(HidapiHandles, CarriesReportsWholeBothWays) {
    const Bytes probe = ConnectProbe();
    ASSERT_EQ(writer->Write(probe, 1000ms), static_cast<int>(REPORT_LENGTH));
    EXPECT_EQ(boards.NextOutput(board, 2000ms), probe);

    Bytes lastByteSet(REPORT_LENGTH - 1, 0);
    lastByteSet.back() = 0x5A;
    for (const Bytes& input : {ConnectAnswer(3), lastByteSet, Bytes(REPORT_LENGTH - 1, 0xFF)}) {
        boards.SendInput(board, input);
        Report got{};
        ASSERT_EQ(reader->Read(got, 2000ms), static_cast<int>(REPORT_LENGTH));
        Bytes expected(REPORT_LENGTH, 0x00);  // report id 0, then the board's bytes
        std::copy(input.begin(), input.end(), expected.begin() + 1);
        EXPECT_EQ(Bytes(got.begin(), got.end()), expected);
        if (input == ConnectAnswer(3)) {
            EXPECT_EQ(ParseConnectReply(got), 3);
        }
    }
}

// A board pulled out while a read waits ends the read with a failure at once (not after its
// time limit), and the handles keep failing.
TEST_F(HidapiHandles, UnplugEndsAWaitingReadAndFailsLaterWrites) {
    auto read = std::async(std::launch::async, [&] {
        Report got{};
        return reader->Read(got, 20000ms);
    });
    ASSERT_EQ(read.wait_for(100ms), std::future_status::timeout);
    boards.Unplug(board);
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << "the read hangs";
    EXPECT_EQ(read.get(), -1);
    EXPECT_NE(reader->LastError(), 0);
    EXPECT_EQ(writer->Write(ConnectProbe(), 1000ms), -1);
    EXPECT_NE(writer->LastError(), 0);
}

// A signal that interrupts a waiting read is no failure (the link would drop the board as gone):
// the read waits on and takes the report that comes after it, and a read that gets nothing ends
// with nothing at its time limit.
TEST_F(HidapiHandles, ASignalDuringAReadIsNoFailure) {
    InterruptingSignal signal;
    Report got{};
    const int n = signal.InterruptWhileWaiting([&] { return reader->Read(got, 5000ms); },
                                               [&] { boards.SendInput(board, ConnectAnswer(3)); });
    EXPECT_GE(InterruptingSignal::Count(), 1);
    ASSERT_EQ(n, static_cast<int>(REPORT_LENGTH)) << "error " << reader->LastError();
    EXPECT_EQ(ParseConnectReply(got), 3);
    EXPECT_EQ(signal.InterruptWhileWaiting([&] { return reader->Read(got, 300ms); }, [] {}), 0)
        << "error " << reader->LastError();
}

// A node the user may not open: EACCES, which the link turns into the udev rule hint.
// Emulated nodes report device number 0:0, which names no device: two boards must still get two
// locks, or one program holding one board would keep every other away.
TEST(HidapiBackend, TwoBoardsGetTwoLockKeys) {
    EmulatedBoards boards;
    boards.Add({.serial = "QMX-0001"});
    boards.Add({.serial = "QMX-0002"});
    const auto devices = MakeHidapiBackend()->Enumerate();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_NE(DeviceLockKey(devices[0]), DeviceLockKey(devices[1]));
}

TEST(HidapiBackend, NodeTheUserMayNotOpenIsRefusedWithEacces) {
    // The emulated node belongs to the user running the tests; only root can run a part as another.
    if (::geteuid() != 0 || !NormalUserIds())
        GTEST_SKIP() << "needs root and an ordinary user to run as";
    EmulatedBoards boards;
    const int board = boards.Add({});
    boards.DenyAccess(board);
    const std::string node = boards.Board(board).node;
    const std::string result = RunAsNormalUser([&] {
        auto backend = MakeHidapiBackend();
        const auto devices = backend->Enumerate();
        int error = 0;
        const bool opened = backend->Open(node, HidOpenMode::Write, &error) != nullptr;
        return std::to_string(devices.size()) + (opened ? " opened" : " " + std::to_string(error));
    });
    EXPECT_EQ(result, "1 " + std::to_string(EACCES));
}

}  // namespace
}  // namespace qmx::test
