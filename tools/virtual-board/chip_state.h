// The emulated chip of the virtual board: everything the output reports have set, kept so that a
// window can show it. Plain C++; fed one 65-byte output report at a time.
//
// Effects of the commands that have no data of their own:
//   all on (06)      every PWM value becomes 255
//   all off (07)     every PWM value becomes 0
//   PWM reset (08)   every PWM value becomes 0
//   ABM start (0c)   keeps the 21 parameter bytes and starts breathing at the report's time
//   ABM clear (0e)   stops breathing; mode table and parameters are kept
//   ABM reset (0d)   stops breathing and sets every LED back to PWM control (mode table all 0)
// Frame data that arrives later overwrites what these effects set.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "breathing.h"

namespace qmx::vboard {

inline constexpr std::size_t kAbmParameterBytes = 21;
inline constexpr std::size_t kHistoryLimit = 200;

enum class AbmState { Idle, Started, Cleared, Reset };

struct CommandEntry {
    std::uint64_t timeUs = 0;  // time the report was taken, microseconds since the board started
    std::string name;          // "CMD_ALL_ON", ..., "unknown 0xNN"
    std::string note;          // empty, or what was wrong with the report
};

// Name of the command a report payload (bytes after the report id) carries.
std::string CommandName(std::span<const std::uint8_t> payload);

class ChipState {
public:
    explicit ChipState(int arrangement = 1);

    // Applies one output report (65 bytes, report id first). Shorter input is padded with zeros.
    void Apply(std::span<const std::uint8_t> report, std::uint64_t timeUs);

    // Arrangement code 1..6; changing it resizes the tables and clears them.
    int arrangement() const { return arrangement_; }
    void SetArrangement(int arrangement);
    int rows() const;
    int columns() const;
    int ledCount() const { return static_cast<int>(pwm_.size()); }

    bool connected() const { return connected_; }
    const std::vector<std::uint8_t>& pwm() const { return pwm_; }  // row-major, one per LED
    int globalCurrent() const { return globalCurrent_; }
    int swxPulldown() const { return swxPulldown_; }
    int csxPulldown() const { return csxPulldown_; }
    int evbMode() const { return evbMode_; }

    const std::vector<std::uint8_t>& abmModes() const { return abmModes_; }  // row-major codes
    int AbmModeOf(int led) const;
    const std::array<std::uint8_t, kAbmParameterBytes>& abmParameters() const {
        return abmParameters_;
    }
    BreathTiming AbmTiming(int abm) const;  // abm 1..3
    AbmState abmState() const { return abmState_; }
    std::uint64_t abmStartUs() const { return abmStartUs_; }

    int audioSwitch() const { return audioSwitch_; }  // last value of the shared audio switch code
    int gainDb() const { return gainDb_; }            // signed dB
    int sampleTime() const { return sampleTime_; }    // units of 77 us

    const std::deque<CommandEntry>& history() const { return history_; }
    // Reports applied since construction; tells a viewer how many history entries are new.
    std::uint64_t appliedCount() const { return appliedCount_; }

    // Brightness shown for an LED, 0..255: PWM value x global current / 255.
    double DisplayedBrightness(int led) const;
    // Brightness at `timeUs` (microseconds since the board started) with auto-breath applied:
    // an LED in ABM mode breathes between 0 and its displayed brightness while breathing is
    // started; otherwise it shows its displayed brightness.
    double BreathingBrightness(int led, std::uint64_t timeUs) const;
    // True while some lit LED's brightness still changes over time at `timeUs`: breathing is
    // started, the LED is in an ABM mode and its mode's loops have not all run.
    bool IsBreathing(std::uint64_t timeUs) const;
    // True when the chip of the arrangement has the auto-breath function (codes 1 to 4).
    bool hasAutoBreath() const;

private:
    void ApplyPayload(std::span<const std::uint8_t, 64> payload, CommandEntry& entry);
    // Mode 1..3 an LED breathes in now, or 0 when it shows its plain brightness.
    int BreathingModeOf(int led) const;
    double SecondsSinceAbmStart(std::uint64_t timeUs) const;

    int arrangement_ = 1;
    bool connected_ = false;
    std::vector<std::uint8_t> pwm_;
    std::vector<std::uint8_t> abmModes_;
    int globalCurrent_ = 255;
    int swxPulldown_ = 0;
    int csxPulldown_ = 0;
    int evbMode_ = 0;
    std::array<std::uint8_t, kAbmParameterBytes> abmParameters_{};
    AbmState abmState_ = AbmState::Idle;
    std::uint64_t abmStartUs_ = 0;
    int audioSwitch_ = 0;
    int gainDb_ = 0;
    int sampleTime_ = 0;
    std::deque<CommandEntry> history_;
    std::uint64_t appliedCount_ = 0;
};

}  // namespace qmx::vboard
