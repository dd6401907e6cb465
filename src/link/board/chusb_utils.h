// CHUSBUtils: the board link. Finds the evaluation board among the HID devices, opens it for
// reading and for writing, turns command texts into 65-byte output reports and writes them one
// at a time, reads input reports on its own thread, probes the board with CMD_CONNECT until it
// answers, and writes the log pane.
//
// It is a facade over parts that each own their state:
//  - LinkSession (link_session.h): the life of the board in use (Closed, Probing, Ready, Leaving,
//    Gone), its connection, its handle generation and its readiness; the flags below read it;
//  - BoardChoicePolicy (board_choice.h): which present board a search may take;
//  - BoardLock (board_lock.h): keeps other programs off the board in use;
//  - BoardConnection (board_connection.h): the board taken, its write handle and its lock,
//    shared with the jobs meant for it, so both go only after the writer has left the board;
//    it also knows which lock keys the process holds, so a board being left can be taken back;
//  - LinkWriter and SendQueue (link_writer.h, send_queue.h): the ordered jobs, their states and
//    outcomes, the replace and coalesce rules, the pacing, the write time limit, busy and idle;
//  - LinkReader (link_reader.h): input reports, each tagged with the handle it came from;
//  - UiRelay (relay_to_ui.h): the way from those threads to the UI thread.
// This object forwards to them; it still decides the search itself (keep, re-plug, switch) and
// the lock policy, and keeps the keep-alive probe, the chips heard and the log.
//
// Threads: the owner thread (the UI thread, where the link is created) runs Open, SendCommand,
// the keep-alive timer, Log's pane updates and every signal. SendCommand and SendSeries never
// wait: they check, log refusals, queue one job and return. The reader reaches the UI thread only
// through the relay and waits until its call has run, so the signals below are always emitted on
// the UI thread (connect receivers with the default connection type).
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
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board_choice.h"
#include "board_lock.h"
#include "command_protocol.h"
#include "hid_transport.h"
#include "link_reader.h"
#include "link_session.h"
#include "link_writer.h"
#include "log_target.h"
#include "relay_to_ui.h"
#include "send_job.h"

namespace qmx {

// Periods, pauses and the device lister; tests shorten the times and inject a fake backend.
struct LinkOptions {
    std::shared_ptr<IHidBackend> backend;  // nullptr: real HID devices, then virtual boards
    std::chrono::milliseconds keepAlivePeriod{2000};
    std::chrono::milliseconds preWritePause{5};
    std::chrono::milliseconds writeTimeLimit{1000};
    std::chrono::milliseconds readPollInterval{100};  // how often the reader looks for a new Open
};

// Logged after "Open to read fail." / "Open to write fail." when the user may not open the device.
inline constexpr const char* kPermissionHint =
    "Permission denied: install resources/70-qmx40xx.rules as /lib/udev/rules.d/70-qmx40xx.rules "
    "and plug the board in again.";

// A read-only view of one link state flag, read from the part that owns it.
class LinkFlag {
public:
    explicit LinkFlag(std::function<bool()> read) : read_(std::move(read)) {}
    LinkFlag(const LinkFlag&) = delete;
    LinkFlag& operator=(const LinkFlag&) = delete;
    operator bool() const { return read_(); }  // reads like the flag it stands for
    bool load() const { return read_(); }

private:
    std::function<bool()> read_;
};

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
    void SetVendorId(int vendorId);
    void SetProductId(int productId);
    void SetVersionNumber(int versionNumber);
    // Restricts Open to the device that choice names (path, serial number or virtual board name);
    // empty: the first device with the identification, as before. A choice that names several
    // present boards takes none of them (the log lists them).
    void SetBoardChoice(std::string choice) { choice_.SetChoice(std::move(choice)); }
    const std::string& BoardChoice() const { return choice_.Choice(); }
    // With a folder, Open takes a board only when it gets the board's lock there (BoardLock) and
    // holds it while the board is in use; a board another program holds, or whose lock cannot be
    // made, is passed over with a line in the log. Empty (the default): no locks.
    void SetBoardLockFolder(QString folder) { lockFolder_ = std::move(folder); }
    const QString& BoardLockFolder() const { return lockFolder_; }
    // Who else holds the board's lock; nothing when it is free, in use here, or locks are off.
    std::optional<BoardHolder> HolderOf(const HidDeviceInfo& device) const;
    // Whether a link of this program holds the board's lock (Play on all boards' extra links):
    // such a board is no other program's, and choosing it takes it over once that link lets go.
    bool HeldByThisProgram(const HidDeviceInfo& device) const;

    // Searches the present devices for the first one with the identification above and opens it
    // for reading and for writing. While a board is in use, only that board is looked for:
    //  - found again with its handles working: they are kept, and so are the queue and the job
    //    being written (another device came or went);
    //  - gone (or found again with failed handles: it went and came back): what was queued for
    //    it is dropped, the job being written ends before its next report, and the search ends
    //    as an unplug; the other boards present then are passed over until they go away
    //    themselves or are chosen, so the link never moves to another board by itself;
    //  - another board chosen while the old one stays: the old board's queued jobs are dropped,
    //    its running job ends whole and it gets CMD_DISCONNECT last (when it had answered),
    //    before anything reaches the new board.
    // A board other than the one in use starts unanswered (boardReady clear), so it is probed and
    // reports its chip. A device whose open finds nobody at the other end (ECONNREFUSED, ENOENT)
    // is passed over. Never blocks: virtual boards are connected without waiting. Logs "Device is
    // ready to read." / "Open to read fail.", "Device is ready to write." / "Open to write fail."
    // or "No device found."; sets opened and present; starts or stops the keep-alive probe and
    // emits WM_HUSB_STATUSCHANGE (through UpdateKeepAlive).
    void Open();

    // Sends one command text (blank-separated two-digit hex tokens). Refusals are logged only when
    // reportFailures is set; requireBoard refuses unless boardReady. A command that sets a value
    // (IsSettingCommand) is never refused as busy: it takes the place of a queued command of its
    // code, so a burst ends on its last value. Without waitIdle any other command is refused as
    // busy while another single command is queued or being written (an upload does not refuse
    // it: the command is queued behind it); with waitIdle, it is queued behind the pending writes.
    // Returns at once: the writer thread pauses 5 ms (preWritePause) and writes; a write error
    // or time-out is logged ("Send data fail，error：" + errno) when reportFailures.
    // Returns true when the report was queued (callers may ignore it).
    bool SendCommand(const std::string& text, bool reportFailures, bool requireBoard,
                     bool waitIdle) {
        return QueueCommand(text, reportFailures, requireBoard, waitIdle) != 0;
    }
    // SendCommand that returns the job's id (0 when refused); JobEnded tells how it ended.
    std::uint64_t QueueCommand(const std::string& text, bool reportFailures, bool requireBoard,
                               bool waitIdle);
    bool SendCommand(const QString& text, bool reportFailures, bool requireBoard, bool waitIdle) {
        return SendCommand(text.toStdString(), reportFailures, requireBoard, waitIdle);
    }
    bool SendCommand(const char* text, bool reportFailures, bool requireBoard, bool waitIdle) {
        return SendCommand(std::string(text), reportFailures, requireBoard, waitIdle);
    }

    // Queues several reports as one job of the given kind, each checked as SendCommand with
    // waitIdle checks it (a refusal is logged once per report, and nothing is queued). Returns at
    // once; true when the job was queued. A one-report Command job of a setting coalesces as
    // SendCommand's does.
    bool SendSeries(SendJobKind kind, std::vector<SendStep> steps, bool reportFailures,
                    bool requireBoard) {
        return QueueSeries(kind, std::move(steps), reportFailures, requireBoard) != 0;
    }
    // SendSeries that returns the job's id (0 when refused); JobEnded tells how it ended.
    std::uint64_t QueueSeries(SendJobKind kind, std::vector<SendStep> steps, bool reportFailures,
                              bool requireBoard);

    // Leaves the board in use for good (the tool closes), in one step: answers still on their way
    // count for nothing, the probe stops and nothing new is taken for the board. A board that has
    // answered gets what is queued (within the drain of Shutdown) and then, when farewell is set,
    // CMD_DISCONNECT last; one that has not gets nothing more. Owner thread; a later Open starts
    // a new session (a window shown again).
    void Leave(bool farewell = true);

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
    // With a drain limit, first lets the queued reports reach the board for at most that long;
    // then drops what is still queued, lets the job being written end whole and stops.
    void Shutdown(std::chrono::milliseconds drainLimit = std::chrono::milliseconds(0));
    // Shutdown for the owner thread that must not wait: the probe stops at once; the drain, the
    // stop of the threads and the close of the device (its lock let go) happen on a thread of
    // their own, and done then runs on the owner thread in an event of context's own (so done may
    // delete the link). done is dropped when context or the link is deleted first; deleting the
    // link before then waits for that thread. Nothing may be sent through the link once this is
    // called.
    void ShutdownInBackground(QObject* context, std::function<void()> done,
                              std::chrono::milliseconds drainLimit = std::chrono::milliseconds(0));

    void SetKeepAlivePeriod(std::chrono::milliseconds period);
    void SetPreWritePause(std::chrono::milliseconds pause) { writer_.SetPreWritePause(pause); }
    void SetWriteTimeLimit(std::chrono::milliseconds limit) { writer_.SetWriteTimeLimit(limit); }
    // When set, a write that fails or times out also drops the rest of its job and every queued
    // job (for scripts that stop at the first failure); off in the tool, where each report of an
    // upload is tried.
    void SetAbandonOnFailure(bool abandon) { writer_.SetAbandonOnFailure(abandon); }
    // Tests: marks the board in use as answered or not, as an answer would (no probe change).
    void ForceReadiness(bool ready) { session_.ForceReadiness(ready); }
    SessionState BoardState() const { return session_.State(); }

    // Path of the last device examined by Open.
    const std::string& DevicePath() const { return devicePath_; }
    // The board Open found and opened last; nothing while none is present.
    const std::optional<HidDeviceInfo>& DeviceInUse() const { return deviceInUse_; }
    // Whether somebody answers at the device's path: false for a socket file a killed virtual
    // board left behind, or a device gone since it was listed.
    bool Reachable(const HidDeviceInfo& device);
    // The present devices with the identification above, in the order Open searches them.
    std::vector<HidDeviceInfo> MatchingDevices();
    // The LED arrangement code the board reported in its last connect answer during this run,
    // remembered by the board's identity (DeviceLockKey); nothing for a board that has not
    // answered. Owner thread.
    std::optional<int> ReportedArrangement(const HidDeviceInfo& device) const;
    // Remembers what another link of this program heard from device, as if it had been heard
    // here. Owner thread.
    void NoteReportedArrangement(const HidDeviceInfo& device, int arrangementCode);
    bool KeepAliveTimerRunning() const { return keepAliveTimer_.isActive(); }

    // Link state, readable from any thread; the first four read the parts that own them.
    const LinkFlag threadsStarted{[this] { return started_.load(); }};
    const LinkFlag opened{[this] { return session_.Opened(); }};     // a board's handles are open
    const LinkFlag present{[this] { return session_.Opened(); }};    // the board in use is present
    const LinkFlag boardReady{[this] { return session_.Ready(); }};  // it answered CMD_CONNECT
    std::atomic<bool> writeBusy{false};     // a report is queued or its write is pending (writer's)
    std::atomic<bool> traceEnabled{false};  // debug mode: traffic dumps and success lines
    // Writes that failed or timed out since start (for tools that need a result).
    std::atomic<std::uint64_t> writeFailures{0};

signals:
    // The link state (present, boardReady) may have changed; re-read the flags.
    void WM_HUSB_STATUSCHANGE();
    // The board answered and reported its LED arrangement code (1 to 6).
    void WM_HUSB_LEDARRANGECHANGE(int arrangementCode);
    // writeBusy has gone clear: every queued report has been written (or has failed). Once per
    // idle period.
    void SendIdle();
    // The job with this id (from QueueCommand or QueueSeries) ended; once per job.
    void JobEnded(quint64 job, qmx::JobOutcome outcome);

private:
    bool CanSend(bool reportFailures, bool requireBoard, bool refuseWhenBusy);
    // Queues a checked job for the board in use; logs the busy refusal when it is refused.
    std::uint64_t Admit(SendJob job);
    // Open has found device to take; same: it is the board in use.
    bool TakeBoard(const HidDeviceInfo& device, bool same, std::shared_ptr<BoardLock> lock,
                   std::shared_ptr<BoardConnection> predecessor,
                   const std::vector<HidDeviceInfo>& devices);
    // Makes a connection to device with these handles the board in use, the reader's from now on.
    void UseConnection(const HidDeviceInfo& device, std::shared_ptr<BoardLock> lock,
                       std::shared_ptr<BoardConnection> predecessor,
                       std::unique_ptr<IHidHandle> read, std::unique_ptr<IHidHandle> write);
    // The board in use is left: gone from present (its jobs dropped), or staying (farewell).
    void LeaveBoardInUse(const std::vector<HidDeviceInfo>& devices);
    void EndSearchWithoutBoard(const std::vector<HidDeviceInfo>& devices, const std::string& inUse);
    // The lock held for the board in use is the lock of device (or locks are off).
    bool HoldsLockOf(const HidDeviceInfo& device) const;
    // Takes the board's lock, or takes it back from a connection of this process being left
    // (predecessor); false (and a line in the log) when the board may not be used.
    // The log line names the board among present.
    bool LockBoard(const HidDeviceInfo& device, const std::vector<HidDeviceInfo>& present,
                   std::shared_ptr<BoardLock>& lock, std::shared_ptr<BoardConnection>& predecessor);
    void OnKeepAliveTick();
    // Stops the threads and closes the device; any thread.
    void StopThreadsAndClose();
    // The closer thread has ended: ShutdownInBackground's done is due. Called by name, so that
    // nothing made on the closer thread reaches this one.
    Q_INVOKABLE void ReportClosed();
    static QString FormatLogLine(const QString& text, bool withTime, bool newLine);
    void LogAndWait(const QString& text);
    void WriteLogEntry(const QString& line);
    bool OnOwnerThread() const { return relay_.OnOwnerThread(); }

    // Reader thread.
    void HandleInput(const Report& input, int length, std::uint64_t generation);
    void LogIgnoredInput(std::size_t length);
    // Writer thread.
    void LogWriteFailure(int error);
    void OnWriteTimedOut(const std::shared_ptr<BoardConnection>& board);

    std::shared_ptr<IHidBackend> backend_;
    BoardChoicePolicy choice_;
    int vendorId_ = 0;
    int productId_ = 0;
    int versionNumber_ = 0;
    std::string devicePath_;
    std::optional<HidDeviceInfo> deviceInUse_;
    QString lockFolder_;
    std::set<std::string> lockFailuresLogged_;  // boards whose lock could not be made, logged once
    std::map<std::string, int> reportedArrangements_;  // by DeviceLockKey; owner thread
    QPointer<QObject> notifyWindow_;
    std::shared_ptr<ILogTarget> logTarget_;
    QTimer keepAliveTimer_;
    std::atomic<bool> started_{false};
    std::atomic<bool> stopped_{false};
    std::thread closer_;  // ShutdownInBackground's, and what it reports to
    QPointer<QObject> closedContext_;
    std::function<void()> closedCall_;

    LinkSession session_;
    UiRelay relay_;
    LinkWriter writer_;
    LinkReader reader_;
};

}  // namespace qmx

Q_DECLARE_METATYPE(qmx::JobOutcome)

// The link is known by its class name throughout the tool.
using qmx::CHUSBUtils;
