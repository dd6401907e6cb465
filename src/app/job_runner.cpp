#include "job_runner.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace qmx {

namespace {

// How often the dialog's bar follows the worker's figures.
constexpr std::chrono::milliseconds kPollPeriod{100};
constexpr int kBarSteps = 1000;

}  // namespace

JobRunner::JobRunner(QWidget* window, std::chrono::milliseconds showAfter)
    : QObject(window), window_(window), showAfter_(showAfter) {
    poll_ = new QTimer(this);
    poll_->setInterval(kPollPeriod);
    connect(poll_, &QTimer::timeout, this, &JobRunner::ShowProgress);
}

JobRunner::~JobRunner() {
    if (thread_ == nullptr)
        return;
    progress_->Cancel();
    thread_->wait();
    delete thread_;
    delete dialog_;
}

bool JobRunner::Start(const QString& label, Work work, Done done) {
    if (Busy())
        return false;
    progress_ = std::make_shared<JobProgress>();
    done_ = std::move(done);

    // The dialog shows itself once showAfter has passed (its minimum duration), counted from the
    // setValue below. Its setValue is not called again: on a modal progress dialog that would
    // dispatch events from inside the call; the bar is set directly instead.
    dialog_ = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, window_);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    bar_ = new QProgressBar(dialog_);
    bar_->setRange(0, 0);
    dialog_->setBar(bar_);
    dialog_->setMinimumDuration(static_cast<int>(showAfter_.count()));
    dialog_->setValue(0);
    const std::shared_ptr<JobProgress> progress = progress_;
    connect(dialog_, &QProgressDialog::canceled, this, [progress] { progress->Cancel(); });

    thread_ = QThread::create([work = std::move(work), progress] { work(*progress); });
    // Emitted on the worker thread: the slot runs queued on this one.
    connect(thread_, &QThread::finished, this, &JobRunner::OnWorkerEnded);
    thread_->start();
    poll_->start();
    return true;
}

void JobRunner::Cancel() {
    if (progress_ != nullptr)
        progress_->Cancel();
}

void JobRunner::ShowProgress() {
    if (progress_ == nullptr || bar_ == nullptr)
        return;
    const std::int64_t total = progress_->Total();
    if (total <= 0)
        return;  // unknown: the bar keeps its busy look
    const std::int64_t done = std::clamp<std::int64_t>(progress_->Done(), 0, total);
    bar_->setRange(0, kBarSteps);
    bar_->setValue(static_cast<int>(done * kBarSteps / total));
}

void JobRunner::OnWorkerEnded() {
    poll_->stop();
    // The worker has returned; its thread object goes once the thread has wound down.
    thread_->deleteLater();
    thread_ = nullptr;
    delete dialog_;
    bar_ = nullptr;
    const bool cancelled = progress_->Cancelled();
    progress_.reset();
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(cancelled);
    emit Finished();
}

}  // namespace qmx
