/*
 * Draws shapes into small byte frames and compares the result with expected pictures, or with
 * rules that a shape must satisfy. A Canvas owns the bytes, lends them to the drawing calls
 * through Target() and turns them back into text through Picture(), so a failed check shows
 * readable rows. Tables hold the fixed cases for shapes and gradients, while the clipping and
 * limit tests draw the same shape twice, once restricted and once whole, and compare the two cell
 * by cell. The percent and PWM conversions tested last use no frame.
 */
#include "drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace qmx {
namespace {

constexpr std::uint8_t kGuard = 0xEE;  // the bytes after the frame must keep it
// Must differ from 0, from the 77 behind 'o' and from kGuard (238). Otherwise Picture() could not
// tell the three characters apart, or a stray write could leave a guard byte looking untouched.
constexpr std::uint8_t kInk = 200;

// A frame followed by guard bytes, drawn on and read back as a picture: one string per row,
// '#' for kInk, '.' for 0, 'o' for anything else.
class Canvas {
public:
    // The whole buffer starts as guard bytes and then the frame part is zeroed, which leaves the
    // 16 bytes behind it as the guard. A 5 x 7 canvas holds 51 bytes: 35 cells and 16 guard bytes.
    Canvas(int rows, int columns)
        : rows_(rows),
          columns_(columns),
          bytes_(static_cast<std::size_t>(rows * columns) + 16, kGuard) {
        std::fill_n(bytes_.begin(), rows * columns, 0);
    }
    // The width comes from the first row, so the picture needs at least one row and the others
    // must be as long as the first.
    explicit Canvas(const std::vector<std::string>& picture)
        : Canvas(static_cast<int>(picture.size()), static_cast<int>(picture.at(0).size())) {
        for (int y = 0; y < rows_; ++y)
            for (int x = 0; x < columns_; ++x)
                At(x, y) = picture[y][x] == '#' ? kInk : picture[y][x] == 'o' ? 77 : 0;
    }

    // The span covers the guard bytes as well as the frame. A drawing that trusts the span's size
    // instead of rows and columns therefore writes into memory the canvas owns, where GuardKept()
    // sees it. The result refers to this canvas and must not outlive it; a test that needs a limit
    // sets it on the returned value.
    DrawTarget Target() { return {std::span(bytes_), rows_, columns_}; }
    // Row-major and unchecked: (3, 2) on a 7 column canvas is byte 17.
    std::uint8_t& At(int x, int y) { return bytes_[static_cast<std::size_t>(y * columns_ + x)]; }

    std::vector<std::string> Picture() {
        std::vector<std::string> rows;
        for (int y = 0; y < rows_; ++y) {
            std::string row;
            for (int x = 0; x < columns_; ++x)
                row += At(x, y) == kInk ? '#' : At(x, y) == 0 ? '.' : 'o';
            rows.push_back(row);
        }
        return rows;
    }
    bool GuardKept() const {
        return std::all_of(bytes_.begin() + rows_ * columns_, bytes_.end(),
                           [](std::uint8_t b) { return b == kGuard; });
    }

private:
    int rows_;
    int columns_;
    std::vector<std::uint8_t> bytes_;
};

struct ShapeCase {
    const char* name;
    DrawOperation operation;
    std::vector<std::string> before;  // empty: an all-zero 5 x 7 frame
    std::vector<std::string> expected;
};

// Builds an operation in kInk with 0 as its second value. Gradients need both values, so their
// cases spell out the DrawOperation instead.
DrawOperation Op(DrawShape shape, GridPoint a, GridPoint b = {}) {
    return {shape, a, b, kInk, 0};
}

// Has to stay above kShapeCases, which copies it while being initialised.
const std::vector<std::string> kEmpty5x7;

// The pictures also pin rounding. On the shallow line y is x / 3 to the nearest row: x = 2 gives
// 0.67 and so row 1, x = 5 gives 1.67 and so row 2. On the steep one the tie at row 2, where x is
// exactly 0.5, goes to column 0. A clipped rectangle gets no new edge at the frame border: from
// (-2, 2) to (3, 9) just the top edge and the right edge show.
const ShapeCase kShapeCases[] = {
    {"point",
     Op(DrawShape::Point, {3, 2}),
     kEmpty5x7,
     {".......", ".......", "...#...", ".......", "......."}},
    {"point outside",
     Op(DrawShape::Point, {7, 2}),
     kEmpty5x7,
     {".......", ".......", ".......", ".......", "......."}},
    {"line single point",
     Op(DrawShape::Line, {1, 1}, {1, 1}),
     kEmpty5x7,
     {".......", ".#.....", ".......", ".......", "......."}},
    {"line shallow",
     Op(DrawShape::Line, {0, 0}, {6, 2}),
     kEmpty5x7,
     {"##.....", "..###..", ".....##", ".......", "......."}},
    {"line steep reversed",
     Op(DrawShape::Line, {1, 4}, {0, 0}),
     kEmpty5x7,
     {"#......", "#......", "#......", ".#.....", ".#....."}},
    {"line clipped at both ends",
     Op(DrawShape::Line, {-3, 1}, {9, 1}),
     kEmpty5x7,
     {".......", "#######", ".......", ".......", "......."}},
    {"line wholly outside",
     Op(DrawShape::Line, {-3, -1}, {9, -1}),
     kEmpty5x7,
     {".......", ".......", ".......", ".......", "......."}},
    {"rectangle reversed corners",
     Op(DrawShape::Rectangle, {5, 3}, {1, 0}),
     kEmpty5x7,
     {".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
    {"rectangle single cell",
     Op(DrawShape::Rectangle, {2, 2}, {2, 2}),
     kEmpty5x7,
     {".......", ".......", "..#....", ".......", "......."}},
    {"rectangle clipped keeps only its inside edges",
     Op(DrawShape::Rectangle, {-2, 2}, {3, 9}),
     kEmpty5x7,
     {".......", ".......", "####...", "...#...", "...#..."}},
    {"filled rectangle clipped",
     Op(DrawShape::FilledRectangle, {5, -4}, {9, 1}),
     kEmpty5x7,
     {".....##", ".....##", ".......", ".......", "......."}},
    {"ellipse one cell",
     Op(DrawShape::Ellipse, {4, 1}, {4, 1}),
     kEmpty5x7,
     {".......", "....#..", ".......", ".......", "......."}},
    {"ellipse one wide is a line",
     Op(DrawShape::Ellipse, {2, 4}, {2, 0}),
     kEmpty5x7,
     {"..#....", "..#....", "..#....", "..#....", "..#...."}},
    {"ellipse one high is a line",
     Op(DrawShape::Ellipse, {6, 3}, {1, 3}),
     kEmpty5x7,
     {".......", ".......", ".......", ".######", "......."}},
    {"ellipse two by two",
     Op(DrawShape::Ellipse, {0, 0}, {1, 1}),
     kEmpty5x7,
     {"##.....", "##.....", ".......", ".......", "......."}},
    {"ellipse in the whole frame",
     Op(DrawShape::Ellipse, {0, 0}, {6, 4}),
     kEmpty5x7,
     {"..###..", ".#...#.", "#.....#", ".#...#.", "..###.."}},
    {"filled ellipse in the whole frame",
     Op(DrawShape::FilledEllipse, {6, 4}, {0, 0}),
     kEmpty5x7,
     {"..###..", ".#####.", "#######", ".#####.", "..###.."}},
    {"fill a uniform frame",
     Op(DrawShape::Fill, {3, 2}),
     kEmpty5x7,
     {"#######", "#######", "#######", "#######", "#######"}},
    {"fill bounded by other values, not through corners",
     Op(DrawShape::Fill, {0, 0}),
     {"..o....", "..o....", "ooo....", "...o...", "..o.o.."},
     {"##o....", "##o....", "ooo....", "...o...", "..o.o.."}},
    {"fill reaches around a wall",
     Op(DrawShape::Fill, {6, 4}),
     {".......", ".ooooo.", ".o...o.", ".ooooo.", "......."},
     {"#######", "#ooooo#", "#o...o#", "#ooooo#", "#######"}},
    {"fill outside the frame",
     Op(DrawShape::Fill, {-1, 0}),
     kEmpty5x7,
     {".......", ".......", ".......", ".......", "......."}},
};

TEST(Drawing, ShapesOnAFrame) {
    for (const ShapeCase& c : kShapeCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh canvas, so no ink carries over from the one before.
        Canvas canvas = c.before.empty() ? Canvas(5, 7) : Canvas(c.before);
        ApplyDrawing(canvas.Target(), c.operation);
        EXPECT_EQ(canvas.Picture(), c.expected);
        EXPECT_TRUE(canvas.GuardKept());
    }
}

// A fill that recognises finished cells by their no longer holding the old value would never
// finish when the new value equals the old one. The seed (2, 1) is an 'o', which is 77, the value
// being filled in.
TEST(Drawing, FillWithTheValueAlreadyThereChangesNothing) {
    Canvas canvas({"..o", "ooo"});
    FloodFill(canvas.Target(), {2, 1}, 77);
    EXPECT_EQ(canvas.Picture(), (std::vector<std::string>{"..o", "ooo"}));
}

// Every ellipse box up to 9 x 9 against what an ellipse outline must be: inside its box,
// touching all four sides, mirror-symmetric, 8-connected (no gaps); filled, each row one run
// that covers the outline.
TEST(Drawing, EllipseOutlinesAreClosedSymmetricAndFillWhole) {
    for (int w = 1; w <= 9; ++w) {
        for (int h = 1; h <= 9; ++h) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            // One spare cell on every side of the box, so that ink outside it lands in a visible
            // cell. The box spans columns 1 to w and rows 1 to h.
            Canvas outline(h + 2, w + 2);
            DrawEllipse(outline.Target(), {1, 1}, {w, h}, kInk, false);
            Canvas filled(h + 2, w + 2);
            // The corners are swapped compared with the outline, so this also checks that their
            // order does not matter.
            DrawEllipse(filled.Target(), {w, h}, {1, 1}, kInk, true);
            const auto o = outline.Picture();
            const auto f = filled.Picture();
            std::vector<GridPoint> points;
            for (int y = 0; y < h + 2; ++y) {
                for (int x = 0; x < w + 2; ++x) {
                    const bool on = o[y][x] == '#';
                    if (on)
                        points.push_back({x, y});
                    const bool inBox = x >= 1 && x <= w && y >= 1 && y <= h;
                    EXPECT_TRUE(inBox || (!on && f[y][x] == '.'));
                    // The mirror of column x in the box 1 to w is w + 1 - x, and the two margins
                    // map onto each other. With w = 4, column 1 pairs with 4 and column 0 with 5.
                    // Rows work the same way with h.
                    EXPECT_EQ(on, o[y][w + 1 - x] == '#');
                    EXPECT_EQ(on, o[h + 1 - y][x] == '#');
                    EXPECT_TRUE(!on || f[y][x] == '#');
                }
                // The row is a single run when the first gap after the first ink comes right
                // behind the last ink. In ".###." the first ink is at 1, the next '.' at 4 and the
                // last '#' at 3, so 4 == 3 + 1. A row without ink passes through the first half of
                // the condition.
                const auto first = f[y].find('#');
                const auto after = f[y].find('.', first);
                EXPECT_TRUE(first == std::string::npos ||
                            after == std::min(f[y].size(), f[y].rfind('#') + 1));
            }
            EXPECT_NE(o[1].find('#'), std::string::npos);
            EXPECT_NE(o[h].find('#'), std::string::npos);
            // Columns 1 and w are the left and right sides of the box; the two checks above did
            // the same for its top and bottom rows.
            EXPECT_TRUE(std::any_of(o.begin(), o.end(), [](auto& r) { return r[1] == '#'; }));
            EXPECT_TRUE(std::any_of(o.begin(), o.end(), [&](auto& r) { return r[w] == '#'; }));
            // Connected: every outline cell reached from the first through 8-neighbours.
            std::vector<GridPoint> reached{points.front()};
            // The list is its own work queue: cells appended in the loop are visited later by the
            // same loop. It is read by index because push_back may move the elements. A cell
            // enters once at most and comes from points, so equal sizes at the end mean that
            // nothing was left unreached.
            for (std::size_t i = 0; i < reached.size(); ++i) {
                for (const GridPoint& p : points) {
                    const bool near =
                        std::abs(p.x - reached[i].x) <= 1 && std::abs(p.y - reached[i].y) <= 1;
                    if (near && std::find(reached.begin(), reached.end(), p) == reached.end())
                        reached.push_back(p);
                }
            }
            EXPECT_EQ(reached.size(), points.size());
        }
    }
}

// A shape that leaves the frame is the part of the whole shape that lies inside: drawn on a
// 5 x 7 frame and on a frame large enough for all of it, shifted, the first is a window of the
// second.
TEST(Drawing, ClippedShapesAreTheVisiblePartOfTheWholeShape) {
    const DrawOperation cases[] = {
        Op(DrawShape::Ellipse, {-6, -4}, {6, 4}),   Op(DrawShape::FilledEllipse, {-3, 2}, {9, 7}),
        Op(DrawShape::Ellipse, {-1, -2}, {8, 5}),   Op(DrawShape::Line, {-4, 7}, {9, -3}),
        Op(DrawShape::Rectangle, {-2, -2}, {4, 9}), Op(DrawShape::FilledRectangle, {8, 8}, {6, 3}),
    };
    // Large enough for every case: the smallest coordinate, -6, becomes 4 and the largest, 9,
    // becomes 19, which fits the 25 rows and 27 columns of the larger frame. A new case has to fit
    // as well, or the whole shape would itself be clipped.
    constexpr int kShift = 10;
    for (const DrawOperation& op : cases) {
        SCOPED_TRACE(std::to_string(op.a.x) + "," + std::to_string(op.a.y));
        Canvas small(5, 7);
        ApplyDrawing(small.Target(), op);
        Canvas whole(5 + 2 * kShift, 7 + 2 * kShift);
        DrawOperation shifted = op;
        shifted.a = {op.a.x + kShift, op.a.y + kShift};
        shifted.b = {op.b.x + kShift, op.b.y + kShift};
        ApplyDrawing(whole.Target(), shifted);
        std::vector<std::string> window;
        // Frame cell (0, 0) sits at (10, 10) on the larger canvas, so the window is rows 10 to 14
        // and columns 10 to 16.
        for (int y = 0; y < 5; ++y)
            window.push_back(whole.Picture()[y + kShift].substr(kShift, 7));
        EXPECT_EQ(small.Picture(), window);
        EXPECT_TRUE(small.GuardKept());
    }
}

// A selection limits every shape: drawn with a limit, a frame holds the unlimited drawing inside
// the limit and its old content outside it.
TEST(Drawing, ALimitKeepsEveryShapeInsideIt) {
    const DrawLimit limit{1, 1, 5, 4};  // columns 1..4, rows 1..3
    // Seeded inside the limit on a uniform frame, so the limited fill can reach every cell of the
    // limit and match the whole fill there.
    const auto seed = Op(DrawShape::Fill, {2, 2}, {2, 2});
    // The gradient runs over columns 0 to 6, beyond the limit on both sides. Its values inside
    // must equal those of the whole drawing, so the ramp has to follow the drag and not the limit.
    const DrawOperation cases[] = {
        Op(DrawShape::Point, {0, 0}, {0, 0}),
        Op(DrawShape::Point, {3, 2}, {3, 2}),
        Op(DrawShape::Line, {0, 0}, {6, 4}),
        Op(DrawShape::Rectangle, {0, 0}, {3, 4}),
        Op(DrawShape::FilledRectangle, {2, 0}, {6, 2}),
        Op(DrawShape::Ellipse, {0, 0}, {6, 4}),
        Op(DrawShape::FilledEllipse, {0, 0}, {6, 4}),
        seed,
        {DrawShape::Gradient, {0, 0}, {6, 0}, kInk, 10},
    };
    for (const DrawOperation& op : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(op.shape)) + " at " + std::to_string(op.a.x));
        Canvas limited(5, 7);
        DrawTarget target = limited.Target();
        // Target() returns a new value, so the limit applies to this call alone while the bytes
        // are still those of the canvas.
        target.limit = limit;
        ApplyDrawing(target, op);
        Canvas whole(5, 7);
        ApplyDrawing(whole.Target(), op);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const bool inside = limit.Contains({x, y});
                // Outside the limit the old content is 0, as the canvas started blank.
                EXPECT_EQ(limited.At(x, y), inside ? whole.At(x, y) : 0) << x << "," << y;
            }
        }
        EXPECT_TRUE(limited.GuardKept());
    }

    // A fill spreads only through the limit: column 2 joins the seed only through row 2, which
    // lies outside, so it keeps its value.
    Canvas wall({
        ".#.....",
        ".#.....",
        ".......",
    });
    DrawTarget target = wall.Target();
    target.limit = DrawLimit{0, 0, 3, 2};
    ApplyDrawing(target, Op(DrawShape::Fill, {0, 0}));
    EXPECT_EQ(wall.Picture(), (std::vector<std::string>{"##.....", "##.....", "......."}));
}

TEST(Drawing, ShapesFarOutsideDrawNothingAndEndAtOnce) {
    for (DrawShape shape :
         {DrawShape::Line, DrawShape::Rectangle, DrawShape::FilledEllipse, DrawShape::Gradient}) {
        Canvas canvas(3, 3);
        // The drag crosses row 1 of the frame, so ordinary clipping would leave ink there; at this
        // distance the expected result is no drawing at all. The ends lie 4,000,000,000 apart,
        // more than a 32-bit int can hold, and stepping along such a line cell by cell would take
        // very long.
        ApplyDrawing(canvas.Target(), {shape, {-2000000000, 1}, {2000000000, 1}, kInk, kInk});
        EXPECT_EQ(canvas.Picture(), (std::vector<std::string>{"...", "...", "..."}));
    }
}

struct GradientCase {
    const char* name;
    GridPoint a;
    GridPoint b;
    std::uint8_t from;
    std::uint8_t to;
    std::vector<std::uint8_t> expected;  // 2 x 5 frame, row-major
};

// A cell's place on the drag is its projection, held between 0 and 1, and the value is
// interpolated and rounded. In the reversed drag column 1 is 3/4 of the way from 255 to 0, which
// gives 63.75 and so 64. On the diagonal from (0, 0) to (1, 1) the place is (x + y) / 2, so (1, 0)
// gets 50 and (2, 0) is held at 100.
const GradientCase kGradientCases[] = {
    {"along a row, clamped beyond both ends",
     {1, 0},
     {3, 0},
     0,
     200,
     {0, 0, 100, 200, 200, 0, 0, 100, 200, 200}},
    {"reversed drag, falling values",
     {4, 1},
     {0, 1},
     255,
     0,
     {0, 64, 128, 191, 255, 0, 64, 128, 191, 255}},
    {"down a column", {2, 0}, {2, 1}, 10, 20, {10, 10, 10, 10, 10, 20, 20, 20, 20, 20}},
    {"diagonal, by projection",
     {0, 0},
     {1, 1},
     0,
     100,
     {0, 50, 100, 100, 100, 50, 100, 100, 100, 100}},
    {"zero length changes nothing", {2, 1}, {2, 1}, 0, 255, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
};

TEST(Drawing, GradientsTakeTheProjectionOntoTheDrag) {
    for (const GradientCase& c : kGradientCases) {
        SCOPED_TRACE(c.name);
        // Starts at 7, which none of the gradients produce, so a skipped cell shows and the
        // zero-length case can prove that nothing was written.
        std::vector<std::uint8_t> frame(10, 7);
        DrawGradient({std::span(frame), 2, 5}, c.a, c.b, c.from, c.to);
        EXPECT_EQ(frame, c.expected);
    }
}

TEST(Drawing, PerceivedPercentAndPwm) {
    EXPECT_EQ(PercentToPwm(0), 0);
    EXPECT_EQ(PercentToPwm(100), 255);
    EXPECT_EQ(PercentToPwm(50), 55);  // 255 x 0.5^2.2 = 55.498
    EXPECT_EQ(PwmToPercent(0), 0);
    EXPECT_EQ(PwmToPercent(255), 100);
    EXPECT_EQ(PercentToPwm(-5), 0);
    EXPECT_EQ(PercentToPwm(150), 255);
    for (int p = 0; p <= 100; ++p) {
        SCOPED_TRACE(p);
        const int pwm = PercentToPwm(p);
        // Low percents collapse on this curve: 5 percent gives about 0.35, so 0 to 5 all become
        // PWM 0 and cannot each be recovered.
        const bool shared =
            (p > 0 && PercentToPwm(p - 1) == pwm) || (p < 100 && PercentToPwm(p + 1) == pwm);
        // A percent comes back from its PWM value unless the curve gives a neighbour the same
        // value; then it comes back as a percent with that value.
        EXPECT_TRUE(shared || PwmToPercent(pwm) == p);
        // Holds for shared values too: whichever percent comes back, it must lead to the same PWM
        // value. The next check keeps the curve from ever falling.
        EXPECT_EQ(PercentToPwm(PwmToPercent(pwm)), pwm);
        EXPECT_GE(pwm, PercentToPwm(std::max(p - 1, 0)));
    }
}

}  // namespace
}  // namespace qmx
