// SIGINT and SIGTERM during long file work: instead of ending the process wherever it is (and
// leaving temporary files or half-renamed output behind), the handler only asks the work to stop
// through its progress; the work cleans up, and the process then ends by the signal it got.
#pragma once

#include "job_progress.h"

namespace qmxctl {

class InterruptGuard {
public:
    // Catches SIGINT and SIGTERM from now on; a signal cancels `progress`.
    explicit InterruptGuard(qmx::JobProgress& progress);
    // Puts the signals' earlier handling back.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // The signal caught, 0 for none.
    int Caught() const;
    // Ends the process by the signal caught, as it would have ended without the guard, so that
    // the shell or parent sees it; returns when none was caught.
    void EndByCaughtSignal();
};

}  // namespace qmxctl
