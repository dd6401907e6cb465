/*
 * Decodes one output report at a time into the state a viewer reads. Apply drops the report id,
 * pads the payload, names the command, lets ApplyPayload change the state, and then logs the entry
 * in a bounded history. Brightness is computed on demand: PWM value and global current give the
 * displayed value, and for a breathing LED the mode table, ABM parameters and start time scale it
 * through BreathLevel. SetArrangement sizes the PWM and mode tables that the segment commands
 * write into.
 */
#include "chip_state.h"

#include <algorithm>
#include <cstdio>

#include "chip_table.h"
#include "command_protocol.h"
#include "segment_layout.h"

namespace qmx::vboard {

namespace {

std::string Hex2(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

}  // namespace

std::string CommandName(std::span<const std::uint8_t> payload) {
    if (payload.empty())
        return "unknown 0x00";
    const int code = payload[0];
    // A payload without a second byte counts as argument 0, so a lone 0x01 is named
    // CMD_DISCONNECT.
    const int arg = payload.size() > 1 ? payload[1] : 0;
    switch (code) {
        case 0x01:
            if (arg == 0x01)
                return "CMD_CONNECT";
            if (arg == 0x00)
                return "CMD_DISCONNECT";
            return "unknown 0x01";
        case CMD_SWX_PULLDOWN:
            return "CMD_SWX_PULLDOWN";
        case CMD_CSX_PULLDOWN:
            return "CMD_CSX_PULLDOWN";
        case CMD_EVB_MODE:
            return "CMD_EVB_MODE";
        case CMD_GLOBAL_CURRENT:
            return "CMD_GLOBAL_CURRENT";
        case CMD_ALL_ON:
            return "CMD_ALL_ON";
        case CMD_ALL_OFF:
            return "CMD_ALL_OFF";
        case CMD_PWM_RESET:
            return "CMD_PWM_RESET";
        case CMD_PWM_FRAME_DATA:
            return "CMD_PWM_FRAME_DATA";
        case CMD_ABM_MODE_DATA:
            return "CMD_ABM_MODE_DATA";
        case CMD_ABM_START:
            return "CMD_ABM_START";
        case CMD_ABM_RESET:
            return "CMD_ABM_RESET";
        case CMD_ABM_CLEAR:
            return "CMD_ABM_CLEAR";
        case CMD_AUDIO_SWITCH:
            return "CMD_AUDIO_SWITCH";
        case CMD_AUDIO_GAIN:
            return "CMD_AUDIO_GAIN";
        case CMD_AUDIO_SAMPLE_TIME:
            return "CMD_AUDIO_SAMPLE_TIME";
        default:
            return "unknown " + Hex2(code);
    }
}

ChipState::ChipState(int arrangement) {
    SetArrangement(arrangement);
}

void ChipState::SetArrangement(int arrangement) {
    // Clamped and stored first, because both layouts below are looked up from the stored code.
    // Only the two tables are cleared, even when the code is unchanged; connection, currents, ABM
    // state and history stay as they are.
    arrangement_ = std::clamp(arrangement, 1, CHIP_TYPE_COUNT);
    pwm_.assign(FrameLayout(arrangement_).values, 0);
    abmModes_.assign(ModeTableLayout(arrangement_).values, 0);
}

int ChipState::rows() const {
    return Chip(ChipTypeFromArrangement(arrangement_)).rows;
}

int ChipState::columns() const {
    return Chip(ChipTypeFromArrangement(arrangement_)).columns;
}

void ChipState::Apply(std::span<const std::uint8_t> report, std::uint64_t timeUs) {
    std::array<std::uint8_t, MAX_COMMAND_BYTES> payload{};
    // An empty report or one with only the id leaves the payload all zeros; bytes beyond the
    // payload size are ignored.
    if (report.size() > 1) {
        const std::size_t n = std::min(report.size() - 1, payload.size());
        std::copy_n(report.begin() + 1, n, payload.begin());
    }
    CommandEntry entry{timeUs, CommandName(payload), {}};
    // Runs before the entry is stored, since it reads the entry's time for an ABM start and may
    // write its note.
    ApplyPayload(payload, entry);
    history_.push_back(std::move(entry));
    // Keeps counting when old entries are dropped below, so a viewer can still work out how many
    // reports it has not seen.
    ++appliedCount_;
    while (history_.size() > kHistoryLimit)
        history_.pop_front();
}

void ChipState::ApplyPayload(std::span<const std::uint8_t, 64> p, CommandEntry& entry) {
    // Byte 0 is the command and byte 1 its argument or segment byte; the 62 values after them fill
    // the 64-byte payload exactly.
    const auto data = std::span<const std::uint8_t>(p).subspan(2, kSegmentValues);
    switch (p[0]) {
        case 0x01:
            if (p[1] == 0x01)
                connected_ = true;
            else if (p[1] == 0x00)
                connected_ = false;
            break;
        case CMD_SWX_PULLDOWN:
            swxPulldown_ = p[1];
            break;
        case CMD_CSX_PULLDOWN:
            csxPulldown_ = p[1];
            break;
        case CMD_EVB_MODE:
            evbMode_ = p[1];
            break;
        case CMD_GLOBAL_CURRENT:
            globalCurrent_ = p[1];
            break;
        case CMD_ALL_ON:
            std::fill(pwm_.begin(), pwm_.end(), 255);
            break;
        case CMD_ALL_OFF:
        case CMD_PWM_RESET:
            std::fill(pwm_.begin(), pwm_.end(), 0);
            break;
        case CMD_PWM_FRAME_DATA:
            // A refused segment leaves the table untouched, but the report is still logged, with
            // the segment byte in decimal. For 192 values the accepted bytes are 1 to 3 and 255,
            // so 4 gives "segment 4 out of range".
            if (!ApplySegment(FrameLayout(arrangement_), p[1], data, pwm_))
                entry.note = "segment " + std::to_string(p[1]) + " out of range";
            break;
        case CMD_ABM_MODE_DATA:
            if (!ApplySegment(ModeTableLayout(arrangement_), p[1], data, abmModes_))
                entry.note = "segment " + std::to_string(p[1]) + " out of range";
            break;
        case CMD_ABM_START:
            // Three groups of seven bytes follow the command byte, one per ABM, in the order of
            // the BreathTiming fields; AbmTiming depends on this layout.
            std::copy_n(p.begin() + 1, kAbmParameterBytes, abmParameters_.begin());
            abmState_ = AbmState::Started;
            abmStartUs_ = entry.timeUs;
            break;
        case CMD_ABM_CLEAR:
            abmState_ = AbmState::Cleared;
            break;
        case CMD_ABM_RESET:
            // The state alone stops the breathing; the 21 parameter bytes are kept here too.
            abmState_ = AbmState::Reset;
            std::fill(abmModes_.begin(), abmModes_.end(), 0);
            break;
        case CMD_AUDIO_SWITCH:
            audioSwitch_ = p[1];
            break;
        case CMD_AUDIO_GAIN:
            // The byte is a two's complement number: 0xFD becomes -3 dB.
            gainDb_ = static_cast<std::int8_t>(p[1]);
            break;
        case CMD_AUDIO_SAMPLE_TIME:
            sampleTime_ = p[1];
            break;
        default:
            break;
    }
}

int ChipState::AbmModeOf(int led) const {
    // Checked against the mode table's own size, which comes from ModeTableLayout and not from the
    // LED count; an LED beyond it reads as mode 0.
    if (led < 0 || led >= static_cast<int>(abmModes_.size()))
        return 0;
    return abmModes_[led];
}

BreathTiming ChipState::AbmTiming(int abm) const {
    // ABM 2 starts at byte 7 and ABM 3 at byte 14; the clamp keeps the last index at 20.
    const std::size_t base = static_cast<std::size_t>(std::clamp(abm, 1, 3) - 1) * 7;
    const auto& b = abmParameters_;
    return {b[base], b[base + 1], b[base + 2], b[base + 3], b[base + 4], b[base + 5], b[base + 6]};
}

double ChipState::DisplayedBrightness(int led) const {
    if (led < 0 || led >= ledCount())
        return 0.0;
    // PWM 128 at global current 128 gives 16384 / 255, about 64.25.
    return pwm_[led] * globalCurrent_ / 255.0;
}

bool ChipState::hasAutoBreath() const {
    return Chip(ChipTypeFromArrangement(arrangement_)).secondTab == SecondTab::Abm;
}

int ChipState::BreathingModeOf(int led) const {
    if (abmState_ != AbmState::Started || !hasAutoBreath())
        return 0;
    const int mode = AbmModeOf(led);
    // The table holds bytes as they were received, so a code above 3 is treated like 0.
    return mode >= 1 && mode <= 3 ? mode : 0;
}

double ChipState::SecondsSinceAbmStart(std::uint64_t timeUs) const {
    // A time before the start counts as 0 s; the unsigned subtraction would otherwise wrap to a
    // huge value.
    return timeUs > abmStartUs_ ? static_cast<double>(timeUs - abmStartUs_) / 1e6 : 0.0;
}

double ChipState::BreathingBrightness(int led, std::uint64_t timeUs) const {
    const double shown = DisplayedBrightness(led);
    const int mode = BreathingModeOf(led);
    // Mode 0 has to leave here, because AbmTiming would clamp it to 1 and apply the first ABM's
    // timing.
    if (mode == 0)
        return shown;
    return shown * BreathLevel(AbmTiming(mode), SecondsSinceAbmStart(timeUs));
}

bool ChipState::IsBreathing(std::uint64_t timeUs) const {
    const double seconds = SecondsSinceAbmStart(timeUs);
    for (int led = 0; led < ledCount(); ++led) {
        const int mode = BreathingModeOf(led);
        // An LED that is dark from its PWM value or the global current shows no change, so it does
        // not count. With loops 0 the end is infinite and the condition on time always holds.
        if (mode != 0 && pwm_[led] != 0 && globalCurrent_ != 0 &&
            seconds < BreathEndSeconds(AbmTiming(mode)))
            return true;
    }
    return false;
}

}  // namespace qmx::vboard
