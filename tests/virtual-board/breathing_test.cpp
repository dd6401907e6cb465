#include "breathing.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qmx::vboard {
namespace {

TEST(Breathing, TimeCodesDoubleFrom021Seconds) {
    EXPECT_DOUBLE_EQ(BreathSeconds(0), 0.21);
    EXPECT_DOUBLE_EQ(BreathSeconds(3), 1.68);
    EXPECT_DOUBLE_EQ(BreathSeconds(9), 107.52);
}

struct Instant {
    BreathTiming timing;
    double seconds;
    double level;
};

void PrintTo(const Instant& c, std::ostream* out) {
    const BreathTiming& t = c.timing;
    *out << "T" << t.t1 << t.t2 << t.t3 << t.t4 << " start " << t.start << " stop " << t.stop
         << " loops " << t.loops << " at " << c.seconds << " s";
}

class BreathLevelAt : public ::testing::TestWithParam<Instant> {};

TEST_P(BreathLevelAt, FollowsThePhases) {
    const Instant& c = GetParam();
    EXPECT_NEAR(BreathLevel(c.timing, c.seconds), c.level, 1e-6);
}

// T1 0.84 s, T2 0.21 s, T3 0.84 s, T4 0.84 s: a cycle of 2.73 s.
constexpr BreathTiming kDefault{2, 0, 2, 2, 0, 1, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, BreathLevelAt,
    ::testing::Values(Instant{kDefault, 0.0, 0.0},                       // rise begins off
                      Instant{kDefault, 0.42, 0.5},                      // half of T1
                      Instant{kDefault, 0.9, 1.0},                       // hold
                      Instant{kDefault, 1.05 + 0.21, 0.75},              // a quarter into T3
                      Instant{kDefault, 2.0, 0.0},                       // T4
                      Instant{kDefault, 2.73 + 0.42, 0.5},               // endless: second cycle
                      Instant{{2, 0, 2, 2, 2, 1, 0}, 0.21, 0.75},        // starts in T3
                      Instant{{2, 0, 2, 2, 3, 1, 0}, 0.84 + 0.42, 0.5},  // starts in T4, then T1
                      // one loop, stop at end of T3: off from 1.89 s on
                      Instant{{2, 0, 2, 2, 0, 1, 1}, 1.5, 1.0 - (1.5 - 1.05) / 0.84},
                      Instant{{2, 0, 2, 2, 0, 1, 1}, 2.73 + 0.42, 0.0},
                      // two loops, stop at end of T1: full from 2.73 + 0.84 s on
                      Instant{{2, 0, 2, 2, 0, 0, 2}, 2.73 + 0.42, 0.5},
                      Instant{{2, 0, 2, 2, 0, 0, 2}, 2.73 + 1.5, 1.0},
                      Instant{{2, 0, 2, 2, 0, 0, 2}, 100.0, 1.0},
                      // start in T2, stop at end of T1 after one loop: T2, T3, T4, T1 then full
                      Instant{{2, 0, 2, 2, 1, 0, 1}, 0.21 + 0.84 + 0.84 + 0.42, 0.5},
                      Instant{{2, 0, 2, 2, 1, 0, 1}, 10.0, 1.0}));

}  // namespace
}  // namespace qmx::vboard
