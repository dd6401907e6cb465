/*
 * Checks the frame tables kept for each of six chip types, the current frame and copy source
 * beside them, the colour channel conversions and the stepping of playback. Frame() and Table()
 * hand out views into the store, so a write through one is visible through another that covers the
 * same storage. Several tests use this to show which types share a table. The colour channel is
 * held outside any store and outlasts a test, so its test puts the old value back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame_store.h"

namespace qmx {
namespace {

TEST(FrameStore, StartsDarkAtFrameZeroWithNothingCopied) {
    CFrameStore store;
    for (int t = 0; t < 6; ++t) {
        const auto table = store.Table(t);
        EXPECT_EQ(table.size(),
                  static_cast<std::size_t>(CFrameStore::Shape(t).valuesPerFrame) * 400);
        EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](auto v) { return v == 0; }));
    }
    EXPECT_EQ(store.CurrentFrame(), 0);
    // -1 means that no frame has been copied yet.
    EXPECT_EQ(store.CopySource(), -1);
}

TEST(FrameStore, ShapesPerChipType) {
    // Rows, columns and values per frame, the last being the product of the first two: 9 x 16 =
    // 144 for types 4 and 5.
    const FrameShape expected[] = {{12, 16, 192}, {12, 8, 96},  {12, 8, 96},
                                   {12, 12, 144}, {9, 16, 144}, {9, 16, 144}};
    for (int t = 0; t < 6; ++t) {
        const FrameShape s = CFrameStore::Shape(t);
        EXPECT_EQ(s.rows, expected[t].rows);
        EXPECT_EQ(s.columns, expected[t].columns);
        EXPECT_EQ(s.valuesPerFrame, expected[t].valuesPerFrame);
    }
}

TEST(FrameStore, TypesOneAndTwoShareATableFourAndFiveDoNot) {
    CFrameStore store;
    store.Frame(1, 10)[5] = 0x42;
    EXPECT_EQ(store.Frame(2, 10)[5], 0x42);
    // The last value of the last frame: with 96 values per frame the highest index is 95. Together
    // with the write through type 1, this shows the sharing in both directions.
    store.Frame(2, 399)[95] = 0x17;
    EXPECT_EQ(store.Frame(1, 399)[95], 0x17);

    // Types 3, 4 and 5 all have 144 values per frame, so equal size alone must not make them share
    // storage.
    store.Frame(4, 3)[0] = 0x99;
    EXPECT_EQ(store.Frame(5, 3)[0], 0);
    EXPECT_EQ(store.Frame(3, 3)[0], 0);
    EXPECT_EQ(store.Frame(0, 3)[0], 0);
}

TEST(FrameStore, FramesAreRowMajorAndBackToBack) {
    CFrameStore store;
    store.Frame(0, 1)[1 * 16 + 2] = 7;  // row 1, column 2 of frame 1
    // Frame 1 starts at 192 and row 1, column 2 lies 1 * 16 + 2 = 18 values further on, which
    // makes index 210.
    EXPECT_EQ(store.Table(0)[192 + 18], 7);
    EXPECT_EQ(store.Frame(0, 399).data(), store.Table(0).data() + 399 * 192);
}

TEST(FrameStore, CopiesWithinTheTableOfOneChipType) {
    CFrameStore store;
    // The source is a frame number without a chip type. Which table it refers to is decided at the
    // paste, by the type passed to CopyFrame.
    store.SetCopySource(5);  // copied while type 0 was selected
    for (std::size_t i = 0; i < 144; ++i) {
        store.Frame(3, 5)[i] = static_cast<std::uint8_t>(i);
        // A different content at the same frame of type 4, so that a copy reading the wrong table
        // would be noticed.
        store.Frame(4, 5)[i] = 0xEE;
    }
    store.CopyFrame(3, store.CopySource(), 9);  // pasted with type 3 selected
    EXPECT_TRUE(std::ranges::equal(store.Frame(3, 9), store.Frame(3, 5)));
    EXPECT_EQ(store.Frame(4, 9)[0], 0);

    // Copying a frame onto itself must leave it intact.
    store.CopyFrame(3, 9, 9);
    EXPECT_TRUE(std::ranges::equal(store.Frame(3, 9), store.Frame(3, 5)));
    store.CopyFrame(3, 5, 399);
    EXPECT_EQ(store.Frame(3, 399)[143], 143);
}

TEST(FrameStore, IndexesStayInsideTheTables) {
    CFrameStore store;
    store.SetCurrentFrame(57);
    EXPECT_EQ(store.CurrentFrame(), 57);
    store.SetCurrentFrame(400);
    EXPECT_EQ(store.CurrentFrame(), 399);
    store.SetCurrentFrame(-3);
    EXPECT_EQ(store.CurrentFrame(), 0);
    // Any negative source becomes -1, none, and is not pulled up to frame 0; a source that is too
    // large is held at 399.
    store.SetCopySource(-5);
    EXPECT_EQ(store.CopySource(), -1);
    store.SetCopySource(1000);
    EXPECT_EQ(store.CopySource(), 399);

    // Out-of-range frames and types are clamped for access and ignored for copies.
    EXPECT_EQ(store.Frame(0, 400).data(), store.Frame(0, 399).data());
    EXPECT_EQ(store.Frame(0, -1).data(), store.Frame(0, 0).data());
    EXPECT_EQ(store.Frame(9, 0).data(), store.Frame(5, 0).data());
    EXPECT_EQ(store.Frame(-1, 0).data(), store.Frame(0, 0).data());
    // A nonzero value in frame 0 makes a clamped copy visible. If 400 were clamped to 399, or -1
    // to 0, the 1 would turn up in frame 399 or frame 3.
    store.Frame(0, 0)[0] = 1;
    store.CopyFrame(0, 0, 400);
    store.CopyFrame(0, -1, 3);
    EXPECT_EQ(store.Frame(0, 399)[0], 0);
    EXPECT_EQ(store.Frame(0, 3)[0], 0);
}

TEST(ColorChannel, CarriesTheValueInTheSelectedByte) {
    struct Case {
        int channel;
        int value;
        std::uint32_t color;
    };
    // Channel n is the byte at bit 8 * n. Just the low eight bits of the value are carried: 0x1FF
    // on channel 2 gives 0xFF0000 and does not spill into the byte above. A channel outside 0 to 2
    // gives 0 in both directions.
    const Case cases[] = {{2, 0x80, 0x800000}, {2, 0x1FF, 0xFF0000}, {1, 0x12, 0x1200},
                          {0, 0xAB, 0xAB},     {3, 0x12, 0},         {-1, 0x12, 0}};
    const int saved = ColorChannel();
    for (const Case& c : cases) {
        SetColorChannel(c.channel);
        EXPECT_EQ(ValueToColor(c.value), c.color) << c.channel;
        EXPECT_EQ(ColorToValue(0x00332211u),
                  c.channel >= 0 && c.channel <= 2 ? (0x332211 >> (8 * c.channel)) & 0xFF : 0)
            << c.channel;
    }
    SetColorChannel(saved);
    // Requires that the channel was 2 when this test began, so a test that changes it has to
    // restore it as well.
    EXPECT_EQ(ColorChannel(), 2);
}

TEST(Playback, LoopsBackAfterTheFrameBeforeTheLoopEnd) {
    struct Case {
        int index, loopEnd, next;
    };
    // The loop end itself is not shown: from 398 with loop end 399 the next index would be 399, so
    // playback returns to 0.
    const Case cases[] = {
        {0, 2, 1},       {1, 2, 0},     // frames 0 and 1
        {0, 1, 0},       {0, 0, 0},     // loop end 1 or 0: frame 0 every time
        {5, 0, 0},       {300, 10, 0},  // already past the loop end: straight back to 0
        {398, 399, 0},   {397, 399, 398},
        {398, 400, 399}, {399, 400, 0},  // never past the last frame
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextPlaybackFrame(c.index, c.loopEnd), c.next)
            << "index " << c.index << ", loop end " << c.loopEnd;
    }
}

TEST(Playback, PingPongTurnsAtBothEndsOfTheLoop) {
    // Frames shown by successive ticks from frame 0 going on.
    struct Case {
        int loopEnd;
        std::vector<int> frames;
    };
    // The frames at the two ends are shown once per turn, not twice. With loop end 3 the frames
    // are 0, 1 and 2, so 2 is followed directly by 1. With one frame in the loop there is nowhere
    // to turn and 0 repeats.
    const Case cases[] = {
        {0, {0, 0, 0}},
        {1, {0, 0, 0}},
        {2, {1, 0, 1, 0}},
        {3, {1, 2, 1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        PlaybackStep step{0, 1};
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            // Frame and direction both go into the next tick; dropping the direction would lose
            // the way back.
            step = NextPingPongFrame(step.frame, c.loopEnd, step.direction);
            EXPECT_EQ(step.frame, c.frames[i]) << "loop end " << c.loopEnd << ", tick " << i;
        }
    }
}

TEST(Playback, PingPongKeepsWithinTheLoopAndTheStore) {
    struct Case {
        int index, loopEnd, direction;
        PlaybackStep next;
    };
    // The direction changes on the tick that leaves an end, not on the one that arrives there: 1
    // going back gives frame 0 still with -1, and the next tick gives frame 1 with 1. An index
    // outside the loop restarts at 0 going forward, whichever way it was going.
    const Case cases[] = {
        {398, 400, 1, {399, 1}},  {399, 400, 1, {398, -1}},  // turns at the store's last frame
        {398, 399, 1, {397, -1}}, {1, 399, -1, {0, -1}},     // the default loop end
        {0, 399, -1, {1, 1}},     {300, 10, 1, {0, 1}},      // beyond the loop end: back to 0
        {300, 10, -1, {0, 1}},    {9, 10, -1, {8, -1}},     {5, 0, -1, {0, 1}}, {-3, 10, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        const PlaybackStep next = NextPingPongFrame(c.index, c.loopEnd, c.direction);
        EXPECT_EQ(next.frame, c.next.frame) << "index " << c.index << ", loop end " << c.loopEnd;
        EXPECT_EQ(next.direction, c.next.direction)
            << "index " << c.index << ", loop end " << c.loopEnd;
    }
}

}  // namespace
}  // namespace qmx
