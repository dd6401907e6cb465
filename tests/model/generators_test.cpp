/*
 * Checks the generators that fill runs of frames: scrolling text, fades, tweens and shifts. Each
 * test prepares a table of 400 small frames filled with a marker value, runs a generator from a
 * start frame and compares the frames written, the count returned and the neighbours that must
 * keep the marker. Small helpers show a frame as text or as a list of values. A run that would
 * pass frame 399 is cut there and returns the smaller count; refused arguments return 0 and write
 * nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generators.h"

namespace qmx {
namespace {

using Table = std::vector<std::uint8_t>;

constexpr FrameShape kShape{3, 4, 12};
// Differs from the 0, 100 and 200 of the scrolling pictures, so a cell the generator skipped shows
// up as a 7.
constexpr std::uint8_t kUntouched = 7;  // what every frame holds before a generator runs

Table FilledTable(std::uint8_t value = kUntouched) {
    return Table(static_cast<std::size_t>(kShape.valuesPerFrame) * FRAME_COUNT, value);
}

// A view into the table, not a copy: the tests write start frames through it, and it is valid only
// while the table exists and keeps its size.
std::span<std::uint8_t> FrameAt(Table& table, int frame) {
    return std::span(table).subspan(static_cast<std::size_t>(frame) * kShape.valuesPerFrame,
                                    kShape.valuesPerFrame);
}

// A frame as text, one row after another separated by '/': '.' for 0, 'A' for 200, 'b' for 100,
// the value in decimal otherwise.
std::string Picture(std::span<const std::uint8_t> frame) {
    std::string text;
    for (int row = 0; row < kShape.rows; ++row) {
        if (row > 0)
            text += '/';
        for (int column = 0; column < kShape.columns; ++column) {
            const int v = frame[static_cast<std::size_t>(row * kShape.columns + column)];
            // Decimal values follow one another without a separator, so an untouched row reads
            // "7777", four values of 7.
            text += v == 0 ? std::string(".") : v == 200 ? "A" : v == 100 ? "b" : std::to_string(v);
        }
    }
    return text;
}

std::vector<std::string> Pictures(Table& table, int first, int count) {
    std::vector<std::string> pictures;
    for (int f = first; f < first + count; ++f)
        pictures.push_back(Picture(FrameAt(table, f)));
    return pictures;
}

// Two columns, two rows: full and half coverage on top, full and none below. Drawn at 200 it gives
// "Ab" over "A.".
TextStrip SmallStrip() {
    // The values are coverage, scaled by the level the text is drawn at: 128 * 200 / 255 is 100.4,
    // so half coverage becomes 100, the 'b' in the pictures.
    return TextStrip{2, 2, {255, 128, 255, 0}};
}

struct ScrollCase {
    MoveDirection direction;
    int step;
    std::vector<std::string> frames;
};

TEST(Generators, ScrollingTextEntersAtTheEdgeAndRunsUntilItHasLeft) {
    // The first frame shows one line of the strip at the edge and the run stops before a blank
    // frame. Going left by 1, the strip's left column is at 3, 2, 1, 0 and -1, which is 4 + 2 - 1
    // = 5 frames. By 3 it is at 3 and 0, and the next place, -3, would show nothing. Across the
    // movement the strip is centred: going up or down it starts at column (4 - 2) / 2 = 1.
    const ScrollCase cases[] = {
        {MoveDirection::Left,
         1,
         {"...A/...A/....", "..Ab/..A./....", ".Ab./.A../....", "Ab../A.../....",
          "b.../..../...."}},
        {MoveDirection::Left, 3, {"...A/...A/....", "Ab../A.../...."}},
        {MoveDirection::Right, 2, {"b.../..../....", ".Ab./.A../....", "...A/...A/...."}},
        {MoveDirection::Up,
         1,
         {"..../..../.Ab.", "..../.Ab./.A..", ".Ab./.A../....", ".A../..../...."}},
        {MoveDirection::Down,
         1,
         {".A../..../....", ".Ab./.A../....", "..../.Ab./.A..", "..../..../.Ab."}},
    };
    const TextStrip strip = SmallStrip();
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "direction " << static_cast<int>(c.direction) << " step " << c.step);
        const ScrollingTextOptions options{c.direction, 200, c.step};
        const int count = static_cast<int>(c.frames.size());
        // The length must be known without writing anything, and must agree with what the
        // generator then writes when there is room.
        EXPECT_EQ(ScrollingTextLength(kShape, strip, options), count);
        Table table = FilledTable();
        EXPECT_EQ(GenerateScrollingText(table, kShape, 10, strip, options), count);
        EXPECT_EQ(Pictures(table, 10, count), c.frames);
        // The frames just before and just after the run keep the marker, while within the run the
        // cells without text are set to 0.
        EXPECT_EQ(Picture(FrameAt(table, 9)), "7777/7777/7777");
        EXPECT_EQ(Picture(FrameAt(table, 10 + count)), "7777/7777/7777");
    }
}

TEST(Generators, ScrollingTextIsCentredAcrossAndCutAtTheLastFrame) {
    // A strip taller than the frame: its middle rows show (top row at floor((3 - 5) / 2) = -1).
    const TextStrip tall{1, 5, {10, 20, 30, 40, 50}};
    Table table = FilledTable();
    EXPECT_EQ(GenerateScrollingText(table, kShape, 0, tall, {MoveDirection::Left, 255, 1}), 4);
    EXPECT_EQ(Picture(FrameAt(table, 0)), "...20/...30/...40");

    // Started near the end of the table: cut after frame 399, nothing beyond.
    table = FilledTable();
    // The whole run would take 5 frames, but just 397, 398 and 399 are left. The last of them is
    // the third frame of the usual run, so the text is cut off and not sped up.
    EXPECT_EQ(
        GenerateScrollingText(table, kShape, 397, SmallStrip(), {MoveDirection::Left, 200, 1}), 3);
    EXPECT_EQ(Picture(FrameAt(table, 399)), ".Ab./.A../....");
}

// A frame whose first row is `first` and whose other values are 0.
Table Frame(std::vector<std::uint8_t> first) {
    first.resize(static_cast<std::size_t>(kShape.valuesPerFrame), 0);
    return first;
}

// Copies the frame out because a span has no comparison of its own, and so that the result stays
// valid after the table changes.
Table FrameValues(Table& table, int frame) {
    const auto values = FrameAt(table, frame);
    return Table(values.begin(), values.end());
}

TEST(Generators, FadeIncludesBothEndsAndIsCutNotCompressedAtTheEnd) {
    struct FadeCase {
        FadeDirection direction;
        int start;
        int frames;
        std::vector<Table> expected;
    };
    // Frame i of n has the level i / (n - 1), counted down when fading to black, and values are
    // rounded. With 5 frames the second level is 3/4: 255 gives 191.25 and so 191, 100 gives 75.
    // In the cut case the levels are still those of 5 frames, 0 and 1/4, so 255 ends at 64 and
    // never reaches full.
    const FadeCase cases[] = {
        {FadeDirection::ToBlack,
         5,
         3,
         {Frame({0, 1, 100, 255}), Frame({0, 1, 50, 128}), Frame({0, 0, 0, 0})}},
        {FadeDirection::FromBlack,
         5,
         3,
         {Frame({0, 0, 0, 0}), Frame({0, 1, 50, 128}), Frame({0, 1, 100, 255})}},
        {FadeDirection::ToBlack,
         5,
         5,
         {Frame({0, 1, 100, 255}), Frame({0, 1, 75, 191}), Frame({0, 1, 50, 128}),
          Frame({0, 0, 25, 64}), Frame({0, 0, 0, 0})}},
        {FadeDirection::FromBlack, 398, 5, {Frame({0, 0, 0, 0}), Frame({0, 0, 25, 64})}},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fade of " << c.frames << " from " << c.start);
        Table table = FilledTable();
        // The picture is taken from the start frame, which is also the first one written. A fade
        // from black turns that frame to 0 while the later ones still depend on its old content,
        // so the generator cannot read it back after writing.
        std::ranges::copy(Frame({0, 1, 100, 255}), FrameAt(table, c.start).begin());
        const int count = static_cast<int>(c.expected.size());
        EXPECT_EQ(GenerateFade(table, kShape, c.start, c.frames, c.direction), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(FrameValues(table, c.start + i), c.expected[i]) << "frame " << i;
        // A run cut at frame 399 has no following frame to look at.
        if (c.start + count < FRAME_COUNT) {
            EXPECT_EQ(FrameValues(table, c.start + count),
                      Table(kShape.valuesPerFrame, kUntouched));
        }
    }
}

TEST(Generators, TweenBlendsOnlyTheFramesStrictlyBetween) {
    Table table = FilledTable();
    std::ranges::copy(Frame({0, 200, 255, 1}), FrameAt(table, 10).begin());
    std::ranges::copy(Frame({255, 100, 255, 0}), FrameAt(table, 14).begin());
    // Frame 11 is a quarter of the way from 10 to 14: 0 to 255 gives 63.75 and so 64, 200 to 100
    // gives 175. Going from 1 to 0, the value is 0.75, 0.5 and 0.25, rounded to 1, 1 and 0. The
    // result counts just the three frames written, not the two ends.
    EXPECT_EQ(GenerateTween(table, kShape, 10, 14), 3);
    EXPECT_EQ(FrameValues(table, 10), Frame({0, 200, 255, 1}));
    EXPECT_EQ(FrameValues(table, 11), Frame({64, 175, 255, 1}));
    EXPECT_EQ(FrameValues(table, 12), Frame({128, 150, 255, 1}));
    EXPECT_EQ(FrameValues(table, 13), Frame({191, 125, 255, 0}));
    EXPECT_EQ(FrameValues(table, 14), Frame({255, 100, 255, 0}));
    EXPECT_EQ(FrameValues(table, 15), Table(kShape.valuesPerFrame, kUntouched));

    Table adjacent = FilledTable();
    // Neighbouring frames have nothing between them, so 0 is returned here for valid arguments
    // too.
    EXPECT_EQ(GenerateTween(adjacent, kShape, 398, 399), 0);
    EXPECT_EQ(adjacent, FilledTable());
}

TEST(Generators, ShiftMovesTheStartFrameOnePixelPerFrameWithWrapAround) {
    struct ShiftCase {
        MoveDirection direction;
        int frames;
        std::vector<Table> expected;  // after the unchanged start frame
    };
    const Table start = Frame({1, 2, 3, 4});
    // The frame count includes the start frame, so there is one expected entry fewer than frames.
    // Frame i is the start frame moved by i pixels: after four steps to the left the four columns
    // are back where they began. Moving up takes the top row round to the bottom. A count of 1
    // writes no new frame but still returns 1.
    const ShiftCase cases[] = {
        {MoveDirection::Left,
         5,
         {Frame({2, 3, 4, 1}), Frame({3, 4, 1, 2}), Frame({4, 1, 2, 3}), Frame({1, 2, 3, 4})}},
        {MoveDirection::Right, 2, {Frame({4, 1, 2, 3})}},
        {MoveDirection::Up, 2, {Table{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}}},
        {MoveDirection::Down, 2, {Table{0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}}},
        {MoveDirection::Left, 1, {}},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << static_cast<int>(c.direction));
        Table table = FilledTable();
        std::ranges::copy(start, FrameAt(table, 20).begin());
        EXPECT_EQ(GenerateShift(table, kShape, 20, c.frames, c.direction), c.frames);
        EXPECT_EQ(FrameValues(table, 20), start);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(FrameValues(table, 21 + static_cast<int>(i)), c.expected[i]) << i;
        EXPECT_EQ(FrameValues(table, 20 + c.frames), Table(kShape.valuesPerFrame, kUntouched));
    }
    Table table = FilledTable();
    // Ten frames were asked for, but only 398 and 399 exist from there, and the start frame is one
    // of the two.
    EXPECT_EQ(GenerateShift(table, kShape, 398, 10, MoveDirection::Left), 2);
}

TEST(Generators, RefusedArgumentsWriteNothing) {
    const TextStrip strip = SmallStrip();
    using Run = std::function<int(Table&, FrameShape, int)>;
    // Wraps the generators in one signature so that every refusal below runs against each of them.
    // Their other arguments are valid for an ordinary start frame, which leaves the shape, start
    // or table size of the row as the reason for the refusal.
    const std::pair<const char*, Run> generators[] = {
        {"text",
         [&](Table& t, FrameShape s, int f) {
             return GenerateScrollingText(t, s, f, strip, {MoveDirection::Left, 255, 1});
         }},
        {"fade", [](Table& t, FrameShape s,
                    int f) { return GenerateFade(t, s, f, 4, FadeDirection::ToBlack); }},
        {"tween", [](Table& t, FrameShape s, int f) { return GenerateTween(t, s, f, f + 3); }},
        {"shift", [](Table& t, FrameShape s,
                     int f) { return GenerateShift(t, s, f, 4, MoveDirection::Up); }},
    };
    struct Refusal {
        const char* why;
        FrameShape shape;
        int start;
        std::size_t tableSize;
    };
    const std::size_t full = static_cast<std::size_t>(kShape.valuesPerFrame) * FRAME_COUNT;
    // Each row has one fault. In the last, 3 x 4 LEDs need 12 values but a frame has 11, so the
    // final LED would fall into the next frame.
    const Refusal refusals[] = {
        {"start before the first frame", kShape, -1, full},
        {"start after the last frame", kShape, 400, full},
        {"table one value short", kShape, 0, full - 1},
        {"no rows", {0, 4, 12}, 0, full},
        {"fewer values per frame than LEDs", {3, 4, 11}, 0, full},
    };
    for (const auto& [name, run] : generators) {
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(testing::Message() << name << ": " << r.why);
            Table table = FilledTable();
            table.resize(r.tableSize);
            // Taken after the resize, so that the comparison also covers the table that is one
            // value short.
            const Table before = table;
            EXPECT_EQ(run(table, r.shape, r.start), 0);
            EXPECT_EQ(table, before);
        }
    }

    struct OwnRefusal {
        const char* why;
        std::function<int(Table&)> run;
    };
    // Arguments that belong to a single generator. A 2 x 2 strip needs 4 values and has 3; a step
    // of 0 would never move the text out of the frame; a fade of one frame cannot hold both of its
    // ends.
    const OwnRefusal own[] = {
        {"empty strip",
         [](Table& t) {
             return GenerateScrollingText(t, kShape, 0, {}, {MoveDirection::Left, 255, 1});
         }},
        {"step 0",
         [&](Table& t) {
             return GenerateScrollingText(t, kShape, 0, strip, {MoveDirection::Left, 255, 0});
         }},
        {"strip with too few values",
         [](Table& t) {
             return GenerateScrollingText(t, kShape, 0, TextStrip{2, 2, {255, 255, 255}},
                                          {MoveDirection::Left, 255, 1});
         }},
        {"fade of one frame",
         [](Table& t) { return GenerateFade(t, kShape, 0, 1, FadeDirection::FromBlack); }},
        {"tween to itself", [](Table& t) { return GenerateTween(t, kShape, 5, 5); }},
        {"tween backwards", [](Table& t) { return GenerateTween(t, kShape, 5, 4); }},
        {"tween past the end", [](Table& t) { return GenerateTween(t, kShape, 5, 400); }},
        {"shift of no frames",
         [](Table& t) { return GenerateShift(t, kShape, 0, 0, MoveDirection::Left); }},
    };
    for (const OwnRefusal& r : own) {
        SCOPED_TRACE(r.why);
        Table table = FilledTable();
        EXPECT_EQ(r.run(table), 0);
        // The whole table is compared, so a write in any frame is noticed and not just one near
        // the start.
        EXPECT_EQ(table, FilledTable());
    }
}

}  // namespace
}  // namespace qmx
