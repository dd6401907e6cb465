// Frames as a C header: one `static const uint8_t` array of frames x rows x columns PWM values,
// row-major as the frame store holds them, so firmware can play a pattern drawn in the tool.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qmx {

class CFrameStore;

// The header text for frameCount frames of rows x columns values taken from `values` (which
// holds at least frameCount x rows x columns of them). model names the chip ("4034" ...) in the
// comment and in the array's name, qmx<model>_frames. Lines end with LF.
std::string FormatCHeader(std::string_view model, std::span<const std::uint8_t> values,
                          int frameCount, int rows, int columns);

// Frames 0 to frameCount - 1 of a chip type's table (frameCount clamped into 1..400).
std::string FormatCHeader(const CFrameStore& store, int chipType, int frameCount);

}  // namespace qmx
