/*
 * Feeds output reports to a ChipState and checks the state it rebuilds: PWM and ABM mode tables,
 * board and audio settings, command history and the brightness computed from them. Single commands
 * are packed by Payload, while whole tables are cut into segments by test::EncodeSegments and
 * applied in wire order. Apply takes the time in microseconds as an argument, so breathing is
 * tested at exact instants without waiting. Within a test the reports build on each other, so
 * their order matters.
 */
#include "chip_state.h"

#include <gtest/gtest.h>

#include "chip_table.h"
#include "segment_encoder.h"

namespace qmx::vboard {
namespace {

// Byte 0 stays zero and the command code lands in byte 1, the same framing EncodeSegments uses.
// Bytes not given stay zero, so a short list such as {0x0c} also sends zero parameters.
Report Payload(std::initializer_list<std::uint8_t> bytes) {
    Report report{};
    std::size_t i = 1;
    for (std::uint8_t b : bytes)
        report[i++] = b;
    return report;
}

// Values run from 1 to 251, so none equals the zero of an unwritten LED. Since 7 and 251 share no
// factor, no value repeats within 251 entries, and a swapped or shifted position shows up in the
// comparison.
std::vector<std::uint8_t> DistinctTable(int size, int salt) {
    std::vector<std::uint8_t> table(size);
    for (int i = 0; i < size; ++i)
        table[i] = static_cast<std::uint8_t>((i * 7 + salt) % 251 + 1);
    return table;
}

// The parameter is the arrangement code, which counts from 1, while Chip() takes an index from 0.
class FrameReassembly : public ::testing::TestWithParam<int> {};

TEST_P(FrameReassembly, FrameSegmentsRebuildEveryLedInRowMajorOrder) {
    const int arrangement = GetParam();
    const ChipInfo& chip = Chip(arrangement - 1);
    ChipState state(arrangement);
    const auto frame = DistinctTable(chip.ledCount(), arrangement);
    for (const Report& report : test::EncodeSegments(0x09, frame, chip.columns))
        state.Apply(report, 0);
    EXPECT_EQ(state.pwm(), frame);
    EXPECT_EQ(state.rows(), chip.rows);
    EXPECT_EQ(state.columns(), chip.columns);
}

TEST_P(FrameReassembly, ModeTableSegmentsUseTheirOwnLayout) {
    const int arrangement = GetParam();
    ChipState state(arrangement);
    // Mode tables need not match the PWM matrix: arrangement 5 has 144 PWM values in rows of 16
    // but only 96 modes in rows of 8.
    const int size = arrangement == 1 ? 192 : arrangement == 4 ? 144 : 96;
    const int width = arrangement == 1 ? 16 : arrangement == 4 ? 12 : 8;
    std::vector<std::uint8_t> modes(size);
    for (int i = 0; i < size; ++i)
        modes[i] = static_cast<std::uint8_t>((i * 5 + 1) % 4);
    // The fill 0x03 is itself a mode used in the table, so padding copied by mistake would look
    // like real data and only the full comparison reveals it.
    for (const Report& report : test::EncodeSegments(0x0b, modes, width, 0x03))
        state.Apply(report, 0);
    EXPECT_EQ(state.abmModes(), modes);
}

// Range leaves out its end, so this runs arrangements 1 to 6.
INSTANTIATE_TEST_SUITE_P(AllArrangements, FrameReassembly, ::testing::Range(1, 7));

TEST(ChipState, SegmentThatFitsNoLayoutIsIgnoredAndNoted) {
    ChipState state(2);  // 96 LEDs: segments 01 and ff only
    Report report = Payload({0x09, 0x02});
    // The fill also overwrites the header bytes, so they are written again below. The nonzero data
    // would show in pwm() if the segment were applied.
    report.fill(0x55);
    report[0] = 0;
    report[1] = 0x09;
    report[2] = 0x02;
    state.Apply(report, 5);
    EXPECT_EQ(state.pwm(), std::vector<std::uint8_t>(96, 0));
    // A rejected report still enters the history, with a note that tells it from an applied one.
    ASSERT_EQ(state.history().size(), 1u);
    EXPECT_EQ(state.history().back().name, "CMD_PWM_FRAME_DATA");
    EXPECT_FALSE(state.history().back().note.empty());
}

TEST(ChipState, BrightnessScalesWithGlobalCurrent) {
    ChipState state(5);
    std::vector<std::uint8_t> frame(144, 0);
    frame[0] = 255;
    frame[1] = 100;
    for (const Report& report : test::EncodeSegments(0x09, frame, 16))
        state.Apply(report, 0);
    EXPECT_DOUBLE_EQ(state.DisplayedBrightness(0), 255.0);  // full current until told otherwise
    state.Apply(Payload({0x05, 0x80}), 0);
    EXPECT_EQ(state.globalCurrent(), 128);
    EXPECT_DOUBLE_EQ(state.DisplayedBrightness(0), 128.0);
    // Brightness is PWM x current / 255, here 100 x 128 / 255, about 50.2, and is not rounded to a
    // whole step.
    EXPECT_DOUBLE_EQ(state.DisplayedBrightness(1), 100.0 * 128 / 255);
    state.Apply(Payload({0x05, 0x00}), 0);
    EXPECT_DOUBLE_EQ(state.DisplayedBrightness(0), 0.0);
    EXPECT_DOUBLE_EQ(state.DisplayedBrightness(144), 0.0);  // outside the matrix
}

TEST(ChipState, AllOnAllOffAndResetSetEveryPwmValue) {
    ChipState state(1);
    state.Apply(Payload({0x06, 0x00}), 0);
    EXPECT_EQ(state.pwm(), std::vector<std::uint8_t>(192, 255));
    state.Apply(Payload({0x07, 0x00}), 0);
    EXPECT_EQ(state.pwm(), std::vector<std::uint8_t>(192, 0));
    // Turns everything on again, because after all-off the table is already zero and the reset
    // would have nothing to prove.
    state.Apply(Payload({0x06, 0x00}), 0);
    state.Apply(Payload({0x08}), 0);
    EXPECT_EQ(state.pwm(), std::vector<std::uint8_t>(192, 0));
}

TEST(ChipState, BoardAndAudioSettingsAreKept) {
    ChipState state(6);
    state.Apply(Payload({0x01, 0x01}), 0);
    EXPECT_TRUE(state.connected());
    state.Apply(Payload({0x02, 0x03}), 0);
    state.Apply(Payload({0x03, 0x07}), 0);
    state.Apply(Payload({0x04, 0x02}), 0);
    state.Apply(Payload({0x0f, 0x01}), 0);
    state.Apply(Payload({0x0f, 0x00}), 0);
    // The gain is a signed byte: 0xFD is 253 - 256 = -3 dB, while 0x12 further down stays +18.
    state.Apply(Payload({0x13, 0xFD}), 0);
    state.Apply(Payload({0x14, 0x4D}), 0);
    EXPECT_EQ(state.swxPulldown(), 3);
    EXPECT_EQ(state.csxPulldown(), 7);
    EXPECT_EQ(state.evbMode(), 2);
    EXPECT_EQ(state.audioSwitch(), 0);
    EXPECT_EQ(state.gainDb(), -3);
    EXPECT_EQ(state.sampleTime(), 77);
    state.Apply(Payload({0x13, 0x12}), 0);
    EXPECT_EQ(state.gainDb(), 18);
    state.Apply(Payload({0x01, 0x00}), 0);
    EXPECT_FALSE(state.connected());
}

TEST(ChipState, HistoryNamesCommandsAndKeepsTheLatest) {
    ChipState state(1);
    const std::vector<std::pair<Report, std::string>> cases{
        {Payload({0x01, 0x01}), "CMD_CONNECT"}, {Payload({0x01, 0x00}), "CMD_DISCONNECT"},
        {Payload({0x06, 0x00}), "CMD_ALL_ON"},  {Payload({0x0c}), "CMD_ABM_START"},
        {Payload({0x0e}), "CMD_ABM_CLEAR"},     {Payload({0x14, 0x01}), "CMD_AUDIO_SAMPLE_TIME"},
        {Payload({0x0a}), "unknown 0x0A"},      {Payload({0xff}), "unknown 0xFF"},
    };
    // Code 0x01 takes its name from the byte after it: 1 connects, 0 disconnects.
    for (const auto& [report, name] : cases) {
        state.Apply(report, 42);
        EXPECT_EQ(state.history().back().name, name);
        EXPECT_EQ(state.history().back().timeUs, 42u);
    }
    for (int i = 0; i < 250; ++i)
        state.Apply(Payload({0x05, static_cast<std::uint8_t>(i)}), 1000 + i);
    ASSERT_EQ(state.history().size(), kHistoryLimit);
    // The oldest entries are dropped first: of the times 1000 to 1249, those from 1050 on remain,
    // which makes 200 entries.
    EXPECT_EQ(state.history().front().timeUs, 1050u);
    EXPECT_EQ(state.history().back().timeUs, 1249u);
}

TEST(ChipState, AbmBreathesFromStartUntilClearOrReset) {
    ChipState state(2);
    std::vector<std::uint8_t> modes(96, 0);
    modes[0] = 1;
    modes[1] = 2;
    for (const Report& report : test::EncodeSegments(0x0b, modes, 8, 0))
        state.Apply(report, 0);
    state.Apply(Payload({0x06, 0x00}), 0);
    // ABM-1: T1 0.21 s, T2 0.21 s, T3 0.21 s, T4 0.21 s, start T1, stop end of T3, endless.
    // ABM-2: T1 0.42 s, others 0.21 s, start T2.
    state.Apply(Payload({0x0c, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}),
                1000000);
    EXPECT_EQ(state.abmState(), AbmState::Started);
    // AbmTiming counts from 1 as the mode values do; mode 0 means plain PWM.
    EXPECT_EQ(state.AbmTiming(2).t1, 1);
    EXPECT_EQ(state.AbmTiming(2).start, 1);
    const std::uint64_t start = 1000000;
    EXPECT_NEAR(state.BreathingBrightness(0, start + 105000), 127.5, 0.5);  // half of T1
    EXPECT_NEAR(state.BreathingBrightness(0, start + 300000), 255.0, 0.5);  // T2
    // One cycle is 4 x 0.21 = 0.84 s and T4 covers 0.63 to 0.84 s, so 0.735 s falls in the middle
    // of the off phase.
    EXPECT_NEAR(state.BreathingBrightness(0, start + 735000), 0.0, 0.5);    // T4
    EXPECT_NEAR(state.BreathingBrightness(1, start + 100000), 255.0, 0.5);  // ABM-2 starts in T2
    EXPECT_NEAR(state.BreathingBrightness(2, start + 735000), 255.0, 0.5);  // PWM LED
    state.Apply(Payload({0x0e}), 2000000);
    EXPECT_EQ(state.abmState(), AbmState::Cleared);
    // The same instant that was dark before the clear is now at full PWM: clearing stops the
    // breathing but keeps the modes, and only the reset below wipes them.
    EXPECT_NEAR(state.BreathingBrightness(0, start + 735000), 255.0, 0.5);
    EXPECT_EQ(state.AbmModeOf(0), 1);
    state.Apply(Payload({0x0d}), 3000000);
    EXPECT_EQ(state.abmState(), AbmState::Reset);
    EXPECT_EQ(state.abmModes(), std::vector<std::uint8_t>(96, 0));
}

TEST(ChipState, IsBreathingOnlyWhileALitAbmLedStillChanges) {
    ChipState state(2);
    std::vector<std::uint8_t> modes(96, 0);
    modes[5] = 3;
    for (const Report& report : test::EncodeSegments(0x0b, modes, 8, 0))
        state.Apply(report, 0);
    state.Apply(Payload({0x06, 0x00}), 0);
    EXPECT_FALSE(state.IsBreathing(0));  // not started
    // ABM-3: all times 0.21 s, start T1, stop end of T3, two loops: ends 0.63 + 0.84 s later.
    Report start = Payload({0x0c});
    const std::uint8_t abm3[7] = {0, 0, 0, 0, 0, 1, 2};
    // Offset 2 skips byte 0 and the command code, and 14 skips the seven-byte groups of ABM-1 and
    // ABM-2. Each group holds T1 to T4, start, stop and loops.
    std::copy(std::begin(abm3), std::end(abm3), start.begin() + 2 + 14);
    state.Apply(start, 1000000);
    EXPECT_TRUE(state.IsBreathing(1000000 + 1400000));
    EXPECT_FALSE(state.IsBreathing(1000000 + 1480000));
    EXPECT_NEAR(state.BreathingBrightness(5, 1000000 + 1480000), 0.0, 0.5);  // stays at end of T3
    // A new start command begins the breath afresh from its own time, although the earlier run had
    // ended.
    state.Apply(start, 2000000);
    state.Apply(Payload({0x05, 0x00}), 2000000);  // no current: nothing visible changes
    EXPECT_FALSE(state.IsBreathing(2100000));
    state.Apply(Payload({0x05, 0xff}), 2000000);
    EXPECT_TRUE(state.IsBreathing(2100000));
    state.Apply(Payload({0x0e}), 2200000);
    EXPECT_FALSE(state.IsBreathing(2300000));
    // Two mode segments, all-on, two starts, two current changes and one clear.
    EXPECT_EQ(state.appliedCount(), 2u + 1u + 1u + 1u + 2u + 1u);
    // Started with full current, but the ABM LED is unlit: nothing changes that anyone could see.
    state.Apply(Payload({0x07, 0x00}), 3000000);
    state.Apply(start, 3000000);
    EXPECT_FALSE(state.IsBreathing(3100000));
    // Lighting the LED is enough for breathing to show, with no new start: the run begun at 3.0 s
    // is still going.
    state.Apply(Payload({0x06, 0x00}), 3100000);
    EXPECT_TRUE(state.IsBreathing(3200000));
}

TEST(ChipState, AudioChipsNeverBreathe) {
    ChipState state(5);
    for (const Report& report : test::EncodeSegments(0x0b, std::vector<std::uint8_t>(96, 1), 8))
        state.Apply(report, 0);
    state.Apply(Payload({0x06, 0x00}), 0);
    state.Apply(Payload({0x0c}), 0);
    EXPECT_FALSE(state.hasAutoBreath());
    EXPECT_FALSE(state.IsBreathing(50000));
    // With all times at code 0, a breath would be at about 61 after 0.05 s of its 0.21 s rise, so
    // a full 255 shows that the modes and the start have no effect here.
    EXPECT_DOUBLE_EQ(state.BreathingBrightness(0, 50000), 255.0);
}

}  // namespace
}  // namespace qmx::vboard
