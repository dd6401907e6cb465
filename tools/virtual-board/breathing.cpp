/*
 * Turns a breath timing into a brightness level by walking four phases whose lengths come from the
 * time codes. BreathLevel first asks BreathEndSeconds whether the loops are over, then reduces the
 * time to one cycle and hands the phase it lands in to PhaseLevel. Nothing is stored between
 * calls, so levels can be asked for at any times in any order.
 */
#include "breathing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qmx::vboard {

double BreathSeconds(int code) {
    // Code 0 gives 0.21 s and code 3 gives 1.68 s. The clamp keeps every phase longer than zero,
    // which the divisions in PhaseLevel and the fmod in BreathLevel rely on.
    return 0.21 * std::ldexp(1.0, std::clamp(code, 0, 15));
}

namespace {

// Level `into` seconds after the beginning of `phase` (0..3), with phase durations `d`.
double PhaseLevel(int phase, double into, const std::array<double, 4>& d) {
    switch (phase) {
        case 0:
            return std::clamp(into / d[0], 0.0, 1.0);
        case 1:
            return 1.0;
        case 2:
            return std::clamp(1.0 - into / d[2], 0.0, 1.0);
        default:
            return 0.0;
    }
}

std::array<double, 4> PhaseDurations(const BreathTiming& timing) {
    return {BreathSeconds(timing.t1), BreathSeconds(timing.t2), BreathSeconds(timing.t3),
            BreathSeconds(timing.t4)};
}

int StopPhase(const BreathTiming& timing) {
    return timing.stop == 0 ? 0 : 2;
}

}  // namespace

double BreathEndSeconds(const BreathTiming& timing) {
    if (timing.loops <= 0)
        return std::numeric_limits<double>::infinity();
    const auto d = PhaseDurations(timing);
    const double cycle = d[0] + d[1] + d[2] + d[3];
    // Time from the beginning of the start phase to the first end of the stop phase.
    double first = 0;
    // Ends within four steps, because StopPhase returns 0 or 2 and the phase wraps through 0..3.
    for (int phase = std::clamp(timing.start, 0, 3);; phase = (phase + 1) % 4) {
        first += d[phase];
        if (phase == StopPhase(timing))
            break;
    }
    // With all codes 0, start 0, stop 0 and 2 loops this is 0.21 + 0.84 = 1.05 s.
    return first + (timing.loops - 1) * cycle;
}

double BreathLevel(const BreathTiming& timing, double seconds) {
    const auto d = PhaseDurations(timing);
    const double cycle = d[0] + d[1] + d[2] + d[3];
    const int start = std::clamp(timing.start, 0, 3);
    if (seconds < 0)
        seconds = 0;
    if (seconds >= BreathEndSeconds(timing))
        return StopPhase(timing) == 0 ? 1.0 : 0.0;

    double into = std::fmod(seconds, cycle);
    for (int step = 0, phase = start; step < 4; ++step, phase = (phase + 1) % 4) {
        if (into < d[phase])
            return PhaseLevel(phase, into, d);
        into -= d[phase];
    }
    // Reached only when rounding in the subtractions leaves `into` past the last phase; gives the
    // end level of the phase before the start.
    return PhaseLevel((start + 3) % 4, d[(start + 3) % 4], d);
}

}  // namespace qmx::vboard
