// Whole-frame tools: mirror, invert, rotate and scroll with wrap-around, on one frame of
// rows x columns PWM values in row-major order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qmx {

enum class FrameTool {
    FlipLeftRight,
    FlipTopBottom,
    Invert,  // every value v becomes 255 - v
    Rotate180,
    ScrollUp,  // row 0 comes back in at the bottom
    ScrollDown,
    ScrollLeft,  // column 0 comes back in at the right
    ScrollRight,
};

inline constexpr FrameTool kFrameTools[] = {
    FrameTool::FlipLeftRight, FrameTool::FlipTopBottom, FrameTool::Invert,
    FrameTool::Rotate180,     FrameTool::ScrollUp,      FrameTool::ScrollDown,
    FrameTool::ScrollLeft,    FrameTool::ScrollRight,
};

// The tool's name as the Edit menu and the undo history show it ("Flip left-right" ...).
std::string_view FrameToolName(FrameTool tool);

// Applies the tool in place. The frame must hold at least rows x columns values; with rows or
// columns below 1 nothing changes.
void ApplyFrameTool(FrameTool tool, std::span<std::uint8_t> frame, int rows, int columns);

}  // namespace qmx
