/*
 * Checks the clipboard forms of a block of LED values and the operations that move such blocks and
 * whole frames. Blocks go through EncodeBlock and DecodeBlock for the binary form and through
 * BlockToText and BlockFromText for text, where foreign and malformed input is tried too. The
 * remaining tests copy, paste and fill cells of a single frame, and insert, delete and duplicate
 * frames in a table of fixed length. Small numbered frames make each expected value show the
 * position it came from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clipboard_format.h"
#include "frame_ranges.h"
#include "frame_store.h"
#include "led_block.h"

namespace qmx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a block with exactly frames * rows * columns values. They run 5, 42, 79 and so on modulo
// 256; as 37 is odd, 256 neighbours in a row all differ, so shifted or swapped values show up.
LedBlock Block(int frames, int rows, int columns, int left = 0, int top = 0) {
    LedBlock block{frames, rows, columns, {}, left, top};
    for (int i = 0; i < frames * rows * columns; ++i)
        block.values.push_back(static_cast<std::uint8_t>(i * 37 + 5));
    return block;
}

// The binary form must return the block unchanged, position included. The text form carries no
// position, so its result is compared with the same block moved to 0, 0.
TEST(ClipboardFormat, BinaryAndTextFormsRoundTrip) {
    const struct {
        BlockKind kind;
        LedBlock block;
    } cases[] = {
        {BlockKind::Cells, Block(1, 1, 1)},
        {BlockKind::Cells, Block(1, 12, 16)},
        {BlockKind::Cells, Block(1, 3, 4, kMaxBlockColumns - 1, kMaxBlockRows - 1)},
        {BlockKind::Cells, Block(1, kMaxBlockRows, kMaxBlockColumns)},
        {BlockKind::Frames, Block(3, 2, 5)},
        {BlockKind::Frames, Block(300, 12, 16)},  // a frame count above 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.block.frames << "x" << c.block.rows << "x" << c.block.columns);
        EXPECT_EQ(DecodeBlock(c.kind, EncodeBlock(c.kind, c.block)), c.block);
        LedBlock atOrigin = c.block;
        atOrigin.left = atOrigin.top = 0;
        EXPECT_EQ(BlockFromText(BlockToText(c.block)), atOrigin);
    }
}

TEST(ClipboardFormat, TextFormIsHexRowsWithAnEmptyLineBetweenFrames) {
    // Values are stored frame by frame and, within a frame, row by row: the first four make the
    // rows 00 0A and FF 10 of frame 0.
    const LedBlock block{2, 2, 2, {0x00, 0x0A, 0xFF, 0x10, 1, 2, 3, 4}};
    EXPECT_EQ(BlockToText(block), "00 0A\nFF 10\n\n01 02\n03 04\n");
}

TEST(ClipboardFormat, MalformedBinaryFormsAreRefused) {
    const Bytes good = EncodeBlock(BlockKind::Cells, Block(1, 2, 3));
    // A header of 12 bytes and 1 * 2 * 3 values. The byte offsets used in the cases below rest on
    // this layout.
    ASSERT_EQ(good.size(), 18u);
    // Returns a copy of the good form with one byte changed, so a case shows the effect of that
    // byte alone.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    Bytes longer = good;
    longer.push_back(0);
    // kind is what the reader asks for. It has to agree with the kind byte stored at offset 5, so
    // a good Cells form read as Frames is refused.
    const struct {
        const char* what;
        BlockKind kind;
        Bytes bytes;
    } cases[] = {
        {"empty", BlockKind::Cells, {}},
        {"header only", BlockKind::Cells, Bytes(good.begin(), good.begin() + 12)},
        {"one value short", BlockKind::Cells, Bytes(good.begin(), good.end() - 1)},
        {"one value more", BlockKind::Cells, longer},
        {"magic", BlockKind::Cells, with(0, 'X')},
        {"version", BlockKind::Cells, with(4, 2)},
        {"kind byte", BlockKind::Cells, with(5, 1)},
        {"read as frames", BlockKind::Frames, good},
        {"no frames", BlockKind::Cells, with(6, 0)},
        {"cells of two frames", BlockKind::Cells, with(6, 2)},
        {"no rows", BlockKind::Cells, with(8, 0)},
        {"too many rows", BlockKind::Cells, with(8, kMaxBlockRows + 1)},
        {"no columns", BlockKind::Cells, with(9, 0)},
        {"too many columns", BlockKind::Cells, with(9, 255)},
        {"left beyond the widest block", BlockKind::Cells, with(10, kMaxBlockColumns)},
        {"top beyond the tallest block", BlockKind::Cells, with(11, kMaxBlockRows)},
        // The size claims 2 x 256 x 64 values that are not there.
        {"frame count high byte", BlockKind::Frames,
         [&] {
             // Starts from a valid Frames form, because Cells would already be refused for having
             // more than one frame.
             Bytes bytes = EncodeBlock(BlockKind::Frames, Block(1, 2, 3));
             bytes[7] = 1;
             return bytes;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBlock(c.kind, c.bytes), std::nullopt) << c.what;
    // Blocks that are not valid have no forms at all.
    EXPECT_TRUE(EncodeBlock(BlockKind::Cells, Block(2, 1, 1)).empty());
    // Four values are needed for 1 x 2 x 2 and three are given. The neighbouring lines try Cells
    // with two frames and a block one row too tall.
    EXPECT_TRUE(EncodeBlock(BlockKind::Frames, LedBlock{1, 2, 2, {1, 2, 3}}).empty());
    EXPECT_TRUE(BlockToText(Block(1, kMaxBlockRows + 1, 1)).empty());
}

// The cases fix how a number is read. Two-digit tokens separated by spaces are hex, so "0a 10"
// gives 10 and 16. Tabs, commas, semicolons or a one-digit token make the text decimal, so "10 5"
// gives 10 and 5; a 0x prefix still marks a single hex value there. Runs of blank lines separate
// frames, and those at either end are ignored.
TEST(ClipboardFormat, TextFromSpreadsheetsAndOtherProgramsIsRead) {
    const struct {
        const char* what;
        std::string text;
        std::optional<LedBlock> block;
    } cases[] = {
        {"own form", "FF 00\n0a 10\n", LedBlock{1, 2, 2, {255, 0, 10, 16}}},
        {"spreadsheet tabs are decimal", "255\t0\r\n10\t16\r\n",
         LedBlock{1, 2, 2, {255, 0, 10, 16}}},
        {"two-digit decimals between tabs stay decimal", "10\t20\n", LedBlock{1, 1, 2, {10, 20}}},
        {"comma separated", "1, 2, 3\n", LedBlock{1, 1, 3, {1, 2, 3}}},
        {"semicolons and trailing empty cells", "7;8;;\n9;10;\n", LedBlock{1, 2, 2, {7, 8, 9, 10}}},
        {"0x prefix in decimal text", "0xFF,1\n", LedBlock{1, 1, 2, {255, 1}}},
        {"one-digit tokens make the text decimal", "10 5\n", LedBlock{1, 1, 2, {10, 5}}},
        {"no final newline, blank lines around", "\n\n01 02\n\n\n03 04\n\n",
         LedBlock{2, 1, 2, {1, 2, 3, 4}}},
        {"empty", "", std::nullopt},
        {"blank lines only", "\n \t\n", std::nullopt},
        {"ragged rows", "1 2 3\n4 5\n", std::nullopt},
        {"a longer row after a shorter one", "1 2\n3 4 5\n", std::nullopt},
        {"frames of different heights", "01 02\n\n03 04\n05 06\n", std::nullopt},
        {"decimal above 255", "256\t1\n", std::nullopt},
        {"hex above FF", "0x100,1\n", std::nullopt},
        {"letters in decimal text", "12\tab\n", std::nullopt},
        {"words", "hello world\n", std::nullopt},
        {"negative", "-1\t2\n", std::nullopt},
        {"too wide",
         [] {
             // The loop runs to kMaxBlockColumns inclusive, which gives one column too many.
             std::string row;
             for (int i = 0; i <= kMaxBlockColumns; ++i)
                 row += "1 ";
             return row;
         }(),
         std::nullopt},
        {"too tall",
         [] {
             // One row too many, for the same reason.
             std::string text;
             for (int i = 0; i <= kMaxBlockRows; ++i)
                 text += "1\n";
             return text;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockFromText(c.text), c.block) << c.what;
}

// A 4 x 5 frame whose value at (r, c) is 10 * r + c + 1.
Bytes Frame4x5() {
    // Stored row by row, so (r, c) sits at index 5 * r + c: (1, 2) is index 7 and holds 13.
    Bytes frame;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c)
            frame.push_back(static_cast<std::uint8_t>(10 * r + c + 1));
    }
    return frame;
}

// An area is given as left, top, width, height. {1, 2, 2, 2} starts at row 2, column 1 and yields
// 22, 23, 32, 33. {3, 3, 9, 9} is cut to the two cells left in the last row, and an area wholly
// outside gives an empty block.
TEST(LedBlock, CellsAreCopiedClippedAndPastedOverAnyEdge) {
    const Bytes frame = Frame4x5();
    EXPECT_EQ(CopyCells(frame, 4, 5, {1, 2, 2, 2}), (LedBlock{1, 2, 2, {22, 23, 32, 33}, 1, 2}));
    EXPECT_EQ(CopyCells(frame, 4, 5, {3, 3, 9, 9}), (LedBlock{1, 1, 2, {34, 35}, 3, 3}));
    EXPECT_EQ(CopyCells(frame, 4, 5, {5, 0, 2, 2}), LedBlock{});

    const LedBlock block{1, 2, 2, {101, 102, 103, 104}};
    // Lists the cells that may change; the rest of the frame must stay as it was. At -1, -1 just
    // the bottom right value, 104, falls inside, at index 0. At 4, 3 just the top left one does,
    // at row 3, column 4, index 19.
    const struct {
        int left, top;
        std::vector<std::pair<int, int>> changed;  // (index, value)
    } cases[] = {
        {0, 0, {{0, 101}, {1, 102}, {5, 103}, {6, 104}}},
        {4, 3, {{19, 101}}},
        {-1, -1, {{0, 104}}},
        {5, 0, {}},
        {-2, 1, {}},
    };
    for (const auto& c : cases) {
        Bytes pasted = Frame4x5();
        PasteCells(pasted, 4, 5, block, c.left, c.top);
        Bytes expected = Frame4x5();
        for (const auto& [index, value] : c.changed)
            expected[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
        EXPECT_EQ(pasted, expected) << c.left << "," << c.top;
    }
    Bytes cleared = Frame4x5();
    // The 3 x 3 area starts on the last cell, so clipping leaves index 19 alone.
    FillCells(cleared, 4, 5, {4, 3, 3, 3}, 0);
    Bytes expected = Frame4x5();
    expected[19] = 0;
    EXPECT_EQ(cleared, expected);
}

TEST(LedBlock, ABlockFrameFitsAnotherMatrixTopLeft) {
    const LedBlock block{2, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    // Frame 1 of the block is 7 8 9 over 10 11 12. In 3 rows of 2 columns the third column is
    // dropped and the missing row is filled with 0.
    EXPECT_EQ(BlockFrameAsFrame(block, 1, 3, 2), (Bytes{7, 8, 10, 11, 0, 0}));
    // The block has frames 0 and 1, so frame 2 gives a dark frame of the requested size.
    EXPECT_EQ(BlockFrameAsFrame(block, 2, 1, 1), Bytes{0});
}

// One value per frame, so an index into the table is also the frame number.
constexpr int kValues = 1;

// Frame f holds f + 1 (wrapping never matters below 255), so dark frames read 0.
Bytes Numbered() {
    Bytes table(FRAME_COUNT);
    // Frame 249 holds 250 and frame 250 holds 1 again. No frame holds 0, so a 0 found later was
    // put there by the operation.
    for (int f = 0; f < FRAME_COUNT; ++f)
        table[f] = static_cast<std::uint8_t>(f % 250 + 1);
    return table;
}

TEST(FrameRanges, RangesShiftTheRestAndKeepTheFrameCount) {
    const auto number = [](int f) { return static_cast<std::uint8_t>(f % 250 + 1); };
    // op returns whether it changed the table. Where that is false, expected is number itself: a
    // refused operation must leave every frame alone.
    const struct {
        const char* what;
        std::function<bool(Bytes&)> op;
        bool changes;
        std::function<std::uint8_t(int)> expected;
    } cases[] = {
        {"insert two at 3",
         [](Bytes& t) {
             return InsertFrames(t, kValues, 3, Bytes{200, 201});
         },
         true,
         [&](int f) -> std::uint8_t {
             // Frames 3 and 4 become 200 and 201 (197 + 3 and 197 + 4). Later frames come from two
             // places earlier, so frame 5 holds what frame 3 held.
             return f < 3 ? number(f) : f < 5 ? 197 + f : number(f - 2);
         }},
        {"insert at 398 cuts the inserted frames",
         [](Bytes& t) {
             // Frames 398 and 399 take 200 and 201; 202 has no place and is dropped.
             return InsertFrames(t, kValues, 398, Bytes{200, 201, 202});
         },
         true, [&](int f) -> std::uint8_t { return f < 398 ? number(f) : 200 + (f - 398); }},
        {"insert at 400", [](Bytes& t) { return InsertFrames(t, kValues, 400, Bytes{1}); }, false,
         number},
        {"insert nothing", [](Bytes& t) { return InsertFrames(t, kValues, 0, Bytes{}); }, false,
         number},
        {"delete 2..4",
         [](Bytes& t) {
             // A range is first frame and count, so {2, 3} removes 2, 3 and 4. Frame 2 then holds
             // the old frame 5, and the last three frames go dark.
             return DeleteFrames(t, kValues, {2, 3});
         },
         true,
         [&](int f) -> std::uint8_t { return f >= 397 ? 0
                                             : f < 2  ? number(f)
                                                      : number(f + 3); }},
        {"delete to the end",
         [](Bytes& t) {
             return DeleteFrames(t, kValues, {390, 10});
         },
         true, [&](int f) -> std::uint8_t { return f >= 390 ? 0 : number(f); }},
        {"delete past the end",
         [](Bytes& t) {
             // Reaches past the last frame, so the whole deletion is refused instead of being
             // shortened.
             return DeleteFrames(t, kValues, {395, 10});
         },
         false, number},
        {"delete none",
         [](Bytes& t) {
             return DeleteFrames(t, kValues, {5, 0});
         },
         false, number},
        {"duplicate 1..2",
         [](Bytes& t) {
             // The copies of 1 and 2 go to 3 and 4 and the old frame 3 moves to 5, so f - 2 gives
             // the source for both.
             return DuplicateFrames(t, kValues, {1, 2});
         },
         true, [&](int f) -> std::uint8_t { return f < 3 ? number(f) : number(f - 2); }},
        {"duplicate at the end",
         [](Bytes& t) {
             // The copies would start at frame 400, beyond the end, so there is nothing to change.
             return DuplicateFrames(t, kValues, {398, 2});
         },
         false, number},
    };
    for (const auto& c : cases) {
        Bytes table = Numbered();
        EXPECT_EQ(c.op(table), c.changes) << c.what;
        for (int f = 0; f < FRAME_COUNT; ++f)
            ASSERT_EQ(table[f], c.expected(f)) << c.what << " frame " << f;
    }
    // Both ends are inclusive and may come in either order: 4 to 9 is six frames. Ends outside the
    // table are pulled to its first and last frame.
    EXPECT_EQ(RangeBetween(9, 4), (FrameRange{4, 6}));
    EXPECT_EQ(RangeBetween(-3, 500), (FrameRange{0, 400}));
}

}  // namespace
}  // namespace qmx
