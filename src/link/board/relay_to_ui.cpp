/*
 * Carries tasks from other threads to the thread that owns owner_, through a locked list and a
 * queued Qt call to Drain. Run on the owner thread executes its task at once, ahead of those
 * queued, while Post queues it even there. Stop discards what has not started and releases waiting
 * callers.
 */
#include "relay_to_ui.h"

#include <QMetaObject>
#include <QThread>

namespace qmx {

bool UiRelay::OnOwnerThread() const {
    return QThread::currentThread() == owner_->thread();
}

void UiRelay::Run(std::function<void()> task, bool wait) {
    if (OnOwnerThread()) {
        task();
        return;
    }
    auto entry = std::make_shared<Task>();
    entry->run = std::move(task);
    std::unique_lock lock(mutex_);
    Queue(lock, entry, wait);
}

void UiRelay::Post(std::function<void()> task) {
    auto entry = std::make_shared<Task>();
    entry->run = std::move(task);
    std::unique_lock lock(mutex_);
    Queue(lock, entry, false);
}

void UiRelay::Queue(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Task>& entry,
                    bool wait) {
    if (stopped_)
        return;
    // The list is already empty while Drain runs its last task, so a task queued then posts
    // another call, which may find nothing left to do.
    const bool first = tasks_.empty();
    tasks_.push_back(entry);
    if (first) {
        // One posted call drains every task queued until it runs.
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
    }
    // Returning does not prove that the task ran, since Stop ends the wait too.
    if (wait)
        done_.wait(lock, [&] { return entry->done || stopped_; });
}

void UiRelay::Drain() {
    std::unique_lock lock(mutex_);
    while (!tasks_.empty() && !stopped_) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task->run();
        lock.lock();
        task->done = true;
        done_.notify_all();
    }
}

void UiRelay::Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    tasks_.clear();
    done_.notify_all();
}

}  // namespace qmx
