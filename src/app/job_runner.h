// Long work off the user-interface thread: a job runs on a worker thread of its own while the
// window stays responsive; when it has run longer than about half a second a window-modal
// progress dialog appears with a Cancel button. When the worker ends, the job's `done` step runs
// on the user-interface thread, where the result is applied (frames stored, step pushed, message
// shown). One job at a time.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "job_progress.h"

class QProgressBar;
class QThread;
class QTimer;
class QWidget;

namespace qmx {

class JobRunner : public QObject {
    Q_OBJECT

public:
    // Runs on the worker thread; reports through the progress and looks at its cancel flag.
    using Work = std::function<void(JobProgress&)>;
    // Runs on the user-interface thread once the work has ended; cancelled: the user asked the
    // work to stop (the work tells through its own result whether it did).
    using Done = std::function<void(bool cancelled)>;

    static constexpr std::chrono::milliseconds kShowAfter{500};

    // window: the window the progress dialog belongs to and blocks once it appears.
    explicit JobRunner(QWidget* window, std::chrono::milliseconds showAfter = kShowAfter);
    // A job still running is cancelled and its worker waited for; its done step does not run.
    ~JobRunner() override;

    // Starts the work unless a job is running (then nothing happens and false is returned).
    // label: the progress dialog's text.
    bool Start(const QString& label, Work work, Done done);
    bool Busy() const { return thread_ != nullptr; }
    // Asks the running job to stop, as its Cancel button does.
    void Cancel();
    // The progress dialog of the running job (hidden until it has run showAfter), or nullptr.
    QProgressDialog* Dialog() const { return dialog_; }

signals:
    // A job has ended and its done step has run.
    void Finished();

private:
    void ShowProgress();
    void OnWorkerEnded();

    QWidget* window_;
    std::chrono::milliseconds showAfter_;
    QThread* thread_ = nullptr;
    std::shared_ptr<JobProgress> progress_;
    Done done_;
    QPointer<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;
    QTimer* poll_ = nullptr;
};

}  // namespace qmx
