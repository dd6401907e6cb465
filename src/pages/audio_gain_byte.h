// How the audio page writes the selected gain into CMD_AUDIO_GAIN. This is the one place that
// fixes the mapping, so it can follow the board firmware.
//
// Current mapping: the gain in dB as one signed byte in two's complement, written as two
// upper-case hexadecimal digits: -3 gives FD, 0 gives 00, 3 gives 03, 18 gives 12.
#pragma once

#include <cstdint>
#include <string>

#include "abm_encoding.h"

namespace qmx {

// Gains the page offers: multiples of 3 from -3 to 18 dB.
inline constexpr int AUDIO_GAIN_MIN_DB = -3;
inline constexpr int AUDIO_GAIN_MAX_DB = 18;
inline constexpr int AUDIO_GAIN_STEP_DB = 3;

inline std::uint8_t AudioGainByte(int gainDb) {
    return static_cast<std::uint8_t>(gainDb);  // two's complement, modulo 256
}

// The argument text of CMD_AUDIO_GAIN: always exactly two hexadecimal digits.
inline std::string AudioGainArgument(int gainDb) {
    return HexText(AudioGainByte(gainDb));
}

// A gain moved to the multiple of 3 next to it towards zero: 5 gives 3, -1 gives 0.
constexpr int SnapAudioGain(int gainDb) {
    return gainDb / AUDIO_GAIN_STEP_DB * AUDIO_GAIN_STEP_DB;
}

}  // namespace qmx
