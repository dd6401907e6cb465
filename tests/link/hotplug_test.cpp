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
