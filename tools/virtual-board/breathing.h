// Auto-breath timing of one ABM: the cycle T1 rise, T2 hold at full, T3 fall, T4 off.
#pragma once

#include <cstdint>

namespace qmx::vboard {

struct BreathTiming {
    int t1 = 0;  // time codes: 0.21 s x 2^code
    int t2 = 0;
    int t3 = 0;
    int t4 = 0;
    int start = 0;  // phase the breathing begins in: 0 T1, 1 T2, 2 T3, 3 T4
    int stop = 0;   // 0 end of T1, 1 end of T3
    int loops = 0;  // 0 breathes without end; n stops the n-th time the stop point is reached
};

// Seconds of a time code (0.21 s x 2^code); codes are clamped into 0..15.
double BreathSeconds(int code);

// The breathing level, 0 (off) to 1 (full), `seconds` after the start command.
// Rises and falls linearly. After the last loop the level stays at the stop point:
// full after "end of T1", off after "end of T3".
double BreathLevel(const BreathTiming& timing, double seconds);

// Seconds after the start command at which the last loop reaches the stop point; infinity when
// the breathing has no end (loops 0).
double BreathEndSeconds(const BreathTiming& timing);

}  // namespace qmx::vboard
