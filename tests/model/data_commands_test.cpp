/*
 * Checks the text commands that carry a frame or a mode table to a device as series of 64 hex
 * bytes: a code, a number in the series and 62 values. The layout test feeds frames whose values
 * equal their positions and so fixes the sending order; later tests check series length, the
 * source of the values and empty input. BuildDataCommands is called with plain values, with a
 * given store and tables, or with the code alone, which reads process-wide state that its test
 * must put back.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <utility>
#include <vector>

#include "abm_encoding.h"
#include "chip_table.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "frame_store.h"

namespace qmx {
namespace {

using Range = std::pair<int, int>;  // inclusive positions

// Turns a command into ints, so it can be compared directly with lists of positions.
std::vector<int> TextValues(const std::string& text) {
    std::vector<int> values;
    for (std::uint8_t b : HexTextToBytes(text))
        values.push_back(b);
    return values;
}

struct LayoutCase {
    int values;
    int rowWidth;
    std::vector<std::vector<Range>> commands;  // positions carried by each command, in order
};

// Frame values equal their position, so each data value names the position it came from.
TEST(BuildDataCommands, CarriesRowsFromTheLastInSegmentsOf62) {
    // Rows go out from the last to the first, each from left to right, and a row is split where a
    // command is full. For 192 values in rows of 16, the first command takes three rows and 14
    // values of the fourth (16 * 3 + 14 = 62); the next one starts with the remaining 142 and 143.
    const LayoutCase layouts[] = {
        {192,
         16,
         {{{176, 191}, {160, 175}, {144, 159}, {128, 141}},
          {{142, 143}, {112, 127}, {96, 111}, {80, 95}, {64, 75}},
          {{76, 79}, {48, 63}, {32, 47}, {16, 31}, {0, 9}},
          {{10, 15}}}},
        {96,
         8,
         {{{88, 95}, {80, 87}, {72, 79}, {64, 71}, {56, 63}, {48, 55}, {40, 47}, {32, 37}},
          {{38, 39}, {24, 31}, {16, 23}, {8, 15}, {0, 7}}}},
        {144,
         12,
         {{{132, 143}, {120, 131}, {108, 119}, {96, 107}, {84, 95}, {72, 73}},
          {{74, 83}, {60, 71}, {48, 59}, {36, 47}, {24, 35}, {12, 15}},
          {{16, 23}, {0, 11}}}},
        {144,
         16,
         {{{128, 143}, {112, 127}, {96, 111}, {80, 93}},
          {{94, 95}, {64, 79}, {48, 63}, {32, 47}, {16, 27}},
          {{28, 31}, {0, 15}}}},
    };
    for (const LayoutCase& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.values << " values, W " << layout.rowWidth);
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(layout.values));
        // The largest position is 191, so each fits in a byte without wrapping.
        std::iota(frame.begin(), frame.end(), 0);
        const auto texts = BuildDataCommands(0x09, frame, layout.rowWidth);
        ASSERT_EQ(texts.size(), layout.commands.size());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            // Commands count from 1, but the last one carries 0xff in place of its number, even
            // when it is the only one.
            std::vector<int> expected{0x09, k + 1 == texts.size() ? 0xff : static_cast<int>(k + 1)};
            for (const Range& r : layout.commands[k])
                for (int p = r.first; p <= r.second; ++p)
                    expected.push_back(p);
            // Two head bytes and 62 values make 64. A last command with 6 values is filled up with
            // 56 zeros.
            expected.resize(64, 0);  // fill values
            EXPECT_EQ(TextValues(texts[k]), expected) << "command " << k + 1;
            EXPECT_EQ(texts[k].size(), DATA_COMMAND_TEXT_LENGTH);
        }
    }
}

TEST(BuildDataCommands, ChipTypeFourAllZeroExample) {
    CFrameStore store;
    AbmModeTables abm;
    const auto texts = BuildDataCommands(0x09, store, 4, abm);
    std::string zeros;
    for (int i = 0; i < 62; ++i)
        zeros += " 00";
    // 144 values need three commands: 62, 62 and 20, the last one filled up.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "09 01" + zeros);
    EXPECT_EQ(texts[1], "09 02" + zeros);
    EXPECT_EQ(texts[2], "09 ff" + zeros);
}

// heads lists the first two bytes of each expected command, so its length is also the length of
// the series. A code that carries no data gives an empty series.
TEST(BuildDataCommands, SeriesShapePerChipTypeAndCode) {
    struct Case {
        int code;
        int chipType;
        std::vector<std::string> heads;
    };
    const Case cases[] = {
        {0x09, 0, {"09 01", "09 02", "09 03", "09 ff"}},
        {0x09, 1, {"09 01", "09 ff"}},
        {0x09, 2, {"09 01", "09 ff"}},
        {0x09, 3, {"09 01", "09 02", "09 ff"}},
        {0x09, 4, {"09 01", "09 02", "09 ff"}},
        {0x09, 5, {"09 01", "09 02", "09 ff"}},
        {0x0b, 0, {"0b 01", "0b 02", "0b 03", "0b ff"}},
        {0x0b, 1, {"0b 01", "0b ff"}},
        {0x0b, 3, {"0b 01", "0b 02", "0b ff"}},
        {0x0b, 4, {"0b 01", "0b ff"}},
        {0x0b, 5, {"0b 01", "0b ff"}},
        {0x05, 0, {}},
        {0x0a, 4, {}},
    };
    CFrameStore store;
    AbmModeTables abm;
    for (const Case& c : cases) {
        const auto texts = BuildDataCommands(c.code, store, c.chipType, abm);
        ASSERT_EQ(texts.size(), c.heads.size()) << c.code << " type " << c.chipType;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            EXPECT_EQ(texts[k].substr(0, 5), c.heads[k]);
            // 64 pairs of digits with 63 spaces between them: 128 + 63 = 191.
            EXPECT_EQ(texts[k].size(), 191u);
            EXPECT_EQ(HexTextToBytes(texts[k]).size(), 64u);
        }
    }
}

TEST(BuildDataCommands, PositionsOfATypeFourFrame) {
    CFrameStore store;
    AbmModeTables abm;
    // Makes frame 12 the one to be sent; frame 11 gets a value to show that it stays out.
    store.SetCurrentFrame(12);
    store.Frame(4, 12)[128] = 0xff;
    store.Frame(4, 12)[143] = 0x11;
    store.Frame(4, 12)[0] = 0x22;
    store.Frame(4, 11)[1] = 0x33;  // another frame: not sent
    const auto texts = BuildDataCommands(0x09, store, 4, abm);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].substr(0, 8), "09 01 ff");
    // The last row covers 128 to 143 and is sent first, so position 143 is value 15 after the two
    // head bytes.
    EXPECT_EQ(TextValues(texts[0])[2 + 15], 0x11);
    // The third command opens with positions 28 to 31, the rest of a split row, so position 0
    // follows as value 4.
    EXPECT_EQ(TextValues(texts[2])[2 + 4], 0x22);
    for (const auto& text : texts)
        EXPECT_EQ(text.find("33"), std::string::npos);
}

TEST(BuildDataCommands, ModeTableOfTypeFiveIsTheShared96Table) {
    CFrameStore store;
    AbmModeTables abm;
    // With 8 columns, row 11 and column 7 give 11 * 8 + 7 = 95. Row 11 is sent first, so the value
    // appears at place 7 after the head.
    abm.Table(1)[95] = 3;  // row 11, column 7: first value of the series
    const auto texts = BuildDataCommands(0x0b, store, 5, abm);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(TextValues(texts[0])[2 + 7], 3);
}

TEST(BuildDataCommands, ProcessWideFormReadsCurrentTypeFrameAndTables) {
    // The current type, the frame store and the mode tables are shared by the whole process, so
    // the old settings are kept for the end of the test.
    const int savedType = CurrentChipType();
    const int savedFrame = FrameStore().CurrentFrame();
    SetCurrentChipType(3);
    FrameStore().SetCurrentFrame(7);
    // Type 3 has 144 values in rows of 12, so position 132 opens the last row and is the first
    // value sent.
    FrameStore().Frame(3, 7)[132] = 0x5a;
    ModeTables().Table(3)[132] = 2;
    // The checks are EXPECT and not ASSERT, so a failure does not skip the restoring lines below.
    EXPECT_EQ(BuildDataCommands(0x09).front().substr(0, 8), "09 01 5a");
    EXPECT_EQ(BuildDataCommands(0x09), BuildDataCommands(0x09, FrameStore(), 3, ModeTables()));
    EXPECT_EQ(BuildDataCommands(0x0b).front().substr(0, 8), "0b 01 02");
    FrameStore().Frame(3, 7)[132] = 0;
    ModeTables().Table(3)[132] = 0;
    FrameStore().SetCurrentFrame(savedFrame);
    SetCurrentChipType(savedType);
}

// A row width of 0 or no values at all gives no commands. Ten values in rows of 8 are allowed,
// although the last row is incomplete, and fit in one command.
TEST(BuildDataCommands, DegenerateInputsGiveNoCommands) {
    const std::vector<std::uint8_t> values(10, 1);
    EXPECT_TRUE(BuildDataCommands(0x09, values, 0).empty());
    EXPECT_TRUE(BuildDataCommands(0x09, {}, 8).empty());
    EXPECT_EQ(BuildDataCommands(0x09, values, 8).size(), 1u);
}

}  // namespace
}  // namespace qmx
