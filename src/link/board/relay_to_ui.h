// Carries work from the link's threads to the thread that owns the link (the UI thread), where
// the log pane is written and the link's signals are emitted. A thread may wait until its task
// has run; stopping the relay releases every waiter and drops what has not run.
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qmx {

// A QObject of the owner's thread, so that its drain is posted by name: the call then carries no
// object made on another thread (which thread checkers could not follow through Qt's queue).
class UiRelay : public QObject {
    Q_OBJECT

public:
    // owner: the object whose thread runs the tasks; it must outlive the relay's use.
    explicit UiRelay(QObject* owner) : owner_(owner) {}

    bool OnOwnerThread() const;
    // Runs task on the owner's thread; with wait, blocks until it has run or the relay stops.
    // On the owner's thread itself a task runs at once.
    void Run(std::function<void()> task, bool wait);
    // Queues task for the owner's thread's event loop even when called there, so that it never
    // runs inside the caller.
    void Post(std::function<void()> task);
    // Releases every waiter; tasks not yet run are dropped and later ones refused.
    void Stop();

private:
    struct Task {
        std::function<void()> run;
        bool done = false;
    };
    Q_INVOKABLE void Drain();
    // Queues entry; with wait, blocks until it has run. lock holds mutex_.
    void Queue(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Task>& entry, bool wait);

    QObject* owner_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Task>> tasks_;
    bool stopped_ = false;
};

}  // namespace qmx
