// The virtual board transport against a small SOCK_SEQPACKET server in the test, and the composite
// lister.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "board_paths.h"
#include "command_protocol.h"
#include "fake_hid_backend.h"
#include "hid_transport.h"
#include "interrupting_signal.h"

namespace qmx {
namespace {

using namespace std::chrono_literals;

class Listener {
public:
    explicit Listener(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    ~Listener() { ::close(fd_); }
    int Accept() { return ::accept(fd_, nullptr, nullptr); }

private:
    int fd_;
};

class SocketTransportTest : public ::testing::Test {
protected:
    std::string Folder() const { return dir_.path().toStdString(); }
    std::string SocketPath(const std::string& name) const { return Folder() + "/" + name; }

    QTemporaryDir dir_;
};

TEST_F(SocketTransportTest, ListsBoardSocketsByNameAndSkipsOtherFiles) {
    Listener board(SocketPath("0483-5750-0200-bench.sock"));
    Listener odd(SocketPath("not-a-board.sock"));
    std::ofstream(SocketPath("0483-5750-0200-file.sock")) << "plain file";

    const auto devices = MakeVirtualBoardBackend(Folder())->Enumerate();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].path, "virtual:" + SocketPath("0483-5750-0200-bench.sock"));
    EXPECT_EQ(devices[0].vendorId, 0x0483);
    EXPECT_EQ(devices[0].productId, 0x5750);
    EXPECT_EQ(devices[0].release, 0x0200);
}

// A serial number of its own follows the name after '@'; a file without one (every file named
// by the older rule) is a board whose serial is its name.
TEST_F(SocketTransportTest, ListsSerialAndNameFromTheFileName) {
    struct Case {
        const char* file;
        const char* serial;  // nullptr: no board
        const char* name;
    };
    const Case cases[] = {
        {"0483-5750-0200-bench.sock", "bench", "bench"},
        {"0483-5750-0200-b2@SN-7.x_y.sock", "SN-7.x_y", "b2"},
        {"0483-5750-0200-@SN.sock", nullptr, nullptr},
        {"0483-5750-0200-b3@.sock", nullptr, nullptr},
        {"0483-5750-0200-b4@a@b.sock", nullptr, nullptr},
        {"0483-5750-0200-b5@a b.sock", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString() + "/" + c.file;
        Listener board(path);
        const auto devices = MakeVirtualBoardBackend(folder.path().toStdString())->Enumerate();
        if (c.serial == nullptr) {
            EXPECT_TRUE(devices.empty());
            continue;
        }
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].path, "virtual:" + path);
        EXPECT_EQ(devices[0].serial, c.serial);
        EXPECT_EQ(devices[0].product, c.name);
        // The board program names its file the same way.
        EXPECT_EQ(BoardFileName({0x0483, 0x5750, 0x0200, c.name, c.serial}), c.file);
    }
    EXPECT_EQ(BoardFileName({0x0483, 0x5750, 0x0200, "n", ""}), "0483-5750-0200-n.sock");
}

// A choice names a board by path or serial number, and a virtual board also by name; a real
// device's product string is shared by every board of a kind and names none.
TEST(BoardChoiceTest, MatchesPathSerialAndVirtualName) {
    const HidDeviceInfo real{"/dev/hidraw3", 0x0483, 0x5750, 0x0200, "SN1", "Eval Board"};
    const HidDeviceInfo virt{
        "virtual:/b/0483-5750-0200-v@S2.sock", 0x0483, 0x5750, 0x0200, "S2", "v"};
    EXPECT_TRUE(IsChosenDevice(real, "/dev/hidraw3"));
    EXPECT_TRUE(IsChosenDevice(real, "SN1"));
    EXPECT_FALSE(IsChosenDevice(real, "Eval Board"));
    EXPECT_TRUE(IsChosenDevice(virt, "virtual:/b/0483-5750-0200-v@S2.sock"));
    EXPECT_TRUE(IsChosenDevice(virt, "S2"));
    EXPECT_TRUE(IsChosenDevice(virt, "v"));
    EXPECT_FALSE(IsChosenDevice(virt, "S"));
    EXPECT_FALSE(IsChosenDevice(HidDeviceInfo{"/dev/hidraw4", 1, 2, 3, "", ""}, ""));
}

TEST_F(SocketTransportTest, ExchangesWholeReportsAndSeesTheBoardEnd) {
    const std::string socketPath = SocketPath("0483-5750-0200-t.sock");
    auto listener = std::make_unique<Listener>(socketPath);
    auto backend = MakeVirtualBoardBackend(Folder());
    int error = 0;
    auto reader = backend->Open("virtual:" + socketPath, HidOpenMode::Read, &error);
    auto writer = backend->Open("virtual:" + socketPath, HidOpenMode::Write, &error);
    ASSERT_TRUE(reader && writer);
    const int readSide = listener->Accept();
    const int writeSide = listener->Accept();

    Report out = FrameOutputReport(HexTextToBytes("01 01"));
    ASSERT_EQ(writer->Write(out, 1s), 65);
    std::uint8_t got[128];
    ASSERT_EQ(::recv(writeSide, got, sizeof got, 0), 65);
    EXPECT_EQ(std::memcmp(got, out.data(), 65), 0);

    Report in{};
    EXPECT_EQ(reader->Read(in, 10ms), 0);  // nothing yet: time-out
    Report answer{};
    answer[1] = 0x01;
    answer[2] = 0x04;
    ASSERT_EQ(::send(readSide, answer.data(), answer.size(), 0), 65);
    ASSERT_EQ(reader->Read(in, 1s), 65);
    EXPECT_EQ(in, answer);

    ::close(readSide);
    ::close(writeSide);
    listener.reset();
    EXPECT_EQ(reader->Read(in, 1s), -1);
    EXPECT_EQ(writer->Write(out, 1s), -1);
    EXPECT_EQ(writer->LastError(), EPIPE);
}

// A signal that interrupts a wait is no failure (the link would drop the board as gone): a read
// waits on for the report that comes after it, and a write waiting for room in a full connection
// writes once the board reads again.
TEST_F(SocketTransportTest, ASignalDuringAWaitIsNoFailure) {
    const std::string socketPath = SocketPath("0483-5750-0200-s.sock");
    Listener listener(socketPath);
    auto backend = MakeVirtualBoardBackend(Folder());
    int error = 0;
    auto reader = backend->Open("virtual:" + socketPath, HidOpenMode::Read, &error);
    auto writer = backend->Open("virtual:" + socketPath, HidOpenMode::Write, &error);
    ASSERT_TRUE(reader && writer);
    const int readSide = listener.Accept();
    const int writeSide = listener.Accept();
    test::InterruptingSignal signal;

    Report answer{};
    answer[1] = 0x01;
    Report in{};
    EXPECT_EQ(signal.InterruptWhileWaiting(
                  [&] { return reader->Read(in, 5s); },
                  [&] { ::send(readSide, answer.data(), answer.size(), MSG_NOSIGNAL); }),
              65)
        << "error " << reader->LastError();
    EXPECT_EQ(in, answer);

    // The board stops reading: reports pile up until the next one has to wait for room.
    const Report out = FrameOutputReport(HexTextToBytes("01 01"));
    for (int i = 0; i < 100000 && writer->Write(out, 0ms) == 65; ++i) {
    }
    ASSERT_EQ(writer->LastError(), ETIMEDOUT);
    auto readAll = [&] {
        std::uint8_t got[128];
        while (::recv(writeSide, got, sizeof got, MSG_DONTWAIT) > 0) {
        }
    };
    EXPECT_EQ(signal.InterruptWhileWaiting([&] { return writer->Write(out, 5s); }, readAll), 65)
        << "error " << writer->LastError();
    EXPECT_GE(test::InterruptingSignal::Count(), 2);
    ::close(readSide);
    ::close(writeSide);
}

TEST_F(SocketTransportTest, OpeningAMissingBoardFails) {
    int error = 0;
    EXPECT_EQ(MakeVirtualBoardBackend(Folder())->Open(
                  "virtual:" + SocketPath("0483-5750-0200-x.sock"), HidOpenMode::Read, &error),
              nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(SocketTransportTest, CompositeListsEachPartInOrderAndOpensWithTheOwner) {
    auto first = std::make_shared<FakeHidBackend>();
    first->AddDevice({"/dev/hidraw7", 0x0483, 0x5750, 0x0200});
    const std::string socketPath = SocketPath("0483-5750-0200-v.sock");
    Listener board(socketPath);
    auto composite = MakeCompositeBackend({first, MakeVirtualBoardBackend(Folder())});
    const auto devices = composite->Enumerate();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].path, "/dev/hidraw7");
    EXPECT_EQ(devices[1].path, "virtual:" + socketPath);
    int error = 0;
    EXPECT_NE(composite->Open(devices[0].path, HidOpenMode::Write, &error), nullptr);
    EXPECT_NE(composite->Open(devices[1].path, HidOpenMode::Write, &error), nullptr);
}

}  // namespace
}  // namespace qmx
