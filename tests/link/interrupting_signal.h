// Signals that interrupt a waiting system call: a handler that does nothing, installed without
// SA_RESTART, so that a poll, read or write the signal lands in fails with EINTR, as it does in a
// program that handles a signal of its own (a debugger, a profiler, a child's end).
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace qmx::test {

class InterruptingSignal {
public:
    InterruptingSignal() {
        count_ = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { ++count_; };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the interrupted call returns EINTR
        sigaction(kSignal, &action, &previous_);
    }
    ~InterruptingSignal() { sigaction(kSignal, &previous_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

    // Runs call on a thread of its own and, while it waits, sends that thread the signal `times`
    // times, 30 ms apart; then runs afterwards on this thread and returns what call returned.
    int InterruptWhileWaiting(const std::function<int()>& call,
                              const std::function<void()>& afterwards, int times = 5) {
        std::atomic<int> result{0};
        std::thread waiting([&] { result = call(); });
        for (int i = 0; i < times; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pthread_kill(waiting.native_handle(), kSignal);
        }
        afterwards();
        waiting.join();
        return result;
    }

    // How many signals were handled since the handler was installed.
    static int Count() { return count_; }

private:
    static constexpr int kSignal = SIGUSR2;
    static inline std::atomic<int> count_{0};
    struct sigaction previous_ {};
};

}  // namespace qmx::test
