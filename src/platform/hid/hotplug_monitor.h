// Hot-plug events for the board search: hidraw nodes added or removed (libudev monitor) and
// virtual board sockets appearing in or vanishing from the boards folder (a socket file left behind
// by a killed board counts as vanished once the link has seen the board end). A board file that
// refused a connect while new (its program not listening yet) is announced again a little later,
// with growing delays, so the search tries it once more. Events arrive as Qt signals on the thread
// that owns the monitor (the UI thread).
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace qmx {

class HotplugMonitor : public QObject {
    Q_OBJECT

public:
    // boardFolder empty = VirtualBoardDir(). folderPollPeriod: how often a missing boards folder is
    // looked for (only while it is missing).
    explicit HotplugMonitor(QString boardFolder = {},
                            std::chrono::milliseconds folderPollPeriod = std::chrono::seconds(1),
                            QObject* parent = nullptr);
    ~HotplugMonitor() override;

    // Starts listening; false when the udev monitor could not be created (the folder watch still
    // runs). Events before Start are not reported.
    bool Start();

    // Test seams: deliver an event as if udev had reported it.
    void InjectArrival() { emit DeviceArrived(); }
    void InjectRemoval() { emit DeviceRemoved(); }

signals:
    // A HID device or virtual board appeared.
    void DeviceArrived();
    // A HID device or virtual board disappeared.
    void DeviceRemoved();

private:
    void OnUdevReadable();
    Q_INVOKABLE void RescanFolder();
    Q_INVOKABLE void ScheduleRetry();
    void OnRetryDue();
    void WatchFolderIfPresent();

    QString boardFolder_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher watcher_;
    QTimer folderPoll_;
    bool baselineScan_ = false;
    int endedListener_ = 0;
    int retryListener_ = 0;
    QTimer retry_;
    std::chrono::milliseconds retryDelay_{100};
    // Live board socket files seen in the folder: name and file identity, so that a board that
    // replaces the stale file of a killed one counts as a new arrival.
    QSet<QString> boards_;
};

}  // namespace qmx
