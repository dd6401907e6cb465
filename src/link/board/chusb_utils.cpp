#include "chusb_utils.h"

#include <QCoreApplication>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <iterator>

#include "board_connection.h"
#include "board_names.h"
#include "device_identity.h"

namespace qmx {

CHUSBUtils::CHUSBUtils(LinkOptions options, QObject* parent)
    : QObject(parent),
      backend_(options.backend ? std::move(options.backend) : MakeSystemBackend()),
      session_([this](const std::string& line) {
          if (traceEnabled)
              Log(line);
      }),
      relay_(this),
      writer_(
          writeBusy, writeFailures,
          {
              .writing =
                  [this](const Report& report) {
                      if (traceEnabled) {
                          Log(QString::asprintf("Send data [%d] bytes:\r\n",
                                                static_cast<int>(REPORT_LENGTH)) +
                              QString::fromStdString(DumpBytes(report)));
                      }
                  },
              .written =
                  [this](int error, bool reportFailures) {
                      if (error == 0 && traceEnabled)
                          Log("Command have been sent.");
                      else if (error != 0 && reportFailures)
                          LogWriteFailure(error);
                  },
              // Told on the UI thread in the order they ended; posting never waits.
              .ended =
                  [this](const JobOutcome& outcome) {
                      relay_.Post([this, outcome] { emit JobEnded(outcome.job, outcome); });
                  },
              .timedOut =
                  [this](const std::shared_ptr<BoardConnection>& board) { OnWriteTimedOut(board); },
              // Told on the UI thread once per idle period: a change to idle that a new
              // busy period has overtaken before the UI thread saw it is not told.
              .idle =
                  [this](std::uint64_t epoch) {
                      relay_.Post([this, epoch] {
                          if (writer_.StillIdle(epoch))
                              emit SendIdle();
                      });
                  },
          }),
      reader_(
          options.readPollInterval,
          {
              .input = [this](const Report& input, int length,
                              std::uint64_t generation) { HandleInput(input, length, generation); },
              .ignored = [this](std::size_t length) { LogIgnoredInput(length); },
              .invalidHandle = [this] { LogAndWait(QStringLiteral("Invaild read Handle.")); },
              .failed = [this](std::uint64_t generation) { session_.ReadFailed(generation); },
          }) {
    qRegisterMetaType<qmx::JobOutcome>();
    writer_.SetPreWritePause(options.preWritePause);
    writer_.SetWriteTimeLimit(options.writeTimeLimit);
    // A coarse timer may fire up to 5 % late (2100 ms); the probe's period is part of what the
    // board and the user see, and one wake-up every 2 s costs nothing.
    keepAliveTimer_.setTimerType(Qt::PreciseTimer);
    keepAliveTimer_.setInterval(options.keepAlivePeriod);
    connect(&keepAliveTimer_, &QTimer::timeout, this, &CHUSBUtils::OnKeepAliveTick);
}

CHUSBUtils::~CHUSBUtils() {
    Shutdown();
}

CHUSBUtils* CHUSBUtils::GetInstance() {
    // Lives until the process ends; its threads stop with the application object at the latest.
    static CHUSBUtils* instance = [] {
        auto* link = new CHUSBUtils();
        qAddPostRoutine([] { GetInstance()->Shutdown(std::chrono::seconds(2)); });
        return link;
    }();
    return instance;
}

void CHUSBUtils::SetNotifyWindow(QObject* window) {
    notifyWindow_ = window;
}

void CHUSBUtils::SetLogTarget(std::shared_ptr<ILogTarget> target) {
    logTarget_ = std::move(target);
}

void CHUSBUtils::SetVendorId(int vendorId) {
    vendorId_ = vendorId;
    choice_.SetIdentity(vendorId_, productId_, versionNumber_);
}

void CHUSBUtils::SetProductId(int productId) {
    productId_ = productId;
    choice_.SetIdentity(vendorId_, productId_, versionNumber_);
}

void CHUSBUtils::SetVersionNumber(int versionNumber) {
    versionNumber_ = versionNumber;
    choice_.SetIdentity(vendorId_, productId_, versionNumber_);
}

void CHUSBUtils::SetKeepAlivePeriod(std::chrono::milliseconds period) {
    keepAliveTimer_.setInterval(period);
}

// ---- Device search -------------------------------------------------------------------------

void CHUSBUtils::Open() {
    // The reader must run before a device is open; normally the first send has started it.
    if (!threadsStarted)
        StartThreads();
    std::string inUse;
    if (const auto connection = session_.Connection(); connection && session_.Opened())
        inUse = connection->Path();
    const std::vector<HidDeviceInfo> devices = backend_->Enumerate();
    for (const std::string& notice : backend_->TakeNotices())
        Log(notice);
    const std::vector<HidDeviceInfo> candidates = choice_.Candidates(devices, inUse);
    if (!choice_.Ambiguous().empty()) {
        QString text = QStringLiteral("More than one board is named %1; choose one by its path:")
                           .arg(QString::fromStdString(choice_.Choice()));
        for (const HidDeviceInfo& device : choice_.Ambiguous())
            text += QStringLiteral(" ") + QString::fromStdString(device.path);
        Log(text);
    }
    for (const HidDeviceInfo& device : candidates) {
        devicePath_ = device.path;
        const bool same = device.path == inUse;
        std::shared_ptr<BoardLock> lock;
        std::shared_ptr<BoardConnection> predecessor;
        if (!(same && HoldsLockOf(device)) && !LockBoard(device, devices, lock, predecessor))
            continue;
        if (TakeBoard(device, same, std::move(lock), std::move(predecessor), devices))
            return;
    }
    EndSearchWithoutBoard(devices, inUse);
}

bool CHUSBUtils::HoldsLockOf(const HidDeviceInfo& device) const {
    if (lockFolder_.isEmpty())
        return true;
    // A board replaced at the same path (a new socket file, a new device node) is another board.
    const auto connection = session_.Connection();
    return connection && connection->LockKey() == DeviceLockKey(device);
}

bool CHUSBUtils::LockBoard(const HidDeviceInfo& device, const std::vector<HidDeviceInfo>& present,
                           std::shared_ptr<BoardLock>& lock,
                           std::shared_ptr<BoardConnection>& predecessor) {
    if (lockFolder_.isEmpty())
        return true;
    // Still being left by a link of this process (switched away from, or let go): its lock is
    // taken over, and nothing reaches the board before its farewell.
    if (auto held = BoardConnection::HeldHere(DeviceLockKey(device));
        held && (held->Leaving() || held->Gone())) {
        lock = held->SharedLock();
        predecessor = std::move(held);
        lockFailuresLogged_.erase(device.path);
        return true;
    }
    lock = std::make_shared<BoardLock>(device, lockFolder_);
    switch (lock->TryAcquire()) {
        case LockResult::Taken:
            lockFailuresLogged_.erase(device.path);
            return true;
        case LockResult::Held:
            Log(HeldBoardText(BoardName(device, present), lock->Holder()));
            return false;
        case LockResult::Failed:
            // Not driven unguarded; said once, not at every search.
            if (lockFailuresLogged_.insert(device.path).second)
                Log(LockFailedText(BoardName(device, present), lock->Reason()));
            return false;
    }
    return false;
}

bool CHUSBUtils::TakeBoard(const HidDeviceInfo& device, bool same, std::shared_ptr<BoardLock> lock,
                           std::shared_ptr<BoardConnection> predecessor,
                           const std::vector<HidDeviceInfo>& devices) {
    int readError = 0;
    auto readHandle = backend_->Open(device.path, HidOpenMode::Read, &readError);
    // Nobody at the other end (a virtual board left behind by a killed program, or one not
    // listening yet) or gone since the listing: not a board that is present, so it cannot
    // hide one listed after it.
    if (!readHandle && (readError == ECONNREFUSED || readError == ENOENT)) {
        if (same) {
            // The board in use left only its file behind: it has gone, there is nobody to say
            // goodbye to.
            session_.MarkGone();
        }
        return false;
    }

    if (same && !lock && session_.HandlesWork()) {
        // The board in use, still there and working: another device came or went. Its handles,
        // its queue and the job being written go on untouched.
        readHandle.reset();
        Log("Device is ready to read.");
        Log("Device is ready to write.");
        UpdateKeepAlive();
        return true;
    }

    Log(readHandle ? "Device is ready to read." : "Open to read fail.");
    if (!readHandle && readError == EACCES)
        Log(kPermissionHint);
    int writeError = 0;
    auto writeHandle = backend_->Open(device.path, HidOpenMode::Write, &writeError);
    Log(writeHandle ? "Device is ready to write." : "Open to write fail.");
    if (!writeHandle && writeError == EACCES)
        Log(kPermissionHint);

    if (const auto current = session_.Connection(); same && current) {
        // The board in use went and came back at its path between two searches (or its handles
        // broke): what was meant for it before is dropped, and the board is asked again who it
        // is. It keeps its lock unless it is another board now.
        if (!lock)
            lock = current->SharedLock();
        session_.MarkGone();
        writer_.DropBoard(current);
    } else {
        LeaveBoardInUse(devices);
    }
    UseConnection(device, std::move(lock), std::move(predecessor), std::move(readHandle),
                  std::move(writeHandle));
    choice_.Taken();
    UpdateKeepAlive();
    return true;
}

void CHUSBUtils::UseConnection(const HidDeviceInfo& device, std::shared_ptr<BoardLock> lock,
                               std::shared_ptr<BoardConnection> predecessor,
                               std::unique_ptr<IHidHandle> read,
                               std::unique_ptr<IHidHandle> write) {
    const bool readable = read != nullptr;
    const bool writable = write != nullptr;
    auto connection = BoardConnection::Make(device.path, std::move(lock), std::move(write));
    if (predecessor)
        connection->Follow(predecessor);
    deviceInUse_ = device;
    // A new board, or the same one opened afresh: an earlier answer does not count for it.
    const std::uint64_t generation = session_.Begin(std::move(connection), readable, writable);
    reader_.Hand(std::move(read), generation, true);
}

void CHUSBUtils::LeaveBoardInUse(const std::vector<HidDeviceInfo>& devices) {
    const auto current = session_.Connection();
    if (!current)
        return;
    const bool stays = std::any_of(devices.begin(), devices.end(), [&](const HidDeviceInfo& d) {
        return d.path == current->Path();
    });
    if (!stays || current->Gone()) {
        session_.MarkGone();
        writer_.DropBoard(current);
        return;
    }
    // Left while it stays (another board chosen): in one step no answer of it counts any more and
    // nothing but the farewell is taken for it; its running job ends whole, what was queued for
    // it is dropped, and a board that had answered hears CMD_DISCONNECT last.
    bool answered = false;
    const auto old = session_.Leave(answered);
    std::optional<SendJob> farewell;
    if (answered) {
        farewell.emplace();
        farewell->steps.push_back(
            {FrameOutputReport(HexTextToBytes(BuildCommand(CMD_DISCONNECT, ""))), {}, {}});
        farewell->reportFailures = true;
    }
    writer_.LeaveBoard(old, std::move(farewell), false);
}

void CHUSBUtils::Leave(bool farewell) {
    bool answered = false;
    const auto old = session_.Leave(answered);
    std::optional<SendJob> job;
    if (farewell && answered) {
        job.emplace();
        job->steps.push_back(
            {FrameOutputReport(HexTextToBytes(BuildCommand(CMD_DISCONNECT, ""))), {}, {}});
        job->reportFailures = true;
    }
    // A board that never answered gets nothing more at all; one that did gets what is queued
    // and then the farewell.
    if (old)
        writer_.LeaveBoard(old, std::move(job), answered);
    keepAliveTimer_.stop();
}

void CHUSBUtils::EndSearchWithoutBoard(const std::vector<HidDeviceInfo>& devices,
                                       const std::string& inUse) {
    if (!inUse.empty())
        choice_.PassOverOthers(devices, inUse);
    // The board in use has gone (rather than been left for a chosen one that is not there):
    // the log says which, and what else is on the desk.
    std::optional<std::string> goneText;
    if (!inUse.empty() && deviceInUse_) {
        bool gone = std::none_of(devices.begin(), devices.end(),
                                 [&](const HidDeviceInfo& d) { return d.path == inUse; });
        if (const auto current = session_.Connection())
            gone = gone || current->Gone();
        if (gone) {
            std::vector<HidDeviceInfo> others;
            std::copy_if(
                devices.begin(), devices.end(), std::back_inserter(others),
                [&](const HidDeviceInfo& d) { return d.path != inUse && choice_.Matches(d); });
            goneText = BoardGoneText(*deviceInUse_, others);
        }
    }
    LeaveBoardInUse(devices);
    reader_.Hand(nullptr, session_.Close(), false);
    deviceInUse_.reset();
    UpdateKeepAlive();
    if (goneText)
        Log(*goneText);
    Log("No device found.");
}

std::optional<BoardHolder> CHUSBUtils::HolderOf(const HidDeviceInfo& device) const {
    if (lockFolder_.isEmpty())
        return std::nullopt;
    if (const auto current = session_.Connection();
        current && session_.Opened() && current->Path() == device.path)
        return std::nullopt;
    // A board a link of this process is leaving is free to be taken back (LockBoard).
    if (const auto held = BoardConnection::HeldHere(DeviceLockKey(device));
        held && (held->Leaving() || held->Gone()))
        return std::nullopt;
    return FindBoardHolder(device, lockFolder_);
}

bool CHUSBUtils::HeldByThisProgram(const HidDeviceInfo& device) const {
    return !lockFolder_.isEmpty() && BoardConnection::HeldHere(DeviceLockKey(device)) != nullptr;
}

bool CHUSBUtils::Reachable(const HidDeviceInfo& device) {
    if (present && deviceInUse_ && deviceInUse_->path == device.path)
        return true;
    int error = 0;
    const auto handle = backend_->Open(device.path, HidOpenMode::Read, &error);
    return handle != nullptr || (error != ECONNREFUSED && error != ENOENT);
}

void CHUSBUtils::NoteReportedArrangement(const HidDeviceInfo& device, int arrangementCode) {
    reportedArrangements_[DeviceLockKey(device)] = arrangementCode;
}

std::optional<int> CHUSBUtils::ReportedArrangement(const HidDeviceInfo& device) const {
    const auto found = reportedArrangements_.find(DeviceLockKey(device));
    if (found == reportedArrangements_.end())
        return std::nullopt;
    return found->second;
}

std::vector<HidDeviceInfo> CHUSBUtils::MatchingDevices() {
    std::vector<HidDeviceInfo> devices = backend_->Enumerate();
    std::erase_if(devices,
                  [this](const HidDeviceInfo& device) { return !choice_.Matches(device); });
    return devices;
}

// ---- Send path -----------------------------------------------------------------------------

bool CHUSBUtils::CanSend(bool reportFailures, bool requireBoard, bool refuseWhenBusy) {
    if (!threadsStarted)
        StartThreads();
    if (!opened) {
        if (reportFailures)
            Log("No device found or device have been closed.");
        UpdateKeepAlive();
        return false;
    }
    if (!session_.WriteHandleValid()) {
        if (reportFailures)
            Log("Write data is not allow.");
        return false;
    }
    if (requireBoard && !boardReady) {
        if (reportFailures)
            Log("I2C does not connected.");
        return false;
    }
    if (refuseWhenBusy && writer_.CommandPending()) {
        if (reportFailures)
            Log("Another data was sending now, please try again later.");
        return false;
    }
    return true;
}

std::uint64_t CHUSBUtils::QueueCommand(const std::string& text, bool reportFailures,
                                       bool requireBoard, bool waitIdle) {
    const std::vector<std::uint8_t> bytes = HexTextToBytes(text);
    const bool setting = !bytes.empty() && IsSettingCommand(bytes.front());
    if (!CanSend(reportFailures, requireBoard, !waitIdle && !setting))
        return 0;
    SendJob job;
    job.reportFailures = reportFailures;
    job.steps.push_back({FrameOutputReport(bytes), {}, {}});
    return Admit(std::move(job));
}

std::uint64_t CHUSBUtils::QueueSeries(SendJobKind kind, std::vector<SendStep> steps,
                                      bool reportFailures, bool requireBoard) {
    // Each report is checked as if it were sent on its own, so a refusal reads as before: once
    // per report. The checks cannot change in between (they are read on this thread), so either
    // every report goes or none does, and the board never sees part of a frame.
    bool refused = false;
    for (std::size_t i = 0; i < steps.size(); ++i)
        refused = !CanSend(reportFailures, requireBoard, false) || refused;
    if (refused || steps.empty())
        return 0;
    SendJob job;
    job.kind = kind;
    job.reportFailures = reportFailures;
    for (const SendStep& step : steps) {
        job.steps.push_back(
            {FrameOutputReport(HexTextToBytes(step.text)), step.pauseBefore, step.pauseAfter});
    }
    return Admit(std::move(job));
}

std::uint64_t CHUSBUtils::Admit(SendJob job) {
    const bool reportFailures = job.reportFailures;
    job.board = session_.Connection();
    if (const std::uint64_t id = writer_.Enqueue(std::move(job)); id != 0)
        return id;
    if (reportFailures)
        Log("Another data was sending now, please try again later.");
    return 0;
}

bool CHUSBUtils::WaitWhileBusy(std::chrono::milliseconds limit) {
    return writer_.WaitWhileBusy(limit);
}

void CHUSBUtils::OnWriteTimedOut(const std::shared_ptr<BoardConnection>& board) {
    // The handle counts as broken: the board is not ready until it answers the probe again, and
    // the next search opens it afresh.
    if (session_.WriteTimedOut(board))
        UpdateKeepAlive();
}

void CHUSBUtils::LogWriteFailure(int error) {
    Log(QStringLiteral(u"Send data fail\uFF0Cerror\uFF1A") + QString::number(error));
    if (error == EOPNOTSUPP || error == ENOSYS)
        Log("'WriteFile' is not support for this device.", false, true);
}

// ---- Keep-alive ----------------------------------------------------------------------------

void CHUSBUtils::UpdateKeepAlive() {
    if (!OnOwnerThread()) {
        relay_.Run([this] { UpdateKeepAlive(); }, true);
        return;
    }
    if (notifyWindow_.isNull())
        return;
    // The probe runs while the board in use is present and has not answered.
    if (present && !boardReady)
        keepAliveTimer_.start();
    else
        keepAliveTimer_.stop();
    emit WM_HUSB_STATUSCHANGE();
}

void CHUSBUtils::OnKeepAliveTick() {
    SendCommand(BuildCommand(CMD_CONNECT, ""), false, false, false);
}

// ---- Log -----------------------------------------------------------------------------------

QString CHUSBUtils::FormatLogLine(const QString& text, bool withTime, bool newLine) {
    QString line;
    if (withTime)
        line = QStringLiteral(" (") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
               QStringLiteral(") ");
    line += text;
    if (newLine)
        line += QStringLiteral("\r\n");
    return line;
}

void CHUSBUtils::Log(const QString& text, bool withTime, bool newLine) {
    const QString line = FormatLogLine(text, withTime, newLine);
    relay_.Run([this, line] { WriteLogEntry(line); }, false);
}

// The reader waits until its entry is in the pane, so a board that floods input reports is
// slowed to the pace of the pane instead of piling up entries.
void CHUSBUtils::LogAndWait(const QString& text) {
    const QString line = FormatLogLine(text, true, true);
    relay_.Run([this, line] { WriteLogEntry(line); }, true);
}

void CHUSBUtils::WriteLogEntry(const QString& line) {
    if (!logTarget_ || !logTarget_->Exists())
        return;
    if (logTarget_->LineCount() >= 256)
        logTarget_->Clear();
    logTarget_->Append(QStringLiteral("\r\n") + line);
    logTarget_->ScrollToEnd();
}

// ---- Threads -------------------------------------------------------------------------------

void CHUSBUtils::StartThreads() {
    if (stopped_ || started_.exchange(true))
        return;
    writer_.Start();
    reader_.Start();
}

void CHUSBUtils::Shutdown(std::chrono::milliseconds drainLimit) {
    if (closer_.joinable())
        closer_.join();
    if (drainLimit.count() > 0 && threadsStarted && !stopped_)
        writer_.WaitWhileBusy(drainLimit);
    if (stopped_.exchange(true))
        return;
    if (OnOwnerThread())
        Leave(false);
    StopThreadsAndClose();
    keepAliveTimer_.stop();
}

void CHUSBUtils::ShutdownInBackground(QObject* context, std::function<void()> done,
                                      std::chrono::milliseconds drainLimit) {
    // Let go: answers on their way count for nothing, nothing new is taken, and another link of
    // this program may take the board back at once.
    Leave(false);
    if (stopped_.exchange(true)) {
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
        return;
    }
    closedContext_ = context;
    closedCall_ = std::move(done);
    const bool drain = drainLimit.count() > 0 && threadsStarted;
    closer_ = std::thread([this, drain, drainLimit] {
        if (drain)
            writer_.WaitWhileBusy(drainLimit);
        StopThreadsAndClose();
        QMetaObject::invokeMethod(this, "ReportClosed", Qt::QueuedConnection);
    });
}

void CHUSBUtils::ReportClosed() {
    // Not called here directly: done may delete this link, which must not happen inside one of
    // its own events.
    if (closedContext_ != nullptr)
        QTimer::singleShot(0, closedContext_.data(), std::move(closedCall_));
    closedCall_ = nullptr;
}

void CHUSBUtils::StopThreadsAndClose() {
    // The reader may wait for the UI thread: released first.
    relay_.Stop();
    writer_.Stop();
    reader_.Stop();
    session_.Close();
}

void CHUSBUtils::LogIgnoredInput(std::size_t length) {
    if (traceEnabled) {
        LogAndWait(QStringLiteral("Ignored input [") + QString::number(length) +
                   QStringLiteral("]bytes: not one report of %1 bytes.").arg(REPORT_LENGTH));
    }
}

void CHUSBUtils::HandleInput(const Report& input, int length, std::uint64_t generation) {
    const std::span<const std::uint8_t> bytes(input.data(), static_cast<std::size_t>(length));
    if (traceEnabled) {
        LogAndWait(QStringLiteral("Read input [") + QString::number(length) +
                   QStringLiteral("]bytes:\r\n") + QString::fromStdString(DumpBytes(bytes)));
    }
    const auto arrangement = ParseConnectReply(bytes);
    if (!arrangement)
        return;
    // Only the first answer read from the current handle while probing counts: a reply that was
    // on its way from a board just left must not mark the new one ready with the old one's chip.
    if (!session_.Answered(generation))
        return;
    // Stopping the probe and telling the main window happen on the UI thread; the reader waits.
    relay_.Run(
        [this, code = *arrangement, generation] {
            // Left meanwhile (closed, another board taken): the answer is void, nothing follows.
            if (!session_.ReadyWith(generation))
                return;
            if (deviceInUse_)
                reportedArrangements_[DeviceLockKey(*deviceInUse_)] = code;
            UpdateKeepAlive();
            if (notifyWindow_.isNull())
                return;
            emit WM_HUSB_STATUSCHANGE();
            emit WM_HUSB_LEDARRANGECHANGE(code);
        },
        true);
}

}  // namespace qmx
