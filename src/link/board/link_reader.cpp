/*
 * Runs one thread that polls a HID handle and passes reports, ignored sizes and failures to the
 * callbacks in Events. Hand leaves the next handle in next_ under the mutex together with its
 * generation; Loop notices the changed number between reads and moves the handle into a local
 * variable. The mutex is released during reads and callbacks, so Hand does not wait for a read to
 * finish. Once Stop has run, Start does nothing.
 */
#include "link_reader.h"

#include <utility>

namespace qmx {

LinkReader::LinkReader(std::chrono::milliseconds pollInterval, Events events)
    : pollInterval_(pollInterval), events_(std::move(events)) {}

LinkReader::~LinkReader() {
    Stop();
}

void LinkReader::Start() {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable() && !stopping_)
        thread_ = std::thread([this] { Loop(); });
}

void LinkReader::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        next_.reset();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void LinkReader::Hand(std::unique_ptr<IHidHandle> handle, std::uint64_t generation,
                      bool expectHandle) {
    std::unique_ptr<IHidHandle> unused;
    {
        std::lock_guard lock(mutex_);
        // A handle the loop has not taken yet lands in unused, which is declared before the lock
        // and so is destroyed after the mutex is released.
        unused = std::exchange(next_, std::move(handle));
        expectHandle_ = expectHandle;
        generation_ = generation;
    }
    changed_.notify_all();
}

// The handle in use belongs to this thread alone; a replaced one is closed here, never while a
// read on it is running.
void LinkReader::Loop() {
    std::unique_ptr<IHidHandle> handle;
    std::uint64_t generation = 0;
    Report input{};
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Both numbers begin at 0, so the first Hand must bring a different one; a handle passed
        // with an unchanged generation stays in next_.
        if (generation != generation_) {
            generation = generation_;
            auto old = std::exchange(handle, std::move(next_));
            const bool invalid = expectHandle_ && !handle;
            lock.unlock();
            old.reset();
            if (invalid && events_.invalidHandle)
                events_.invalidHandle();
            lock.lock();
            continue;
        }
        if (!handle) {
            changed_.wait(lock);
            continue;
        }
        lock.unlock();
        input.fill(0);
        const int n = handle->Read(input, pollInterval_);
        if (n < 0) {
            handle.reset();  // gone: nothing more to read until a new handle
            if (events_.failed)
                events_.failed(generation);
        } else if (n > 0) {
            if (events_.input)
                events_.input(input, n, generation);
        } else if (const std::size_t ignored = handle->TakeIgnoredSize(); ignored > 0) {
            if (events_.ignored)
                events_.ignored(ignored);
        }
        lock.lock();
    }
    lock.unlock();
    handle.reset();
}

}  // namespace qmx
