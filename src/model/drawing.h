// Drawing on one frame of rows x columns PWM values in row-major order: points, lines,
// rectangles, ellipses, flood fill and linear gradients, and the perceived-brightness scale.
// Coordinates are a column x and a row y from 0. Points outside the frame, or outside the target's
// limit (a selection), are clipped: nothing is ever written outside them. Shapes with a coordinate
// beyond +-kDrawLimit draw nothing, so that no drawing runs for long or overflows.
#pragma once

#include <cstdint>
#include <span>

namespace qmx {

inline constexpr int kDrawLimit = 1 << 16;

struct GridPoint {
    int x = 0;  // column
    int y = 0;  // row
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// The cells drawing may change: columns left .. right - 1, rows top .. bottom - 1. The default
// leaves the whole frame open.
struct DrawLimit {
    int left = 0;
    int top = 0;
    int right = kDrawLimit;
    int bottom = kDrawLimit;

    bool Contains(GridPoint p) const {
        return p.x >= left && p.y >= top && p.x < right && p.y < bottom;
    }
};

// One frame to draw on; values must hold at least rows x columns bytes. Only cells inside both
// the frame and the limit are written; a fill spreads only through them.
struct DrawTarget {
    std::span<std::uint8_t> values;
    int rows = 0;
    int columns = 0;
    DrawLimit limit{};

    bool Contains(GridPoint p) const {
        return p.x >= 0 && p.y >= 0 && p.x < columns && p.y < rows && limit.Contains(p);
    }
    // The value at p; p must lie inside.
    std::uint8_t& At(GridPoint p) const {
        return values[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(p.x)];
    }
};

enum class DrawShape {
    Point,            // a
    Line,             // from a to b, both ends included
    Rectangle,        // outline of the box with corners a and b, in any order
    FilledRectangle,  //
    Ellipse,          // outline of the ellipse inside the box with corners a and b
    FilledEllipse,    //
    Fill,             // 4-connected area of cells equal to the one at a
    Gradient,         // every cell from value (at a) to toValue (at b)
};

struct DrawOperation {
    DrawShape shape = DrawShape::Point;
    GridPoint a;
    GridPoint b;
    std::uint8_t value = 0;
    std::uint8_t toValue = 0;  // Gradient only
};

// Applies one operation; the single entry point the editor and the command line share.
void ApplyDrawing(const DrawTarget& target, const DrawOperation& operation);

void DrawPoint(const DrawTarget& target, GridPoint p, std::uint8_t value);
// Bresenham's line.
void DrawLine(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t value);
void DrawRectangle(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t value,
                   bool filled);
// The outline is 8-connected without gaps; a box one cell wide or high gives a line.
void DrawEllipse(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t value,
                 bool filled);
// Nothing happens when the seed lies outside or already holds the value.
void FloodFill(const DrawTarget& target, GridPoint seed, std::uint8_t value);
// Each cell gets the value of its projection onto a -> b, clamped to the ends and rounded. A
// drag of zero length has no direction and changes nothing.
void DrawGradient(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t from,
                  std::uint8_t to);

// Perceived brightness with gamma 2.2: PWM = round(255 x (percent / 100)^2.2), percent clamped
// to 0..100; and back, the percent rounded, for showing a PWM value.
int PercentToPwm(int percent);
int PwmToPercent(int pwm);

}  // namespace qmx
