/*
 * Draws shapes into a row-major grid of PWM values. ApplyDrawing picks the routine for an
 * operation, and each routine first checks that the target is usable before it writes cells in
 * place. The outline shapes, and the filled forms of rectangle and ellipse, write through Plot,
 * which drops points outside the frame or the limit. FloodFill and DrawGradient make that test
 * themselves and then write directly. Nothing is kept between calls; the last two functions
 * convert between percent and PWM and touch no target.
 */
#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qmx {

namespace {

bool WithinLimit(GridPoint p) {
    return std::abs(p.x) <= kDrawLimit && std::abs(p.y) <= kDrawLimit;
}

// The sign tests come first because a negative row or column count would turn into a huge number
// in the size_t product. A span longer than needed is accepted.
bool Usable(const DrawTarget& target) {
    return target.rows > 0 && target.columns > 0 &&
           target.values.size() >=
               static_cast<std::size_t>(target.rows) * static_cast<std::size_t>(target.columns);
}

// Contains has to pass before At, which computes an index without checking it.
void Plot(const DrawTarget& target, GridPoint p, std::uint8_t value) {
    if (target.Contains(p))
        target.At(p) = value;
}

// Every point of the ellipse outline inside the box x0..x1, y0..y1 (x0 <= x1, y0 <= y1), each
// handed to plot, clipped or not. An error-term walk over the four quadrants at once, in 64-bit
// integers; the outline is 8-connected, and a box one cell wide or high gives a line.
template <typename PlotFn>
void WalkEllipse(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, PlotFn plot) {
    // For corners up to 65536 either way, a and b reach 131072, so 4 * a * b * b can come to about
    // 2^53. That is why the terms are 64-bit.
    std::int64_t a = x1 - x0;
    const std::int64_t b = y1 - y0;
    std::int64_t b1 = b & 1;
    std::int64_t dx = 4 * (1 - a) * b * b;
    std::int64_t dy = 4 * (b1 + 1) * a * a;
    std::int64_t err = dx + dy + b1 * a * a;
    // The walk starts on the middle row, or on the two middle rows when the height difference is
    // odd, and works outwards. With b = 3 the starting rows are the box's rows 2 and 1, with b = 2
    // both are row 1.
    y0 += (b + 1) / 2;
    y1 = y0 - b1;
    // From here on a and b1 hold the constant increments of dy and dx, no longer the width and the
    // parity, so y1 above has to be set first.
    a = 8 * a * a;
    b1 = 8 * b * b;
    do {
        plot(x1, y0);
        plot(x0, y0);
        plot(x0, y1);
        plot(x1, y1);
        // For the box 0..4 by 0..2, err starts at 16, dx at -48 and dy at 64. The first pass plots
        // (4,1) and (0,1) and then steps both ways, the second plots columns 1 and 3 on rows 0 and
        // 2, the third column 2 on both rows.
        const std::int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b1;
            err += dx;
        }
    } while (x0 <= x1);
    // A flat ellipse stops before its tips: finish them.
    while (y0 - y1 <= b) {
        // The loop above has already stepped x0 and x1 past each other, hence the - 1 and + 1. For
        // a box one cell wide this loop draws nearly the whole line.
        plot(x0 - 1, y0);
        plot(x1 + 1, y0++);
        plot(x0 - 1, y1);
        plot(x1 + 1, y1--);
    }
}

}  // namespace

void DrawPoint(const DrawTarget& target, GridPoint p, std::uint8_t value) {
    if (Usable(target))
        Plot(target, p, value);
}

void DrawLine(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t value) {
    if (!Usable(target) || !WithinLimit(a) || !WithinLimit(b))
        return;
    // dy is kept negative so that err = dx + dy holds both distances in one number. From (0,0) to
    // (3,1), err starts at 2 and the cells are (0,0), (1,0), (2,1) and (3,1).
    const int dx = std::abs(b.x - a.x);
    const int dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1;
    const int sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    GridPoint p = a;
    for (;;) {
        Plot(target, p, value);
        // The test follows Plot, so the end point is drawn too and a line with a == b gives one
        // cell.
        if (p == b)
            break;
        // Both tests use this one value, taken before err changes; a diagonal step is the case
        // where both pass.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.y += sy;
        }
    }
}

void DrawRectangle(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t value,
                   bool filled) {
    if (!Usable(target) || !WithinLimit(a) || !WithinLimit(b))
        return;
    const int left = std::min(a.x, b.x);
    const int right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int bottom = std::max(a.y, b.y);
    // The loops cover only the part inside the frame, but the edges are compared with the
    // unclipped box. With corners (-2,1) and (3,4), column 0 is no edge and stays untouched on
    // rows 2 and 3 of an outline.
    for (int y = std::max(top, 0); y <= std::min(bottom, target.rows - 1); ++y) {
        const bool edgeRow = y == top || y == bottom;
        for (int x = std::max(left, 0); x <= std::min(right, target.columns - 1); ++x) {
            if (filled || edgeRow || x == left || x == right)
                Plot(target, {x, y}, value);
        }
    }
}

void DrawEllipse(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t value,
                 bool filled) {
    if (!Usable(target) || !WithinLimit(a) || !WithinLimit(b))
        return;
    const std::int64_t x0 = std::min(a.x, b.x);
    const std::int64_t x1 = std::max(a.x, b.x);
    const std::int64_t y0 = std::min(a.y, b.y);
    const std::int64_t y1 = std::max(a.y, b.y);
    // Per row of the frame, the outline's leftmost and rightmost column (clipped or not).
    std::vector<std::int64_t> low(static_cast<std::size_t>(target.rows), INT64_MAX);
    std::vector<std::int64_t> high(static_cast<std::size_t>(target.rows), INT64_MIN);
    WalkEllipse(x0, y0, x1, y1, [&](std::int64_t x, std::int64_t y) {
        // Rows outside the frame must be skipped before y is used as an index into low and high.
        if (y < 0 || y >= target.rows)
            return;
        const auto row = static_cast<std::size_t>(y);
        // Recorded even when x lies outside the frame, so that a filled ellipse cut by the left or
        // right border is still filled up to that border.
        low[row] = std::min(low[row], x);
        high[row] = std::max(high[row], x);
        if (!filled && x >= 0 && x < target.columns)
            Plot(target, {static_cast<int>(x), static_cast<int>(y)}, value);
    });
    if (!filled)
        return;
    for (int y = 0; y < target.rows; ++y) {
        const auto row = static_cast<std::size_t>(y);
        // A row the outline never reached still has INT64_MAX and INT64_MIN here, so from exceeds
        // to and nothing is filled.
        const std::int64_t from = std::max<std::int64_t>(low[row], 0);
        const std::int64_t to = std::min<std::int64_t>(high[row], target.columns - 1);
        for (std::int64_t x = from; x <= to; ++x)
            Plot(target, {static_cast<int>(x), y}, value);
    }
}

void FloodFill(const DrawTarget& target, GridPoint seed, std::uint8_t value) {
    if (!Usable(target) || !target.Contains(seed))
        return;
    const std::uint8_t old = target.At(seed);
    // If the new value equalled the old one, painted cells would still match and be queued again
    // without end.
    if (old == value)
        return;
    std::vector<GridPoint> pending{seed};
    target.At(seed) = value;
    while (!pending.empty()) {
        const GridPoint p = pending.back();
        pending.pop_back();
        for (const GridPoint step :
             {GridPoint{1, 0}, GridPoint{-1, 0}, GridPoint{0, 1}, GridPoint{0, -1}}) {
            const GridPoint next{p.x + step.x, p.y + step.y};
            if (target.Contains(next) && target.At(next) == old) {
                // Cells are painted when queued, not when taken out, so no cell enters pending
                // twice and the list stays within the number of cells in the frame.
                target.At(next) = value;
                pending.push_back(next);
            }
        }
    }
}

void DrawGradient(const DrawTarget& target, GridPoint a, GridPoint b, std::uint8_t from,
                  std::uint8_t to) {
    // Equal points would make length2 zero and the division below undefined.
    if (!Usable(target) || !WithinLimit(a) || !WithinLimit(b) || a == b)
        return;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    for (int y = 0; y < target.rows; ++y) {
        for (int x = 0; x < target.columns; ++x) {
            // The loops already stay inside the frame, so only the limit is left to test.
            if (!target.limit.Contains({x, y}))
                continue;
            // With a = (0,0), b = (4,0) and values 0 to 200, column 1 gets t = 0.25 and the value
            // 50 on every row, and columns from 4 on get 200. A falling gradient works too, as to
            // - from is a signed int.
            const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0);
            target.At({x, y}) = static_cast<std::uint8_t>(std::lround(from + t * (to - from)));
        }
    }
}

// Point and Fill ignore op.b, and a shape value outside the enum draws nothing.
void ApplyDrawing(const DrawTarget& target, const DrawOperation& op) {
    switch (op.shape) {
        case DrawShape::Point:
            DrawPoint(target, op.a, op.value);
            return;
        case DrawShape::Line:
            DrawLine(target, op.a, op.b, op.value);
            return;
        case DrawShape::Rectangle:
        case DrawShape::FilledRectangle:
            DrawRectangle(target, op.a, op.b, op.value, op.shape == DrawShape::FilledRectangle);
            return;
        case DrawShape::Ellipse:
        case DrawShape::FilledEllipse:
            DrawEllipse(target, op.a, op.b, op.value, op.shape == DrawShape::FilledEllipse);
            return;
        case DrawShape::Fill:
            FloodFill(target, op.a, op.value);
            return;
        case DrawShape::Gradient:
            DrawGradient(target, op.a, op.b, op.value, op.toValue);
            return;
    }
}

// 50 percent gives 55. Percents 1 to 5 all round to 0, so low settings do not survive the way
// there and back.
int PercentToPwm(int percent) {
    const double p = std::clamp(percent, 0, 100) / 100.0;
    return static_cast<int>(std::lround(255.0 * std::pow(p, 2.2)));
}

// 55 gives 50 percent again, but 1 gives 8 percent although PercentToPwm reaches 1 from 6 percent.
int PwmToPercent(int pwm) {
    const double v = std::clamp(pwm, 0, 255) / 255.0;
    return static_cast<int>(std::lround(100.0 * std::pow(v, 1.0 / 2.2)));
}

}  // namespace qmx
