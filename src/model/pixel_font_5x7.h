// The built-in pixel font: every printable ASCII character (0x20..0x7E) as 5 columns of 7 rows,
// drawn for LED matrices (one pixel per LED, no grey levels). Any other character is drawn as a
// box.
#pragma once

#include <array>
#include <cstdint>

namespace qmx {

inline constexpr int kPixelFontWidth = 5;
inline constexpr int kPixelFontHeight = 7;
inline constexpr int kPixelFontGap = 1;  // empty columns between two characters

// The character's columns from left to right; bit r of a column is row r from the top.
std::array<std::uint8_t, kPixelFontWidth> PixelFontGlyph(char c);

}  // namespace qmx
