// A line of text as a picture: width x height coverage values (0 nothing .. 255 fully covered),
// row-major. The scrolling-text generator draws it; the built-in pixel font and installed fonts
// make it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qmx {

struct TextStrip {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // width * height values

    std::uint8_t At(int x, int y) const {
        return coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)];
    }
};

// The text in the built-in 5x7 pixel font: 7 rows high, 5 columns per character and one empty
// column between two characters (none before the first or after the last); coverage 0 or 255.
// The text is read as UTF-8: a character outside printable ASCII (a byte sequence that starts
// with a byte from 0x80 on, up to the next byte that does not continue it, or a control byte) is
// drawn as one box. Empty text gives an empty strip.
TextStrip PixelFontStrip(std::string_view utf8);

}  // namespace qmx
