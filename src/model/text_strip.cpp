/*
 * Draws text by first reducing it to one byte per character, which fixes the width, and then
 * copying each byte's glyph into a zero-filled row-major picture.
 */
#include "text_strip.h"

#include <string>

#include "pixel_font_5x7.h"

namespace qmx {

namespace {

// One byte per character: a UTF-8 sequence becomes one byte outside printable ASCII.
std::string Characters(std::string_view utf8) {
    std::string characters;
    bool inSequence = false;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        const bool continuation = (byte & 0xC0) == 0x80;
        // A continuation byte is dropped only after another byte from 0x80 on: C3 A9 becomes one
        // byte, while a stray A9 after a letter stays and gets its own box.
        if (!(continuation && inSequence))
            characters += c;
        inSequence = byte >= 0x80;
    }
    return characters;
}

}  // namespace

TextStrip PixelFontStrip(std::string_view utf8) {
    TextStrip strip;
    const std::string text = Characters(utf8);
    if (text.empty())
        return strip;
    const int count = static_cast<int>(text.size());
    // Three characters take 3 * 6 - 1 = 17 columns; the subtraction needs at least one character,
    // hence the return above.
    strip.width = count * (kPixelFontWidth + kPixelFontGap) - kPixelFontGap;
    strip.height = kPixelFontHeight;
    strip.coverage.assign(static_cast<std::size_t>(strip.width) * kPixelFontHeight, 0);
    for (int i = 0; i < count; ++i) {
        const auto glyph = PixelFontGlyph(text[static_cast<std::size_t>(i)]);
        const int left = i * (kPixelFontWidth + kPixelFontGap);
        for (int column = 0; column < kPixelFontWidth; ++column) {
            for (int row = 0; row < kPixelFontHeight; ++row) {
                if ((glyph[static_cast<std::size_t>(column)] >> row) & 1)
                    strip.coverage[static_cast<std::size_t>(row * strip.width + left + column)] =
                        255;
            }
        }
    }
    return strip;
}

}  // namespace qmx
