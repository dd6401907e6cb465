/*
 * Compares the C header text that FormatCHeader builds, first from a plain list of values with a
 * given shape, then from a frame store, where the chip index supplies the name, rows and columns.
 * One case pins the whole text, and the others look for the fragments that depend on shape, order
 * and limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c_header_export.h"
#include "frame_store.h"

namespace qmx {
namespace {

TEST(CHeaderExport, ExactTextOfATinyCase) {
    // Two frames of 2 x 3 take 12 values. The thirteenth, 0x77, is surplus and must not show up in
    // the text.
    const std::vector<std::uint8_t> values{0x00, 0x01, 0xFF, 0x10, 0x20, 0x30, 0xAB,
                                           0xCD, 0xEF, 0x01, 0x02, 0x03, 0x77};
    const std::string expected =
        "/* Chip QMX 4034: 2 PWM frames of 2 x 3 LEDs */\n"
        "/* frames[frame][row][column], rows from the top, columns from the left */\n"
        "#ifndef QMX4034_FRAMES_H\n"
        "#define QMX4034_FRAMES_H\n"
        "\n"
        "#include <stdint.h>\n"
        "\n"
        "static const uint8_t qmx4034_frames[2][2][3] = {\n"
        "    /* Frame# 000 */\n"
        "    {\n"
        "        {0x00, 0x01, 0xFF},\n"
        "        {0x10, 0x20, 0x30},\n"
        "    },\n"
        "    /* Frame# 001 */\n"
        "    {\n"
        "        {0xAB, 0xCD, 0xEF},\n"
        "        {0x01, 0x02, 0x03},\n"
        "    },\n"
        "};\n"
        "\n"
        "#endif\n";
    EXPECT_EQ(FormatCHeader("4034", values, 2, 2, 3), expected);
    // One frame: the comment says "frame", not "frames".
    EXPECT_EQ(FormatCHeader("4048", values, 1, 1, 1)
                  .rfind("/* Chip QMX 4048: 1 PWM frame of 1 x 1 LEDs */\n", 0),
              0u);
}

TEST(CHeaderExport, TooFewValuesOrNoShapeGiveNothing) {
    const std::vector<std::uint8_t> values(5, 0);
    // One frame of 2 x 3 needs 6 values and there are 5. The two calls below have values enough,
    // so there it is the zero frame or row count that gives the empty text.
    EXPECT_EQ(FormatCHeader("4034", values, 1, 2, 3), "");
    EXPECT_EQ(FormatCHeader("4034", values, 0, 1, 1), "");
    EXPECT_EQ(FormatCHeader("4034", values, 1, 0, 1), "");
}

TEST(CHeaderExport, FromTheStoreTakesTheChipsShapeAndFramesFromZero) {
    CFrameStore store;
    store.Frame(4, 0)[0] = 0x12;
    // A frame of 9 x 16 has 144 LEDs, so its last index is 143.
    store.Frame(4, 1)[143] = 0x34;  // last LED of the second frame
    store.Frame(4, 2)[0] = 0x56;    // not exported with two frames
    const std::string text = FormatCHeader(store, 4, 2);
    EXPECT_NE(text.find("Chip QMX 4021: 2 PWM frames of 9 x 16 LEDs"), std::string::npos);
    EXPECT_NE(text.find("static const uint8_t qmx4021_frames[2][9][16] = {"), std::string::npos);
    EXPECT_NE(text.find("{0x12, 0x00"), std::string::npos);
    // Matching the closing braces along with 0x34 shows that it is the last value of the last row
    // of the last frame.
    EXPECT_NE(text.find("0x00, 0x34},\n    },\n};"), std::string::npos);
    EXPECT_EQ(text.find("0x56"), std::string::npos);
    // Frame counts are clamped into 1..400.
    EXPECT_NE(FormatCHeader(store, 1, 999).find("[400][12][8]"), std::string::npos);
    // Zero frames become one here, unlike in the overload that takes plain values, which answers
    // zero frames with empty text.
    EXPECT_NE(FormatCHeader(store, 1, 0).find("[1][12][8]"), std::string::npos);
}

}  // namespace
}  // namespace qmx
