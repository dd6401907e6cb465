/*
 * Turns SIGINT and SIGTERM into a cancel request for one job and remembers the signal, so that the
 * process can still end by it after cleaning up. A signal handler gets no object, so it shares
 * file-level state with the guard, which leaves room for one guard at a time.
 */
#include "interrupt_guard.h"

#include <signal.h>

#include <atomic>

namespace qmxctl {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Only lock-free atomics are touched in the handler.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<qmx::JobProgress*>::is_always_lock_free);

std::atomic<int> caught{0};
std::atomic<qmx::JobProgress*> watched{nullptr};
struct sigaction earlier[2];

void OnSignal(int signal) {
    caught.store(signal);
    if (qmx::JobProgress* progress = watched.load())
        progress->Cancel();
}

}  // namespace

InterruptGuard::InterruptGuard(qmx::JobProgress& progress) {
    caught.store(0);
    watched.store(&progress);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Both signals are held back while the handler runs, so neither interrupts the other's
    // handling.
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &action, &earlier[i]);
        // A signal the parent has us ignore (SIGINT of a job started in the background) stays
        // ignored.
        if (earlier[i].sa_handler == SIG_IGN)
            sigaction(kSignals[i], &earlier[i], nullptr);
    }
}

InterruptGuard::~InterruptGuard() {
    // Handlers go back first: with watched cleared earlier, a signal in between would cancel
    // nothing.
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &earlier[i], nullptr);
    watched.store(nullptr);
}

int InterruptGuard::Caught() const {
    return caught.load();
}

void InterruptGuard::EndByCaughtSignal() {
    const int signal = caught.load();
    if (signal == 0)
        return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    // raise() on a blocked signal would only leave it pending.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
}

}  // namespace qmxctl
