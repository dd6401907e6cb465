/*
 * Checks inserting, duplicating, deleting and moving frames in a table of 400 frames.
 * NumberedTable() gives every frame a recognisable number, an operation rearranges the table in
 * place, and Sources() reads back which original frame now sits where. Expected results can thus
 * be written as a function from the new position to the old one. Refused calls must return false
 * and leave the table exactly as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frame_sequence.h"
#include "frame_store.h"

namespace qmx {
namespace {

// One byte could number just 256 frames, so a second is needed. Changing this means changing how
// NumberedTable() and Sources() encode a frame.
constexpr int kValues = 2;  // values per frame: enough to tell 400 frames and a dark one apart
constexpr int kDark = -1;

// Frame f holds {f mod 256, f / 256 + 1}, so no frame is dark and every frame is different.
std::vector<std::uint8_t> NumberedTable() {
    std::vector<std::uint8_t> table(kValues * FRAME_COUNT);
    for (int f = 0; f < FRAME_COUNT; ++f) {
        // Frame 300 becomes {44, 2}: 300 mod 256 is 44, and 300 / 256 + 1 is 2. The added 1 keeps
        // frame 0 from looking dark.
        table[kValues * f] = static_cast<std::uint8_t>(f % 256);
        table[kValues * f + 1] = static_cast<std::uint8_t>(f / 256 + 1);
    }
    return table;
}

// Which original frame each frame holds now (kDark for all zero).
std::vector<int> Sources(const std::vector<std::uint8_t>& table) {
    std::vector<int> sources(FRAME_COUNT);
    for (int f = 0; f < FRAME_COUNT; ++f) {
        // The second value is enough to recognise a dark frame, since it is at least 1 in every
        // numbered one. {44, 2} reads back as (2 - 1) * 256 + 44 = 300.
        const int high = table[kValues * f + 1];
        sources[f] = high == 0 ? kDark : (high - 1) * 256 + table[kValues * f];
    }
    return sources;
}

struct OpCase {
    FrameSequenceOp op;
    int at;
    bool changes;
    std::function<int(int)> source;  // the original frame expected at each frame afterwards
    int current;                     // FrameAfterOp
};

// For the refused operations, after which every frame must still hold itself.
int Same(int f) {
    return f;
}

TEST(FrameSequence, EachOperationAtTheStartMiddleAndEnds) {
    // The table never grows or shrinks. Inserting at 5 makes frame 5 dark, moves old 5 to 6 and
    // drops old 399; deleting at 5 moves old 6 to 5 and leaves frame 399 dark. Duplicating at 5
    // puts the copy at 6 and makes it the current frame, so at 399 there is no room for a copy and
    // nothing changes. A move swaps two neighbours and the current frame goes along with the moved
    // one.
    const OpCase cases[] = {
        {FrameSequenceOp::Insert, 5, true, [](int f) { return f < 5    ? f
                                                              : f == 5 ? kDark
                                                                       : f - 1; },
         5},
        {FrameSequenceOp::Insert, 0, true, [](int f) { return f == 0 ? kDark : f - 1; }, 0},
        {FrameSequenceOp::Insert, 399, true, [](int f) { return f == 399 ? kDark : f; }, 399},
        {FrameSequenceOp::Duplicate, 5, true, [](int f) { return f <= 5 ? f : f - 1; }, 6},
        {FrameSequenceOp::Duplicate, 398, true, [](int f) { return f == 399 ? 398 : f; }, 399},
        {FrameSequenceOp::Duplicate, 399, false, Same, 399},
        {FrameSequenceOp::Delete, 5, true,
         [](int f) { return f == 399 ? kDark
                            : f < 5  ? f
                                     : f + 1; }, 5},
        {FrameSequenceOp::Delete, 0, true, [](int f) { return f == 399 ? kDark : f + 1; }, 0},
        {FrameSequenceOp::Delete, 399, true, [](int f) { return f == 399 ? kDark : f; }, 399},
        {FrameSequenceOp::MoveEarlier, 5, true, [](int f) { return f == 4   ? 5
                                                                   : f == 5 ? 4
                                                                            : f; },
         4},
        {FrameSequenceOp::MoveLater, 5, true, [](int f) { return f == 6   ? 5
                                                                 : f == 5 ? 6
                                                                          : f; }, 6},
        {FrameSequenceOp::MoveLater, 398, true,
         [](int f) { return f == 399   ? 398
                            : f == 398 ? 399
                                       : f; }, 399},
        {FrameSequenceOp::MoveEarlier, 0, false, Same, 0},
        {FrameSequenceOp::MoveLater, 399, false, Same, 399},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(testing::Message() << FrameSequenceOpName(c.op) << " at " << c.at);
        auto table = NumberedTable();
        EXPECT_EQ(ApplyFrameSequenceOp(c.op, table, kValues, c.at), c.changes);
        std::vector<int> expected(FRAME_COUNT);
        for (int f = 0; f < FRAME_COUNT; ++f)
            expected[f] = c.source(f);
        // Compared in the unchanged cases as well, where it proves that a false result left the
        // table alone.
        EXPECT_EQ(Sources(table), expected);
        EXPECT_EQ(FrameAfterOp(c.op, c.at), c.current);
    }
}

TEST(FrameSequence, RefusesWhatIsOutsideTheTableAndChangesNothing) {
    struct Refused {
        int at;
        int valuesPerFrame;
        std::size_t tableSize;
    };
    // Each row breaks one argument and keeps the others valid, so a refusal can be traced to that
    // argument.
    const Refused cases[] = {
        {-1, kValues, kValues * FRAME_COUNT},
        {400, kValues, kValues * FRAME_COUNT},
        {0, 0, kValues * FRAME_COUNT},
        {0, kValues, kValues * FRAME_COUNT - 1},  // one value short of 400 frames
    };
    const FrameSequenceOp ops[] = {FrameSequenceOp::Insert, FrameSequenceOp::Duplicate,
                                   FrameSequenceOp::Delete, FrameSequenceOp::MoveEarlier,
                                   FrameSequenceOp::MoveLater};
    for (const Refused& c : cases) {
        for (FrameSequenceOp op : ops) {
            SCOPED_TRACE(testing::Message() << FrameSequenceOpName(op) << " at " << c.at);
            auto table = NumberedTable();
            // Shortens the table in the last case alone, to 799 values; the others keep all 800.
            table.resize(c.tableSize);
            const auto before = table;
            EXPECT_FALSE(ApplyFrameSequenceOp(op, table, c.valuesPerFrame, c.at));
            EXPECT_EQ(table, before);
        }
    }
    auto table = NumberedTable();
    // The frame and the table are valid here, so the refusal comes from the last argument, 2.
    EXPECT_FALSE(MoveFrame(table, kValues, 5, 2));
    EXPECT_EQ(table, NumberedTable());
}

TEST(FrameSequence, InsertThenDeleteRestoresAllButTheLastFrame) {
    auto table = NumberedTable();
    // Asserted, because the comparison below means nothing unless both steps took place. The
    // insert pushes old frame 399 out of the table, and the delete brings 17 to 398 back to their
    // places but has only a dark frame to put last.
    ASSERT_TRUE(InsertFrame(table, kValues, 17));
    ASSERT_TRUE(DeleteFrame(table, kValues, 17));
    auto sources = Sources(table);
    EXPECT_EQ(sources[398], 398);
    EXPECT_EQ(sources[399], kDark);
    // Drops the dark last frame, checked just above, so that the rest can be compared with 0 to
    // 398.
    sources.resize(399);
    std::vector<int> first(399);
    for (int f = 0; f < 399; ++f)
        first[f] = f;
    EXPECT_EQ(sources, first);
}

}  // namespace
}  // namespace qmx
