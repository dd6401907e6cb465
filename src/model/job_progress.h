// Progress and cancellation of long work done on a worker thread: the worker says how far it got
// and looks at Cancelled() between its steps; the thread that shows the progress reads the
// figures and may ask it to stop. Any thread may call any member at any time.
#pragma once

#include <atomic>
#include <cstdint>

namespace qmx {

class JobProgress {
public:
    // Units of work in all (bytes, frames ...); 0 while unknown.
    void SetTotal(std::int64_t total) { total_.store(total, std::memory_order_relaxed); }
    void SetDone(std::int64_t done) { done_.store(done, std::memory_order_relaxed); }
    std::int64_t Total() const { return total_.load(std::memory_order_relaxed); }
    std::int64_t Done() const { return done_.load(std::memory_order_relaxed); }

    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> done_{0};
    std::atomic<bool> cancelled_{false};
};

// Work that may run without anyone watching it.
inline bool Cancelled(const JobProgress* progress) {
    return progress != nullptr && progress->Cancelled();
}

}  // namespace qmx
