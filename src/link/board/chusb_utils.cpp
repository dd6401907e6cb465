#include "chusb_utils.h"

#include <QCoreApplication>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <cerrno>

namespace qmx {

namespace {

const Report kEmptyReport{};

}  // namespace

struct CHUSBUtils::UiTask {
    std::function<void()> run;
    bool done = false;
};

CHUSBUtils::CHUSBUtils(LinkOptions options, QObject* parent)
    : QObject(parent),
      backend_(options.backend ? std::move(options.backend) : MakeSystemBackend()),
      preWritePauseMs_(options.preWritePause.count()),
      writeTimeLimitMs_(options.writeTimeLimit.count()),
      readPollInterval_(options.readPollInterval) {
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
    // Lives until the process ends; its threads stop with the application object.
    static CHUSBUtils* instance = [] {
        auto* link = new CHUSBUtils();
        // What is still queued (the disconnect sent at close) reaches the board before the end.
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
    opened = false;
    writeHandleValid_ = false;
    {
        // Earlier handles are closed by the threads that use them once they see the change.
        std::lock_guard lock(mutex_);
        nextReadHandle_.reset();
        nextWriteHandle_.reset();
        ++handleGeneration_;
    }
    changed_.notify_all();

    // The board in use before this search; none after a search that found nothing.
    const std::string inUse = present && deviceInUse_ ? deviceInUse_->path : std::string();
    const std::vector<HidDeviceInfo> devices = backend_->Enumerate();
    for (const std::string& notice : backend_->TakeNotices())
        Log(notice);
    // A passed-over board that has gone is new again when it comes back.
    std::erase_if(passedOver_, [&](const std::string& path) {
        return std::none_of(devices.begin(), devices.end(),
                            [&](const HidDeviceInfo& device) { return device.path == path; });
    });
    for (const HidDeviceInfo& device : devices) {
        devicePath_ = device.path;
        if (!Matches(device) || !MayTake(device, inUse))
            continue;
        std::unique_ptr<BoardLock> lock;
        if (!lockFolder_.isEmpty() && !(heldLock_ && device.path == inUse)) {
            lock = std::make_unique<BoardLock>(device, lockFolder_);
            if (const LockResult result = lock->TryAcquire(); result != LockResult::Taken) {
                Log(result == LockResult::Held
                        ? HeldBoardText(BoardLabel(device), lock->Holder())
                        : LockFailedText(BoardLabel(device), lock->Reason()));
                continue;
            }
        }
        int readError = 0;
        auto readHandle = backend_->Open(device.path, HidOpenMode::Read, &readError);
        // Nobody at the other end (a virtual board left behind by a killed program, or one not
        // listening yet) or gone since the listing: not a board that is present, so it cannot
        // hide one listed after it.
        if (!readHandle && (readError == ECONNREFUSED || readError == ENOENT))
            continue;
        if (lock)
            heldLock_ = std::move(lock);
        Log(readHandle ? "Device is ready to read." : "Open to read fail.");
        if (!readHandle && readError == EACCES)
            Log(kPermissionHint);
        int writeError = 0;
        auto writeHandle = backend_->Open(device.path, HidOpenMode::Write, &writeError);
        Log(writeHandle ? "Device is ready to write." : "Open to write fail.");
        if (!writeHandle && writeError == EACCES)
            Log(kPermissionHint);

        {
            std::lock_guard lock(mutex_);
            writeHandleValid_ = writeHandle != nullptr;
            nextReadHandle_ = std::move(readHandle);
            nextWriteHandle_ = std::move(writeHandle);
            ++handleGeneration_;
            // Reports queued for the old handle, and a write pending on it, no longer hold the
            // link; the writer abandons the rest of a job it has started.
            sendQueue_.clear();
            jobRunning_ = false;
            watchedWrite_.reset();
            // Another board has not answered this link yet: it gets the whole connect sequence.
            if (device.path != inUse)
                boardReady = false;
            deviceInUse_ = device;
            passedOver_.clear();
            opened = true;
            present = true;
        }
        {
            std::unique_lock lock(mutex_);
            UpdateBusy(lock);
        }
        UpdateKeepAlive();
        changed_.notify_all();  // wake the reader: a device is open
        return;
    }

    if (!inUse.empty()) {
        // The board in use has gone: the others present now are not taken in its place. Its own
        // path is not among them: a board that comes back there (the file of a killed virtual
        // board replaced by a new one) is the board in use returning.
        for (const HidDeviceInfo& device : devices) {
            if (Matches(device) && device.path != inUse)
                passedOver_.insert(device.path);
        }
    }
    deviceInUse_.reset();
    heldLock_.reset();
    present = false;
    UpdateKeepAlive();
    Log("No device found.");
}

bool CHUSBUtils::Matches(const HidDeviceInfo& device) const {
    return device.vendorId == vendorId_ && device.productId == productId_ &&
           device.release == versionNumber_;
}

bool CHUSBUtils::MayTake(const HidDeviceInfo& device, const std::string& inUse) const {
    if (!boardChoice_.empty())
        return IsChosenDevice(device, boardChoice_);
    if (!inUse.empty())
        return device.path == inUse;
    return !passedOver_.contains(device.path);
}

std::optional<BoardHolder> CHUSBUtils::HolderOf(const HidDeviceInfo& device) const {
    if (lockFolder_.isEmpty() ||
        (heldLock_ && present && deviceInUse_ && deviceInUse_->path == device.path)) {
        return std::nullopt;
    }
    return FindBoardHolder(device, lockFolder_);
}

std::vector<HidDeviceInfo> CHUSBUtils::MatchingDevices() {
    std::vector<HidDeviceInfo> devices = backend_->Enumerate();
    std::erase_if(devices, [this](const HidDeviceInfo& device) { return !Matches(device); });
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
    if (refuseWhenBusy && CommandPending()) {
        if (reportFailures)
            Log("Another data was sending now, please try again later.");
        return false;
    }
    return true;
}

bool CHUSBUtils::SendCommand(const std::string& text, bool reportFailures, bool requireBoard,
                             bool waitIdle) {
    if (!CanSend(reportFailures, requireBoard, !waitIdle))
        return false;
    SendJob job;
    job.reportFailures = reportFailures;
    job.steps.push_back({FrameOutputReport(HexTextToBytes(text)), {}, {}});
    if (!Enqueue(std::move(job))) {
        if (reportFailures)
            Log("Another data was sending now, please try again later.");
        return false;
    }
    return true;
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
    for (const SendStep& step : steps)
        job.steps.push_back(
            {FrameOutputReport(HexTextToBytes(step.text)), step.pauseBefore, step.pauseAfter});
    if (!Enqueue(std::move(job))) {
        if (reportFailures)
            Log("Another data was sending now, please try again later.");
        return false;
    }
    return true;
}

bool CHUSBUtils::Enqueue(SendJob job) {
    std::unique_lock lock(mutex_);
    if (job.kind != SendJobKind::Command) {
        // The newest upload wins over an older one of its kind that has not started; the new one
        // goes to the end, so it stays behind every command queued before it.
        std::erase_if(sendQueue_, [&](const SendJob& queued) { return queued.kind == job.kind; });
    }
    // Uploads are at most one queued per kind, so only commands can fill the queue.
    const auto commands = std::count_if(sendQueue_.begin(), sendQueue_.end(), [](const auto& q) {
        return q.kind == SendJobKind::Command;
    });
    if (job.kind == SendJobKind::Command && static_cast<std::size_t>(commands) >= kSendQueueLimit)
        return false;
    sendQueue_.push_back(std::move(job));
    UpdateBusy(lock);
    changed_.notify_all();
    return true;
}

bool CHUSBUtils::CommandPending() {
    std::lock_guard lock(mutex_);
    const bool queued = std::any_of(sendQueue_.begin(), sendQueue_.end(), [](const SendJob& job) {
        return job.kind == SendJobKind::Command;
    });
    return queued || (watchedWrite_ && watchedWrite_->command) ||
           (jobRunning_ && runningKind_ == SendJobKind::Command);
}

void CHUSBUtils::UpdateBusy(std::unique_lock<std::mutex>& lock) {
    const bool busy = !sendQueue_.empty() || jobRunning_ || watchedWrite_.has_value();
    if (writeBusy.exchange(busy) == busy || busy)
        return;
    changed_.notify_all();
    // Told on the UI thread, after the state is visible; posting never waits.
    lock.unlock();
    RunOnOwnerThread(
        [this] {
            if (!writeBusy)
                emit SendIdle();
        },
        false);
    lock.lock();
}

bool CHUSBUtils::WaitWhileBusy(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return !writeBusy || stopping_; });
    return !writeBusy;
}

void CHUSBUtils::FinishWrite(std::unique_lock<std::mutex>& lock, std::uint64_t id, int error) {
    if (!watchedWrite_ || watchedWrite_->id != id)
        return;  // already ended (timed out, or replaced by a new Open)
    const bool report = watchedWrite_->reportFailures;
    watchedWrite_.reset();
    if (error != 0) {
        ++writeFailures;
        if (abandonOnFailure_) {
            sendQueue_.clear();
            jobRunning_ = false;
            jobAbandoned_ = true;
        }
    }
    // The outcome is logged before the link reads as idle, so whoever waits for the end of the
    // queue finds its line posted.
    lock.unlock();
    if (error == 0 && traceEnabled)
        Log("Command have been sent.");
    else if (error != 0 && report)
        LogWriteFailure(error);
    lock.lock();
    UpdateBusy(lock);
    changed_.notify_all();
}

void CHUSBUtils::LogWriteFailure(int error) {
    Log(QStringLiteral(u"Send data fail\uFF0Cerror\uFF1A") + QString::number(error));
    if (error == EOPNOTSUPP || error == ENOSYS)
        Log("'WriteFile' is not support for this device.", false, true);
}

// ---- Keep-alive ----------------------------------------------------------------------------

void CHUSBUtils::UpdateKeepAlive() {
    if (!OnOwnerThread()) {
        RunOnOwnerThread([this] { UpdateKeepAlive(); }, true);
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
    if (OnOwnerThread())
        WriteLogEntry(line);
    else
        RunOnOwnerThread([this, line] { WriteLogEntry(line); }, false);
}

// The reader waits until its entry is in the pane, so a board that floods input reports is
// slowed to the pace of the pane instead of piling up entries.
void CHUSBUtils::LogAndWait(const QString& text) {
    const QString line = FormatLogLine(text, true, true);
    RunOnOwnerThread([this, line] { WriteLogEntry(line); }, true);
}

void CHUSBUtils::WriteLogEntry(const QString& line) {
    if (!logTarget_ || !logTarget_->Exists())
        return;
    if (logTarget_->LineCount() >= 256)
        logTarget_->Clear();
    logTarget_->Append(QStringLiteral("\r\n") + line);
    logTarget_->ScrollToEnd();
}

// ---- Crossing to the UI thread -------------------------------------------------------------

bool CHUSBUtils::OnOwnerThread() const {
    return QThread::currentThread() == thread();
}

void CHUSBUtils::RunOnOwnerThread(std::function<void()> task, bool wait) {
    auto entry = std::make_shared<UiTask>();
    entry->run = std::move(task);
    std::unique_lock lock(mutex_);
    if (stopping_)
        return;
    const bool first = uiTasks_.empty();
    uiTasks_.push_back(entry);
    if (first) {
        // One posted call drains every task queued until it runs.
        QMetaObject::invokeMethod(this, "DrainUiTasks", Qt::QueuedConnection);
    }
    if (wait)
        changed_.wait(lock, [&] { return entry->done || stopping_; });
}

void CHUSBUtils::DrainUiTasks() {
    std::unique_lock lock(mutex_);
    while (!uiTasks_.empty()) {
        auto task = std::move(uiTasks_.front());
        uiTasks_.pop_front();
        lock.unlock();
        task->run();
        lock.lock();
        task->done = true;
        changed_.notify_all();
    }
}

// ---- Threads -------------------------------------------------------------------------------

void CHUSBUtils::StartThreads() {
    if (threadsStarted.exchange(true))
        return;
    writer_ = std::thread([this] { WriterLoop(); });
    watch_ = std::thread([this] { WatchLoop(); });
    reader_ = std::thread([this] { ReaderLoop(); });
}

void CHUSBUtils::Shutdown(std::chrono::milliseconds drainLimit) {
    if (drainLimit.count() > 0 && threadsStarted)
        WaitWhileBusy(drainLimit);
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread* t : {&writer_, &watch_, &reader_}) {
        if (t->joinable())
            t->join();
    }
    keepAliveTimer_.stop();
    keepAliveActive = false;
    heldLock_.reset();
    std::lock_guard lock(mutex_);
    nextReadHandle_.reset();
    nextWriteHandle_.reset();
    uiTasks_.clear();
}

// Takes one job at a time from the send queue and writes its reports in order on the handle
// handed over by the last Open, with the job's pauses and the pre-write pause before each write.
// This thread alone uses and closes its handle. An Open in the middle of a job abandons the rest of
// it: those reports were meant for the device that was replaced.
void CHUSBUtils::WriterLoop() {
    std::unique_ptr<IHidHandle> handle;
    std::uint64_t generation = 0;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (generation != handleGeneration_) {
            generation = handleGeneration_;
            auto old = std::exchange(handle, std::move(nextWriteHandle_));
            lock.unlock();
            old.reset();
            lock.lock();
            continue;
        }
        if (sendQueue_.empty()) {
            changed_.wait(lock);
            continue;
        }
        SendJob job = std::move(sendQueue_.front());
        sendQueue_.pop_front();
        jobRunning_ = true;
        runningKind_ = job.kind;
        jobAbandoned_ = false;
        for (std::size_t i = 0; i < job.steps.size(); ++i) {
            const QueuedStep& step = job.steps[i];
            const auto pause = step.pauseBefore + std::chrono::milliseconds(preWritePauseMs_);
            if (!PauseWriter(lock, pause) || generation != handleGeneration_)
                break;
            // The job holds the link until its last report has been written.
            jobRunning_ = i + 1 < job.steps.size();
            WriteStep(lock, handle.get(), step.report, job.reportFailures,
                      job.kind == SendJobKind::Command);
            if (jobAbandoned_ || !PauseWriter(lock, step.pauseAfter))
                break;
        }
        if (jobRunning_ && generation == handleGeneration_) {
            jobRunning_ = false;
            UpdateBusy(lock);
        }
    }
    lock.unlock();
}

bool CHUSBUtils::PauseWriter(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds d) {
    if (d.count() > 0)
        changed_.wait_for(lock, d, [this] { return stopping_; });
    return !stopping_;
}

void CHUSBUtils::WriteStep(std::unique_lock<std::mutex>& lock, IHidHandle* handle,
                           const Report& report, bool reportFailures, bool command) {
    const std::uint64_t id = ++nextWriteId_;
    const auto limit = std::chrono::milliseconds(writeTimeLimitMs_);
    watchedWrite_ =
        WatchedWrite{id, std::chrono::steady_clock::now() + limit, reportFailures, command};
    UpdateBusy(lock);
    changed_.notify_all();  // wake the watch
    lock.unlock();
    if (traceEnabled) {
        Log(QString::asprintf("Send data [%d] bytes:\r\n", static_cast<int>(REPORT_LENGTH)) +
            QString::fromStdString(DumpBytes(report)));
    }
    int error = ENODEV;
    if (handle != nullptr) {
        error = 0;
        if (handle->Write(report, limit) < 0)
            error = handle->LastError() > 0 ? handle->LastError() : EIO;
    }
    lock.lock();
    FinishWrite(lock, id, error);
}

// Fails the pending write once its time limit has passed, so a board that stopped taking reports
// never keeps writeBusy set.
void CHUSBUtils::WatchLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!watchedWrite_) {
            changed_.wait(lock);
            continue;
        }
        const WatchedWrite watched = *watchedWrite_;
        if (std::chrono::steady_clock::now() >= watched.deadline) {
            FinishWrite(lock, watched.id, ETIMEDOUT);
            continue;
        }
        changed_.wait_until(lock, watched.deadline);
    }
}

// Reads input reports from the handle handed over by the last Open. A read that fails (the device
// has gone) ends reading until a later Open; reads wake up every readPollInterval_ to notice one.
void CHUSBUtils::ReaderLoop() {
    std::unique_ptr<IHidHandle> handle;
    std::uint64_t generation = 0;
    Report input{};
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (generation != handleGeneration_) {
            generation = handleGeneration_;
            auto old = std::exchange(handle, std::move(nextReadHandle_));
            const bool invalid = opened && !handle;
            lock.unlock();
            old.reset();
            if (invalid)
                LogAndWait(QStringLiteral("Invaild read Handle."));
            lock.lock();
            continue;
        }
        if (!handle || !opened) {
            changed_.wait(lock);
            continue;
        }
        lock.unlock();
        input = kEmptyReport;
        const int n = handle->Read(input, readPollInterval_);
        if (n < 0)
            handle.reset();  // gone: nothing more to read until a later Open
        else if (n > 0 && opened)
            HandleInput(input, n);
        else if (const std::size_t ignored = handle->TakeIgnoredSize(); ignored > 0)
            LogIgnoredInput(ignored);
        lock.lock();
    }
}

void CHUSBUtils::LogIgnoredInput(std::size_t length) {
    if (traceEnabled) {
        LogAndWait(QStringLiteral("Ignored input [") + QString::number(length) +
                   QStringLiteral("]bytes: not one report of %1 bytes.").arg(REPORT_LENGTH));
    }
}

void CHUSBUtils::HandleInput(const Report& input, int length) {
    const std::span<const std::uint8_t> bytes(input.data(), static_cast<std::size_t>(length));
    if (traceEnabled) {
        LogAndWait(QStringLiteral("Read input [") + QString::number(length) +
                   QStringLiteral("]bytes:\r\n") + QString::fromStdString(DumpBytes(bytes)));
    }
    const auto arrangement = ParseConnectReply(bytes);
    if (!arrangement || boardReady.exchange(true))
        return;
    // Stopping the probe and telling the main window happen on the UI thread; the reader waits.
    RunOnOwnerThread(
        [this, code = *arrangement] {
            UpdateKeepAlive();
            if (notifyWindow_.isNull())
                return;
            emit WM_HUSB_STATUSCHANGE();
            emit WM_HUSB_LEDARRANGECHANGE(code);
        },
        true);
}

}  // namespace qmx
