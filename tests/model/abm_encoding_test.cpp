/*
 * Checks how ABM settings and LED colours become the bytes meant for the board. One half follows
 * the parameters from numbers through hex text to a command's bytes; the other turns cell colours
 * into modes 0 to 3 and stores them in tables by LED type. The table test runs its updates on one
 * object, so its later checks depend on what the earlier ones stored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "abm_encoding.h"
#include "command_protocol.h"

namespace qmx {
namespace {

// Fills the 21 parameters by repeating the seven default settings three times: index 7 takes
// setting 0 again, index 20 takes setting 6.
AbmParameters Defaults() {
    AbmParameters values{};
    for (int i = 0; i < ABM_PARAMETER_COUNT; ++i)
        values[static_cast<std::size_t>(i)] = kAbmDefaultSettings[static_cast<std::size_t>(i % 7)];
    return values;
}

// Two digits are a minimum, not a limit: 0x123 keeps all three. Cutting a value down to one byte
// is left to BuildAbmParameters.
TEST(HexText, UpperCaseAtLeastTwoDigits) {
    EXPECT_EQ(HexText(0), "00");
    EXPECT_EQ(HexText(10), "0A");
    EXPECT_EQ(HexText(255), "FF");
    EXPECT_EQ(HexText(0x123), "123");
}

TEST(BuildAbmParameters, DefaultsGiveTheDefaultBlock) {
    const std::string text = BuildAbmParameters(Defaults());
    EXPECT_EQ(text, "02 00 02 02 00 01 02 02 00 02 02 00 01 02 02 00 02 02 00 01 02");
    const std::string command = BuildCommand(CMD_ABM_START, text);
    EXPECT_EQ(command, "0c " + text);
    const auto bytes = HexTextToBytes(command);
    // One command byte and 21 parameters make 22. This is an assertion because the lines below
    // index up to 21.
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes[0], 0x0c);
    EXPECT_EQ(bytes[21], 0x02);
}

// Changes one field at a time from the defaults. The value 0x1FF must come out as "FF", since only
// the low byte fits the two-digit token.
TEST(BuildAbmParameters, FieldValuesBecomeBytesInBlockOrder) {
    struct Case {
        int index;  // 0-based place in the block
        int value;
        const char* token;
    };
    const Case cases[] = {{3, 9, "09"},  {5, 0, "00"},    {12, 1, "01"},
                          {6, 10, "0A"}, {20, 255, "FF"}, {13, 0x1FF, "FF"}};
    for (const Case& c : cases) {
        AbmParameters values = Defaults();
        values[static_cast<std::size_t>(c.index)] = c.value;
        const std::string text = BuildAbmParameters(values);
        // 21 tokens of two digits with 20 spaces between them make 62 characters. Token n
        // therefore starts at 3 * n, the last one at 60.
        ASSERT_EQ(text.size(), 62u);
        EXPECT_EQ(text.substr(static_cast<std::size_t>(c.index) * 3, 2), c.token) << c.index;
    }
}

// The first three times and T4 share one list of texts; T4 merely reaches further into it.
TEST(AbmTexts, CodesAreListIndexes) {
    EXPECT_EQ(kAbmTimeTexts[0], "0.21 s");
    EXPECT_EQ(kAbmTimeTexts[ABM_T123_CODE_COUNT - 1], "26.88 s");
    EXPECT_EQ(kAbmTimeTexts[ABM_T4_CODE_COUNT - 1], "107.52 s");
    EXPECT_EQ(kAbmStartTexts[3], "T4");
    EXPECT_EQ(kAbmStopTexts[0], "End of T1");
    EXPECT_EQ(kAbmStopTexts[1], "End of T3");
}

// The result is the 1-based place of the first ABM colour equal to the cell, or 0 if none is. With
// three equal colours the answer is 1, and 0x00FF01 matches nothing because near colours do not
// count.
TEST(ModeOfColor, FirstEqualAbmColourWins) {
    struct Case {
        std::uint32_t cell;
        std::array<std::uint32_t, 3> abm;
        int mode;
    };
    const auto initial = kAbmInitialColors;
    const Case cases[] = {
        {0x000000, initial, 0},
        {0x0000FF, initial, 1},
        {0x00FF00, initial, 2},
        {0xFF0000, initial, 3},
        {0x00FF01, initial, 0},
        {0x000000, {0x0000FF, 0x000000, 0xFF0000}, 2},  // a black ABM colour takes black cells
        {0x123456, {0x123456, 0x123456, 0x123456}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeOfColor(c.cell, c.abm[0], c.abm[1], c.abm[2]), c.mode) << std::hex << c.cell;
}

TEST(AbmModeTables, TableRuleStoresRowMajorModes) {
    AbmModeTables tables;
    const auto colors = kAbmInitialColors;
    // Type 1: the LED in row 11, column 7 is the last entry of the 96 table, shared with type 2.
    tables.UpdateFromColors(
        1, [](int r, int c) { return r == 11 && c == 7 ? 0xFF0000u : 0u; }, colors);
    // Rows of this table are 8 wide, so row 11, column 7 lands at 11 * 8 + 7 = 95.
    EXPECT_EQ(tables.Table(1)[95], 3);
    EXPECT_EQ(tables.Table(2)[95], 3);
    EXPECT_EQ(tables.Table(1)[94], 0);

    // Type 0: row 1, column 0 is index 16.
    std::vector<std::uint32_t> cells(192, 0);
    // This table has rows of 16, so index 16 is the first cell of the second row.
    cells[16] = 0x00FF00;
    tables.UpdateFromColors(0, cells, colors);
    EXPECT_EQ(tables.Table(0)[16], 2);
    EXPECT_EQ(tables.Table(0).size(), 192u);
    EXPECT_EQ(tables.Table(3).size(), 144u);

    // Types 4 and 5 store nothing and send the 96 table.
    tables.UpdateFromColors(
        4, [](int, int) { return 0x0000FFu; }, colors);
    // The type 4 update offered mode 1 for all cells, so the 0 left from the type 1 update shows
    // that nothing was stored.
    EXPECT_EQ(tables.Table(1)[0], 0);
    // Equal addresses prove that it is the same table, not a copy with equal contents.
    EXPECT_EQ(tables.Table(4).data(), tables.Table(1).data());
    EXPECT_EQ(AbmModeTables::TableRowWidth(5), 8);

    // A short colour list reads missing cells as black.
    tables.UpdateFromColors(3, std::vector<std::uint32_t>{0x0000FF}, colors);
    EXPECT_EQ(tables.Table(3)[0], 1);
    EXPECT_EQ(tables.Table(3)[143], 0);
}

}  // namespace
}  // namespace qmx
