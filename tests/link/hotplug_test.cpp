// Hot-plug monitor: the boards folder watch (including a folder that appears later) and the
// injection seam.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "hid_transport.h"
#include "hotplug_monitor.h"

namespace qmx {
namespace {

using namespace std::chrono_literals;

int BindSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

TEST(HotplugMonitorTest, ReportsBoardsAppearingAndVanishingInAFolderCreatedLater) {
    QTemporaryDir root;
    const QString folder = root.path() + "/qmx40xx/boards";
    HotplugMonitor monitor(folder, 20ms);
    QSignalSpy arrived(&monitor, &HotplugMonitor::DeviceArrived);
    QSignalSpy removed(&monitor, &HotplugMonitor::DeviceRemoved);
    monitor.Start();

    ASSERT_TRUE(QDir().mkpath(folder));
    const QString board = folder + "/0483-5750-0200-hot.sock";
    const int fd = BindSocket(board);
    ASSERT_TRUE(arrived.wait(3000) || arrived.count() > 0);
    EXPECT_EQ(removed.count(), 0);

    // A file that is no board is not an event.
    const int before = arrived.count();
    const int other = BindSocket(folder + "/something.sock");
    QTest::qWait(100);
    EXPECT_EQ(arrived.count(), before);

    ::close(fd);
    ::unlink(board.toLocal8Bit().constData());
    ASSERT_TRUE(removed.wait(3000) || removed.count() > 0);
    ::close(other);
}

TEST(HotplugMonitorTest, BoardsPresentAtStartAreNoArrival) {
    QTemporaryDir folder;
    const int fd = BindSocket(folder.path() + "/0483-5750-0200-a.sock");
    HotplugMonitor monitor(folder.path(), 20ms);
    QSignalSpy arrived(&monitor, &HotplugMonitor::DeviceArrived);
    monitor.Start();
    QTest::qWait(50);
    EXPECT_EQ(arrived.count(), 0);
    ::close(fd);
}

// A board killed without removing its socket file: once a connection sees it end (end-of-file on a
// read, or a refused connect), the file is no board any more for the listing and the watch. A
// board started again under the same name replaces the file and is a new arrival.
TEST(HotplugMonitorTest, SocketLeftByAnEndedBoardCountsAsRemovedAndItsReplacementAsArrival) {
    QTemporaryDir folder;
    const QString board = folder.path() + "/0483-5750-0200-k.sock";
    const std::string path = board.toStdString();
    auto backend = MakeVirtualBoardBackend(folder.path().toStdString());
    for (const bool endSeenByRead : {true, false}) {
        SCOPED_TRACE(endSeenByRead ? "end seen by a read" : "end seen by a refused connect");
        int listening = BindSocket(board);
        ASSERT_EQ(::listen(listening, 4), 0);
        HotplugMonitor monitor(folder.path(), 20ms);
        QSignalSpy arrived(&monitor, &HotplugMonitor::DeviceArrived);
        QSignalSpy removed(&monitor, &HotplugMonitor::DeviceRemoved);
        monitor.Start();
        ASSERT_EQ(backend->Enumerate().size(), 1u);

        int error = 0;
        auto reader = backend->Open("virtual:" + path, HidOpenMode::Read, &error);
        ASSERT_NE(reader, nullptr);
        const int served = ::accept(listening, nullptr, nullptr);
        ::close(served);
        ::close(listening);  // the file stays, as after kill -9
        if (endSeenByRead) {
            std::uint8_t buffer[65];
            EXPECT_EQ(reader->Read(buffer, 1s), -1);
        } else {
            EXPECT_EQ(backend->Open("virtual:" + path, HidOpenMode::Write, &error), nullptr);
            EXPECT_EQ(error, ECONNREFUSED);
        }
        ASSERT_TRUE(removed.wait(3000) || removed.count() > 0);
        EXPECT_TRUE(backend->Enumerate().empty());

        // Started again: the board replaces the stale file with its own.
        ::unlink(path.c_str());
        listening = BindSocket(board);
        ASSERT_EQ(::listen(listening, 4), 0);
        ASSERT_TRUE(arrived.wait(3000) || arrived.count() > 0);
        EXPECT_EQ(backend->Enumerate().size(), 1u);
        ::close(listening);
        ::unlink(path.c_str());
    }
}

TEST(HotplugMonitorTest, InjectedEventsArriveAsSignals) {
    QTemporaryDir folder;
    HotplugMonitor monitor(folder.path());
    QSignalSpy arrived(&monitor, &HotplugMonitor::DeviceArrived);
    QSignalSpy removed(&monitor, &HotplugMonitor::DeviceRemoved);
    monitor.InjectArrival();
    monitor.InjectRemoval();
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(removed.count(), 1);
}

}  // namespace
}  // namespace qmx
