#include "chusb_utils.h"

#include <QCoreApplication>
#include <QThread>
#include <QTime>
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
        qAddPostRoutine([] { GetInstance()->Shutdown(); });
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

    const std::vector<HidDeviceInfo> devices = backend_->Enumerate();
    for (const std::string& notice : backend_->TakeNotices())
        Log(notice);
    for (const HidDeviceInfo& device : devices) {
        devicePath_ = device.path;
        if (device.vendorId != vendorId_ || device.productId != productId_ ||
            device.release != versionNumber_) {
            continue;
        }
        int readError = 0;
        auto readHandle = backend_->Open(device.path, HidOpenMode::Read, &readError);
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
            // A write pending on the old handle no longer holds the link.
            queuedWrite_.reset();
            watchedWrite_.reset();
            writeBusy = false;
            opened = true;
            present = true;
        }
        UpdateKeepAlive();
        changed_.notify_all();  // wake the reader: a device is open
        return;
    }

    present = false;
    UpdateKeepAlive();
    Log("No device found.");
}

// ---- Send path -----------------------------------------------------------------------------

bool CHUSBUtils::CanSend(bool reportFailures, bool requireBoard) {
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
    if (writeBusy) {
        if (reportFailures)
            Log("Another data was sending now, please try again later.");
        return false;
    }
    return true;
}

bool CHUSBUtils::SendCommand(const std::string& text, bool reportFailures, bool requireBoard,
                             bool waitIdle) {
    if (waitIdle)
        WaitIdleHandlingEvents();
    if (!CanSend(reportFailures, requireBoard))
        return false;

    const Report report = FrameOutputReport(HexTextToBytes(text));
    if (traceEnabled) {
        Log(QString::asprintf("Send data [%d] bytes:\r\n", static_cast<int>(REPORT_LENGTH)) +
            QString::fromStdString(DumpBytes(report)));
    }
    writeBusy = true;
    // The pause before every write belongs to the sender's pacing: it runs here, in sequence with
    // the pauses the sender makes between commands.
    std::this_thread::sleep_for(std::chrono::milliseconds(preWritePauseMs_));
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = ++nextWriteId_;
        queuedWrite_ = WriteJob{report, reportFailures, id};
        const auto limit = std::chrono::milliseconds(writeTimeLimitMs_);
        watchedWrite_ = WatchedWrite{id, std::chrono::steady_clock::now() + limit, reportFailures};
    }
    changed_.notify_all();
    if (traceEnabled)
        Log("Command have been sent.");
    return true;
}

// Waits for the pending write while still handling UI events, in short bounded slices: the write
// ends within the write time limit, so the loop ends too.
void CHUSBUtils::WaitIdleHandlingEvents() {
    constexpr auto kSlice = std::chrono::milliseconds(10);
    while (writeBusy) {
        if (OnOwnerThread() && QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        WaitWhileBusy(kSlice);
    }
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
    writeBusy = false;
    changed_.notify_all();
    if (error == 0)
        return;
    ++writeFailures;
    if (report) {
        lock.unlock();
        LogWriteFailure(error);
        lock.lock();
    }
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

void CHUSBUtils::Shutdown() {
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
    std::lock_guard lock(mutex_);
    nextReadHandle_.reset();
    nextWriteHandle_.reset();
    uiTasks_.clear();
}

// Writes one queued report at a time on the handle handed over by the last Open. This thread
// alone uses and closes its handle.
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
        if (!queuedWrite_) {
            changed_.wait(lock);
            continue;
        }
        const WriteJob job = *queuedWrite_;
        queuedWrite_.reset();
        const auto limit = std::chrono::milliseconds(writeTimeLimitMs_);
        lock.unlock();
        int error = ENODEV;
        if (handle) {
            error = 0;
            if (handle->Write(job.report, limit) < 0)
                error = handle->LastError() > 0 ? handle->LastError() : EIO;
        }
        lock.lock();
        FinishWrite(lock, job.id, error);
    }
    lock.unlock();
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
