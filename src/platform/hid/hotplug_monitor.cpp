#include "hotplug_monitor.h"

#include <libudev.h>

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>

#include "board_paths.h"
#include "ended_boards.h"

namespace qmx {

HotplugMonitor::HotplugMonitor(QString boardFolder, std::chrono::milliseconds folderPollPeriod,
                               QObject* parent)
    : QObject(parent),
      boardFolder_(boardFolder.isEmpty() ? QString::fromStdString(VirtualBoardDir())
                                         : std::move(boardFolder)) {
    folderPoll_.setInterval(folderPollPeriod);
    connect(&folderPoll_, &QTimer::timeout, this, &HotplugMonitor::WatchFolderIfPresent);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &HotplugMonitor::RescanFolder);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &HotplugMonitor::OnRetryDue);
}

HotplugMonitor::~HotplugMonitor() {
    if (endedListener_ != 0)
        RemoveBoardEndedListener(endedListener_);
    if (retryListener_ != 0)
        RemoveBoardRetryListener(retryListener_);
    delete notifier_;
    if (monitor_ != nullptr)
        udev_monitor_unref(monitor_);
    if (udev_ != nullptr)
        udev_unref(udev_);
}

bool HotplugMonitor::Start() {
    // Boards already in the folder are the starting state, not arrivals.
    baselineScan_ = true;
    WatchFolderIfPresent();
    baselineScan_ = false;
    if (endedListener_ == 0) {
        // A board marked ended (on the link's reader thread) is looked at again on this thread.
        // Invoked by name: the queued call then carries nothing built on the reader thread.
        endedListener_ = AddBoardEndedListener(
            [this] { QMetaObject::invokeMethod(this, "RescanFolder", Qt::QueuedConnection); });
    }
    if (retryListener_ == 0) {
        retryListener_ = AddBoardRetryListener(
            [this] { QMetaObject::invokeMethod(this, "ScheduleRetry", Qt::QueuedConnection); });
    }
    if (monitor_ != nullptr)
        return true;
    udev_ = udev_new();
    if (udev_ == nullptr)
        return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        return false;
    }
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HotplugMonitor::OnUdevReadable);
    return true;
}

void HotplugMonitor::OnUdevReadable() {
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (device == nullptr)
        return;
    const char* action = udev_device_get_action(device);
    const bool added = action != nullptr && std::strcmp(action, "add") == 0;
    const bool removed = action != nullptr && std::strcmp(action, "remove") == 0;
    udev_device_unref(device);
    if (added)
        emit DeviceArrived();
    else if (removed)
        emit DeviceRemoved();
}

// Watches the boards folder once it exists; while it is missing, looks for it on a slow timer.
void HotplugMonitor::WatchFolderIfPresent() {
    if (!QFileInfo(boardFolder_).isDir()) {
        if (!folderPoll_.isActive())
            folderPoll_.start();
        return;
    }
    folderPoll_.stop();
    if (!watcher_.directories().contains(boardFolder_))
        watcher_.addPath(boardFolder_);
    RescanFolder();
}

// A board refused a connect while its file was new. The folder will not change when it starts
// listening, so the search is asked to look again: after 100 ms, then twice as long each time, at
// most 1 s apart. A board that keeps refusing is marked ended once its file is old, which ends the
// retries.
void HotplugMonitor::ScheduleRetry() {
    if (!retry_.isActive())
        retry_.start(retryDelay_);
}

void HotplugMonitor::OnRetryDue() {
    retryDelay_ = std::min(retryDelay_ * 2, std::chrono::milliseconds(1000));
    emit DeviceArrived();
}

// Compares the board sockets in the folder with the last scan and reports each change.
void HotplugMonitor::RescanFolder() {
    QSet<QString> now;
    const QDir dir(boardFolder_);
    const bool present = dir.exists();
    if (present) {
        const auto names = dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            if (!ParseBoardFileName(name.toStdString()))
                continue;
            const auto file = SocketFileIdOf(dir.filePath(name).toStdString());
            if (!file || IsBoardEnded(*file))
                continue;
            now.insert(name + QStringLiteral(":%1:%2:%3")
                                  .arg(file->device)
                                  .arg(file->inode)
                                  .arg(file->changedNs));
        }
    }
    const bool arrived = !(now - boards_).isEmpty();
    const bool removed = !(boards_ - now).isEmpty();
    if (arrived || removed)
        retryDelay_ = std::chrono::milliseconds(100);
    boards_ = std::move(now);
    if (!present) {
        watcher_.removePath(boardFolder_);
        folderPoll_.start();
    }
    if (baselineScan_)
        return;
    if (removed)
        emit DeviceRemoved();
    if (arrived)
        emit DeviceArrived();
}

}  // namespace qmx
