/*
 * Checks the 5x7 pixel font glyph by glyph and the strips composed from it. Rows turns a strip's
 * coverage into text, so a drawing can be compared with an expected picture and read in the
 * failure output.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pixel_font_5x7.h"
#include "text_strip.h"

namespace qmx {
namespace {

// Joins the rows from top to bottom with slashes. Coverage other than 0 or 255 becomes a question
// mark, so partly covered pixels fail the comparison.
std::string Rows(const TextStrip& strip) {
    std::string text;
    for (int y = 0; y < strip.height; ++y) {
        if (y > 0)
            text += '/';
        for (int x = 0; x < strip.width; ++x)
            text += strip.At(x, y) == 255 ? '#' : strip.At(x, y) == 0 ? '.' : '?';
    }
    return text;
}

TEST(PixelFont, EveryPrintableCharacterIsItsOwnSevenRowGlyph) {
    std::set<std::array<std::uint8_t, kPixelFontWidth>> seen;
    for (char c = 0x20; c <= 0x7E; ++c) {
        SCOPED_TRACE(testing::Message() << "character '" << c << "'");
        const auto glyph = PixelFontGlyph(c);
        // A byte is one column with a bit per row; seven rows leave the top bit clear.
        for (std::uint8_t column : glyph)
            EXPECT_EQ(column & 0x80, 0) << "an eighth row";
        const bool blank = glyph == std::array<std::uint8_t, kPixelFontWidth>{};
        EXPECT_EQ(blank, c == ' ');
        EXPECT_TRUE(seen.insert(glyph).second) << "drawn like an earlier character";
    }
}

TEST(PixelFont, StripPlacesCharactersWithOneColumnBetween) {
    struct StripCase {
        std::string text;
        std::string rows;
    };
    // A dash marks a blank pixel of the second glyph and is turned into a dot before comparing.
    // Two characters take 5 + 1 + 5 = 11 columns.
    const StripCase cases[] = {
        {"", ""},
        {"T.",
         "#####.-----/..#...-----/..#...-----/..#...-----/..#...-----/..#....##../..#....##.."},
        // Outside printable ASCII: one box per character, a UTF-8 sequence being one character.
        {"\x7F\xC3\xA9",
         "#####.#####/#...#.#...#/#...#.#...#/#...#.#...#/#...#.#...#/#...#.#...#/#####.#####"},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TextStrip strip = PixelFontStrip(c.text);
        EXPECT_EQ(strip.height, c.text.empty() ? 0 : 7);
        EXPECT_EQ(strip.coverage.size(), static_cast<std::size_t>(strip.width * strip.height));
        std::string expected = c.rows;
        std::replace(expected.begin(), expected.end(), '-', '.');
        EXPECT_EQ(Rows(strip), expected);
    }
}

}  // namespace
}  // namespace qmx
