// CHUSBUtils: the board link. Finds the evaluation board among the HID devices, opens it for
// reading and for writing, turns command texts into 65-byte output reports and writes them one
// at a time, reads input reports on its own thread, probes the board with CMD_CONNECT until it
// answers, and writes the log pane.
//
// Threads: the owner thread (the UI thread, where the link is created) runs Open, SendCommand,
// the keep-alive timer, Log's pane updates and every signal. SendCommand and SendSeries never
// wait: they check, log refusals, put the reports on an ordered, bounded send queue as one job and
// return. The writer thread takes one job at a time and writes its reports one by one with the
// pauses the job asks for (and the pre-write pause before each); the write-watch thread fails a
// write that does not complete within the write time limit. The reader reaches the UI thread only
// through posted calls it waits for, so the signals below are always emitted on the UI thread and
// the reader waits until they are handled (connect receivers with the default connection type).
//
// Typical use (main window):
//   auto* link = CHUSBUtils::GetInstance();
//   link->SetNotifyWindow(this);
//   link->SetLogTarget(paneAdapter);
//   connect(link, &CHUSBUtils::WM_HUSB_STATUSCHANGE, this, &CMainForm::OnStatusChange);
//   link->SetVendorId(0x0483); link->SetProductId(0x5750); link->SetVersionNumber(0x0200);
//   link->Open();
//   link->SendCommand(BuildCommand(CMD_ALL_ON, "00"), true, true, false);
//   link->SendSeries(SendJobKind::FrameUpload, steps, true, true);  // a frame: one job
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board_lock.h"
#include "command_protocol.h"
#include "hid_transport.h"
#include "log_target.h"

namespace qmx {

// Periods, pauses and the device lister; tests shorten the times and inject a fake backend.
struct LinkOptions {
    std::shared_ptr<IHidBackend> backend;  // nullptr: real HID devices, then virtual boards
    std::chrono::milliseconds keepAlivePeriod{2000};
    std::chrono::milliseconds preWritePause{5};
    std::chrono::milliseconds writeTimeLimit{1000};
    std::chrono::milliseconds readPollInterval{100};  // how often the reader looks for a new Open
};

// One report of a send job and the pauses around its write. The writer waits pauseBefore, then
// the pre-write pause, writes, and waits pauseAfter before it takes the next report.
struct SendStep {
    std::string text;
    std::chrono::milliseconds pauseBefore{0};
    std::chrono::milliseconds pauseAfter{0};
};

// What a job carries. A queued upload that has not started is replaced by a newer upload of the
// same kind (the newest frame wins); commands are never replaced. A started job always ends whole.
enum class SendJobKind { Command, FrameUpload, ModeTableUpload };

// Commands the send queue holds at most (besides one queued upload of each kind); a command
// beyond it is refused as busy.
inline constexpr std::size_t kSendQueueLimit = 64;

// Logged after "Open to read fail." / "Open to write fail." when the user may not open the device.
inline constexpr const char* kPermissionHint =
    "Permission denied: install resources/70-qmx40xx.rules as /lib/udev/rules.d/70-qmx40xx.rules "
    "and plug the board in again.";

class CHUSBUtils : public QObject {
    Q_OBJECT

public:
    explicit CHUSBUtils(LinkOptions options = {}, QObject* parent = nullptr);
    // Stops the threads and closes the device.
    ~CHUSBUtils() override;

    // The process-wide link, created on first use on the calling (UI) thread. Its threads are
    // stopped when the application object is destroyed.
    static CHUSBUtils* GetInstance();

    // The object that receives the two signals and owns the keep-alive probe; without one,
    // UpdateKeepAlive does nothing and no signal is emitted.
    void SetNotifyWindow(QObject* window);
    // Where Log writes; nullptr for nowhere.
    void SetLogTarget(std::shared_ptr<ILogTarget> target);

    // Identification of the board to look for (0x0483, 0x5750, 0x0200 for the evaluation board).
    void SetVendorId(int vendorId) { vendorId_ = vendorId; }
    void SetProductId(int productId) { productId_ = productId; }
    void SetVersionNumber(int versionNumber) { versionNumber_ = versionNumber; }
    // Restricts Open to the device that choice names (path, serial number or virtual board name);
    // empty: the first device with the identification, as before.
    void SetBoardChoice(std::string choice) { boardChoice_ = std::move(choice); }
    const std::string& BoardChoice() const { return boardChoice_; }
    // With a folder, Open takes a board only when it gets the board's lock there (BoardLock) and
    // holds it while the board is in use; a board another program holds is passed over with a
    // line in the log. Empty (the default): no locks.
    void SetBoardLockFolder(QString folder) { lockFolder_ = std::move(folder); }
    // Who else holds the board's lock; nothing when it is free, in use here, or locks are off.
    std::optional<BoardHolder> HolderOf(const HidDeviceInfo& device) const;

    // Searches the present devices for the first one with the identification above and opens it
    // for reading and for writing; handles of an earlier search are closed. While a board is in
    // use, only that board is looked for: when it has gone, the search ends as an unplug and the
    // other boards present then are passed over until they go away themselves or are chosen, so
    // the link never moves to another board by itself. A board other than the one in use starts
    // unanswered (boardReady clear), so it is probed and reports its chip. A device whose open
    // finds nobody at the other end (ECONNREFUSED, ENOENT) is passed over. Never blocks: virtual
    // boards are connected without waiting. Reports still queued for an earlier device are
    // dropped. Logs "Device is ready
    // to read." / "Open to read fail.", "Device is ready to write." / "Open to write fail." or "No
    // device found."; sets opened and present; starts or stops the keep-alive probe and emits
    // WM_HUSB_STATUSCHANGE (through UpdateKeepAlive).
    void Open();

    // Sends one command text (blank-separated two-digit hex tokens). Refusals are logged only when
    // reportFailures is set; requireBoard refuses unless boardReady. Without waitIdle a command is
    // refused as busy while another single command is queued or being written (an upload does not
    // refuse it: the command is queued behind it, as the tool's uploads always ended before the
    // next user action); with waitIdle, it is queued behind the pending writes in any case.
    // Returns at once: the writer thread pauses 5 ms (preWritePause) and writes; a write error
    // or time-out is logged ("Send data fail，error：" + errno) when reportFailures.
    // Returns true when the report was queued (callers may ignore it).
    bool SendCommand(const std::string& text, bool reportFailures, bool requireBoard,
                     bool waitIdle);
    bool SendCommand(const QString& text, bool reportFailures, bool requireBoard, bool waitIdle) {
        return SendCommand(text.toStdString(), reportFailures, requireBoard, waitIdle);
    }
    bool SendCommand(const char* text, bool reportFailures, bool requireBoard, bool waitIdle) {
        return SendCommand(std::string(text), reportFailures, requireBoard, waitIdle);
    }

    // Queues several reports as one job of the given kind, each checked as SendCommand with
    // waitIdle checks it (a refusal is logged once per report, and nothing is queued). Returns at
    // once; true when the job was queued.
    bool SendSeries(SendJobKind kind, std::vector<SendStep> steps, bool reportFailures,
                    bool requireBoard);

    // Appends " (HH:MM:SS) " (withTime) + text + "\r\n" (newLine) to the log pane as a new entry.
    // Callable from any thread; the pane is updated on the UI thread.
    void Log(const QString& text, bool withTime = true, bool newLine = true);
    void Log(const std::string& text, bool withTime = true, bool newLine = true) {
        Log(QString::fromStdString(text), withTime, newLine);
    }
    void Log(const char* text, bool withTime = true, bool newLine = true) {
        Log(QString::fromUtf8(text), withTime, newLine);
    }

    // Blocks until writeBusy is clear (every queued report written or failed) or limit has
    // passed; true when clear. For programs without a UI (qmxctl) and for tests: the UI thread
    // never calls it, it learns of the end through SendIdle. Never spins.
    bool WaitWhileBusy(std::chrono::milliseconds limit);

    // Starts the writer, write-watch and reader threads once (the first send does it).
    void StartThreads();
    // Starts the keep-alive probe while the device is present and the board has not answered,
    // stops it otherwise (clearing boardReady when the device is gone), then emits
    // WM_HUSB_STATUSCHANGE. Runs on the UI thread (calls from elsewhere are carried there).
    void UpdateKeepAlive();
    // Stops the threads and closes the device; the link stays usable for reading its flags only.
    // With a drain limit, first lets the queued reports reach the board for at most that long.
    void Shutdown(std::chrono::milliseconds drainLimit = std::chrono::milliseconds(0));

    void SetBackend(std::shared_ptr<IHidBackend> backend);
    void SetKeepAlivePeriod(std::chrono::milliseconds period);
    void SetPreWritePause(std::chrono::milliseconds pause) { preWritePauseMs_ = pause.count(); }
    void SetWriteTimeLimit(std::chrono::milliseconds limit) { writeTimeLimitMs_ = limit.count(); }
    // When set, a write that fails or times out also drops the rest of its job and every queued
    // job (for scripts that stop at the first failure); off in the tool, where each report of an
    // upload is tried.
    void SetAbandonOnFailure(bool abandon) { abandonOnFailure_ = abandon; }

    // Path of the last device examined by Open.
    const std::string& DevicePath() const { return devicePath_; }
    // The board Open found and opened last; nothing while none is present.
    const std::optional<HidDeviceInfo>& DeviceInUse() const { return deviceInUse_; }
    // The present devices with the identification above, in the order Open searches them.
    std::vector<HidDeviceInfo> MatchingDevices();
    bool KeepAliveTimerRunning() const { return keepAliveTimer_.isActive(); }

    // Link state, readable from any thread.
    std::atomic<bool> threadsStarted{false};
    std::atomic<bool> opened{false};
    std::atomic<bool> present{false};
    std::atomic<bool> boardReady{false};  // the board answered CMD_CONNECT (I2C connected)
    std::atomic<bool> writeBusy{false};   // a report is queued or its write is pending
    std::atomic<bool> keepAliveActive{false};
    std::atomic<bool> traceEnabled{false};  // debug mode: traffic dumps and success lines
    // Writes that failed or timed out since start (for tools that need a result).
    std::atomic<std::uint64_t> writeFailures{0};

signals:
    // The link state (present, boardReady) may have changed; re-read the flags.
    void WM_HUSB_STATUSCHANGE();
    // The board answered and reported its LED arrangement code (1 to 6).
    void WM_HUSB_LEDARRANGECHANGE(int arrangementCode);
    // writeBusy has gone clear: every queued report has been written (or has failed).
    void SendIdle();

private:
    struct UiTask;
    struct QueuedStep {
        Report report{};
        std::chrono::milliseconds pauseBefore{0};
        std::chrono::milliseconds pauseAfter{0};
    };
    struct SendJob {
        SendJobKind kind = SendJobKind::Command;
        std::vector<QueuedStep> steps;
        bool reportFailures = false;
    };
    struct WatchedWrite {
        std::uint64_t id = 0;
        std::chrono::steady_clock::time_point deadline;
        bool reportFailures = false;
        bool command = false;  // the write of a single command, not of an upload
    };

    bool Matches(const HidDeviceInfo& device) const;
    // Whether Open may take device: the chosen one, else the board in use, else any board not
    // passed over.
    bool MayTake(const HidDeviceInfo& device, const std::string& inUse) const;
    bool CanSend(bool reportFailures, bool requireBoard, bool refuseWhenBusy);
    // Puts a checked job on the queue; false (and the busy refusal) when the queue is full.
    bool Enqueue(SendJob job);
    // writeBusy from the queue and the pending write; emits SendIdle when it goes clear. lock
    // holds mutex_.
    void UpdateBusy(std::unique_lock<std::mutex>& lock);
    // Waits for d unless the link stops first; lock holds mutex_. False when stopping.
    bool PauseWriter(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds d);
    // Writes one report of a job on handle and ends it (completion, failure or time-out).
    void WriteStep(std::unique_lock<std::mutex>& lock, IHidHandle* handle, const Report& report,
                   bool reportFailures, bool command);
    // A single command is queued or being written: what makes a command that does not wait busy.
    bool CommandPending();
    void OnKeepAliveTick();
    static QString FormatLogLine(const QString& text, bool withTime, bool newLine);
    void LogAndWait(const QString& text);
    void WriteLogEntry(const QString& line);
    bool OnOwnerThread() const;
    // Runs task on the UI thread; from another thread waits until it has run (or the link stops).
    void RunOnOwnerThread(std::function<void()> task, bool wait);
    Q_INVOKABLE void DrainUiTasks();

    void ReaderLoop();
    void WriterLoop();
    void WatchLoop();
    void HandleInput(const Report& input, int length);
    // Debug mode: a message of another size than a report came in and was ignored.
    void LogIgnoredInput(std::size_t length);
    // Ends the watched write id (completion, failure or time-out); lock holds mutex_.
    void FinishWrite(std::unique_lock<std::mutex>& lock, std::uint64_t id, int error);
    void LogWriteFailure(int error);

    std::shared_ptr<IHidBackend> backend_;
    std::atomic<long long> preWritePauseMs_;
    std::atomic<long long> writeTimeLimitMs_;
    std::chrono::milliseconds readPollInterval_;
    int vendorId_ = 0;
    int productId_ = 0;
    int versionNumber_ = 0;
    std::string boardChoice_;  // empty: any device with the identification
    std::string devicePath_;
    std::optional<HidDeviceInfo> deviceInUse_;
    // Paths of boards present when the board in use went away; not taken unless chosen.
    std::set<std::string> passedOver_;
    QString lockFolder_;
    std::unique_ptr<BoardLock> heldLock_;  // the lock of the board in use
    QPointer<QObject> notifyWindow_;
    std::shared_ptr<ILogTarget> logTarget_;
    QTimer keepAliveTimer_;
    std::atomic<bool> writeHandleValid_{false};

    // Shared with the threads, guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::unique_ptr<IHidHandle> nextReadHandle_;
    std::unique_ptr<IHidHandle> nextWriteHandle_;
    std::uint64_t handleGeneration_ = 0;  // bumped by every Open
    std::deque<SendJob> sendQueue_;
    bool jobRunning_ = false;  // the writer holds a job with reports still to write
    SendJobKind runningKind_ = SendJobKind::Command;
    bool jobAbandoned_ = false;  // the writer's job ends early (a failure, abandonOnFailure_)
    std::atomic<bool> abandonOnFailure_{false};
    std::optional<WatchedWrite> watchedWrite_;
    std::uint64_t nextWriteId_ = 0;
    std::deque<std::shared_ptr<UiTask>> uiTasks_;

    std::thread writer_;
    std::thread watch_;
    std::thread reader_;
};

}  // namespace qmx

// The link is known by its class name throughout the tool.
using qmx::CHUSBUtils;
