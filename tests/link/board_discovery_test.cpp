// Finding virtual boards never hangs and never forgets one: a stopped board's full connection
// queue, a socket file that listens only a moment after it appears, and a stale file left by a
// killed board beside a live one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "board_paths.h"
#include "chusb_utils.h"
#include "ended_boards.h"
#include "hid_transport.h"
#include "hotplug_monitor.h"
#include "plain_text_log_target.h"

namespace qmx {
namespace {

using namespace std::chrono_literals;

// A board socket bound in the folder; it listens only when told to, and never accepts.
class BoardSocket {
public:
    explicit BoardSocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~BoardSocket() { Close(); }
    void Listen(int backlog = 4) { EXPECT_EQ(::listen(fd_, backlog), 0); }
    // The program ends without removing its file.
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    std::string DevicePath() const { return kVirtualPathPrefix + path_; }

private:
    std::string path_;
    int fd_ = -1;
};

class BoardDiscoveryTest : public ::testing::Test {
protected:
    std::string SocketPath(const std::string& name) const {
        return dir_.path().toStdString() + "/" + name;
    }

    std::unique_ptr<CHUSBUtils> MakeLink() {
        LinkOptions options;
        options.backend = MakeVirtualBoardBackend(dir_.path().toStdString());
        options.keepAlivePeriod = 10s;
        options.readPollInterval = 10ms;
        auto link = std::make_unique<CHUSBUtils>(options);
        link->SetLogTarget(log_);
        link->SetNotifyWindow(&window_);
        link->SetVendorId(0x0483);
        link->SetProductId(0x5750);
        link->SetVersionNumber(0x0200);
        return link;
    }

    QTemporaryDir dir_;
    QObject window_;
    std::shared_ptr<PlainTextLogTarget> log_ = std::make_shared<PlainTextLogTarget>();
};

TEST_F(BoardDiscoveryTest, StoppedBoardWithAFullQueueIsNotWaitedFor) {
    // A stopped program never accepts: its queue of pending connections fills and stays full.
    BoardSocket board(SocketPath("0483-5750-0200-stopped.sock"));
    board.Listen(1);
    auto backend = MakeVirtualBoardBackend(dir_.path().toStdString());
    std::vector<std::unique_ptr<IHidHandle>> held;
    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8 && error != EAGAIN; ++i) {
        auto handle = backend->Open(board.DevicePath(), HidOpenMode::Read, &error);
        if (handle)
            held.push_back(std::move(handle));
    }
    EXPECT_EQ(error, EAGAIN);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    // The search counts it as present and not answering, as a board whose chip does not reply.
    auto link = MakeLink();
    link->Open();
    EXPECT_TRUE(link->present);
    EXPECT_FALSE(link->boardReady);
}

TEST_F(BoardDiscoveryTest, BoardThatListensLateIsTriedAgainAndFound) {
    const std::string path = SocketPath("0483-5750-0200-late.sock");
    HotplugMonitor monitor(dir_.path(), 1s);
    monitor.Start();
    QSignalSpy arrivals(&monitor, &HotplugMonitor::DeviceArrived);
    BoardSocket board(path);  // the file is there, nobody listens yet
    QTest::qWait(200);        // its appearance in the folder has been reported

    auto link = MakeLink();
    link->Open();
    EXPECT_FALSE(link->present);
    const auto file = SocketFileIdOf(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(IsBoardEnded(*file));  // not taken for a dead board's leftover

    // Without any change in the folder, the watch has the search look again.
    board.Listen();
    const int before = static_cast<int>(arrivals.count());
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.count() > before; }, 2000));
    link->Open();
    EXPECT_TRUE(link->present);
    EXPECT_EQ(link->DevicePath(), board.DevicePath());
}

TEST_F(BoardDiscoveryTest, StaleFileOfAKilledBoardDoesNotHideALiveOne) {
    BoardSocket stale(SocketPath("0483-5750-0200-a-killed.sock"));
    stale.Listen();
    stale.Close();  // killed: the file stays, nobody listens
    BoardSocket live(SocketPath("0483-5750-0200-b-live.sock"));
    live.Listen();

    auto link = MakeLink();
    link->Open();
    EXPECT_TRUE(link->present);
    EXPECT_EQ(link->DevicePath(), live.DevicePath());
    const QString text = log_->Text();
    EXPECT_TRUE(text.contains("Device is ready to read.")) << text.toStdString();
    EXPECT_FALSE(text.contains("Open to read fail.")) << text.toStdString();
}

}  // namespace
}  // namespace qmx
