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
      relay_(this),
      writer_(writeBusy, writeFailures,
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
                  // Told on the UI thread, after the state is visible; posting never waits.
                  .idle =
                      [this] {
                          relay_.Post([this] {
                              if (!writeBusy)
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
              .failed = [this](std::uint64_t generation) { MarkReadFailed(generation); },
          }) {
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

void CHUSBUtils::SetBackend(std::shared_ptr<IHidBackend> backend) {
    backend_ = backend ? std::move(backend) : MakeSystemBackend();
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
    {
        std::lock_guard lock(mutex_);
        if (present && current_)
            inUse = current_->Path();
    }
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
        std::unique_ptr<BoardLock> lock;
        if (!(same && HoldsLockOf(device)) && !LockBoard(device, devices, lock))
            continue;
        if (TakeBoard(device, same, std::move(lock), devices))
            return;
    }
    EndSearchWithoutBoard(devices, inUse);
}

bool CHUSBUtils::HoldsLockOf(const HidDeviceInfo& device) const {
    if (lockFolder_.isEmpty())
        return true;
    std::lock_guard guard(mutex_);
    // A board replaced at the same path (a new socket file, a new device node) is another board.
    return current_ && current_->LockKey() == DeviceLockKey(device);
}

bool CHUSBUtils::LockBoard(const HidDeviceInfo& device, const std::vector<HidDeviceInfo>& present,
                           std::unique_ptr<BoardLock>& lock) {
    if (lockFolder_.isEmpty())
        return true;
    lock = std::make_unique<BoardLock>(device, lockFolder_);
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

bool CHUSBUtils::TakeBoard(const HidDeviceInfo& device, bool same, std::unique_ptr<BoardLock> lock,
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
            std::lock_guard guard(mutex_);
            if (current_)
                current_->MarkGone();
        }
        return false;
    }

    bool keep = false;
    if (same) {
        std::lock_guard guard(mutex_);
        keep = !lock && current_ && !readFailed_ && writeHandleValid_ && !current_->Gone();
    }
    if (keep) {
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

    if (same && current_) {
        // The board in use went and came back at its path between two searches: what was meant
        // for it before is dropped, and the board is asked again who it is. It keeps its lock
        // unless it is another board now.
        if (!lock)
            lock = current_->ReleaseLock();
        writer_.DropBoard(current_);
    } else {
        LeaveBoardInUse(devices);
    }
    UseConnection(std::make_shared<BoardConnection>(device.path, std::move(lock)),
                  std::move(readHandle), std::move(writeHandle));
    deviceInUse_ = device;
    choice_.Taken();
    UpdateKeepAlive();
    return true;
}

void CHUSBUtils::UseConnection(std::shared_ptr<BoardConnection> connection,
                               std::unique_ptr<IHidHandle> read,
                               std::unique_ptr<IHidHandle> write) {
    const bool readable = read != nullptr;
    writeHandleValid_ = write != nullptr;
    if (connection)
        connection->OfferWriteHandle(std::move(write));
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(mutex_);
        current_ = std::move(connection);
        generation = ++generation_;
        readFailed_ = current_ && !readable;
        // A new board, or none: the answer of an earlier board does not count for it.
        boardReady = false;
        opened = current_ != nullptr;
        present = current_ != nullptr;
    }
    reader_.Hand(std::move(read), generation, opened);
}

void CHUSBUtils::LeaveBoardInUse(const std::vector<HidDeviceInfo>& devices) {
    std::shared_ptr<BoardConnection> old;
    {
        std::lock_guard guard(mutex_);
        old = current_;
    }
    if (!old)
        return;
    const bool stays = std::any_of(devices.begin(), devices.end(),
                                   [&](const HidDeviceInfo& d) { return d.path == old->Path(); });
    if (!stays || old->Gone()) {
        writer_.DropBoard(old);
        return;
    }
    // Left while it stays (another board chosen): its running job ends whole, what was queued
    // for it is dropped, and a board that had answered hears CMD_DISCONNECT last.
    std::optional<SendJob> farewell;
    if (boardReady) {
        farewell.emplace();
        farewell->steps.push_back(
            {FrameOutputReport(HexTextToBytes(BuildCommand(CMD_DISCONNECT, ""))), {}, {}});
        farewell->reportFailures = true;
    }
    writer_.LeaveBoard(old, std::move(farewell));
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
        {
            std::lock_guard guard(mutex_);
            gone = gone || (current_ && current_->Gone());
        }
        if (gone) {
            std::vector<HidDeviceInfo> others;
            std::copy_if(
                devices.begin(), devices.end(), std::back_inserter(others),
                [&](const HidDeviceInfo& d) { return d.path != inUse && choice_.Matches(d); });
            goneText = BoardGoneText(*deviceInUse_, others);
        }
    }
    LeaveBoardInUse(devices);
    UseConnection(nullptr, nullptr, nullptr);
    deviceInUse_.reset();
    UpdateKeepAlive();
    if (goneText)
        Log(*goneText);
    Log("No device found.");
}

std::optional<BoardHolder> CHUSBUtils::HolderOf(const HidDeviceInfo& device) const {
    if (lockFolder_.isEmpty())
        return std::nullopt;
    {
        std::lock_guard guard(mutex_);
        if (present && current_ && current_->Path() == device.path)
            return std::nullopt;
    }
    return FindBoardHolder(device, lockFolder_);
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
    if (!writeHandleValid_) {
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

bool CHUSBUtils::SendCommand(const std::string& text, bool reportFailures, bool requireBoard,
                             bool waitIdle) {
    const std::vector<std::uint8_t> bytes = HexTextToBytes(text);
    const bool setting = !bytes.empty() && IsSettingCommand(bytes.front());
    if (!CanSend(reportFailures, requireBoard, !waitIdle && !setting))
        return false;
    SendJob job;
    job.reportFailures = reportFailures;
    job.steps.push_back({FrameOutputReport(bytes), {}, {}});
    return Admit(std::move(job));
}

bool CHUSBUtils::SendSeries(SendJobKind kind, std::vector<SendStep> steps, bool reportFailures,
                            bool requireBoard) {
    // Each report is checked as if it were sent on its own, so a refusal reads as before: once
    // per report. The checks cannot change in between (they are read on this thread), so either
    // every report goes or none does, and the board never sees part of a frame.
    bool refused = false;
    for (std::size_t i = 0; i < steps.size(); ++i)
        refused = !CanSend(reportFailures, requireBoard, false) || refused;
    if (refused || steps.empty())
        return false;
    SendJob job;
    job.kind = kind;
    job.reportFailures = reportFailures;
    for (const SendStep& step : steps) {
        job.steps.push_back(
            {FrameOutputReport(HexTextToBytes(step.text)), step.pauseBefore, step.pauseAfter});
    }
    return Admit(std::move(job));
}

bool CHUSBUtils::Admit(SendJob job) {
    const bool reportFailures = job.reportFailures;
    {
        std::lock_guard guard(mutex_);
        job.board = current_;
    }
    if (writer_.Enqueue(std::move(job)) != SendQueue::Admission::Refused)
        return true;
    if (reportFailures)
        Log("Another data was sending now, please try again later.");
    return false;
}

bool CHUSBUtils::WaitWhileBusy(std::chrono::milliseconds limit) {
    return writer_.WaitWhileBusy(limit);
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
    if (present) {
        if (!boardReady) {
            keepAliveTimer_.start();
            keepAliveActive = true;
        } else if (keepAliveActive) {
            keepAliveActive = false;
            keepAliveTimer_.stop();
        }
    } else {
        boardReady = false;
        if (keepAliveActive) {
            keepAliveActive = false;
            keepAliveTimer_.stop();
        }
    }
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
    if (stopped_ || threadsStarted.exchange(true))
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
    StopThreadsAndClose();
    keepAliveTimer_.stop();
    keepAliveActive = false;
}

void CHUSBUtils::ShutdownInBackground(QObject* context, std::function<void()> done,
                                      std::chrono::milliseconds drainLimit) {
    keepAliveTimer_.stop();
    keepAliveActive = false;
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
    std::lock_guard guard(mutex_);
    current_.reset();
}

void CHUSBUtils::LogIgnoredInput(std::size_t length) {
    if (traceEnabled) {
        LogAndWait(QStringLiteral("Ignored input [") + QString::number(length) +
                   QStringLiteral("]bytes: not one report of %1 bytes.").arg(REPORT_LENGTH));
    }
}

void CHUSBUtils::MarkReadFailed(std::uint64_t generation) {
    std::lock_guard guard(mutex_);
    if (generation == generation_)
        readFailed_ = true;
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
    {
        // Only the first answer read from the current handle counts: a reply that was on its way
        // from a board just left must not mark the new one ready with the old one's chip.
        std::lock_guard guard(mutex_);
        if (generation != generation_ || boardReady)
            return;
        boardReady = true;
    }
    // Stopping the probe and telling the main window happen on the UI thread; the reader waits.
    relay_.Run(
        [this, code = *arrangement, generation] {
            {
                std::lock_guard guard(mutex_);
                if (generation != generation_)
                    return;  // another board was taken meanwhile; it has its own status
            }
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
