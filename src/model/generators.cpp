/*
 * Writes runs of frames into the caller's table, each through a span that covers just one frame's
 * rows x columns cells. Arguments are checked before the first write, so a refusal leaves the
 * table unchanged. Values are mixed in integer arithmetic with one shared rounding rule. Movement
 * comes either from placing a text strip afresh in each frame or from scrolling a copy of the
 * frame before.
 */
#include "generators.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "frame_tools.h"

namespace qmx {

namespace {

using Index = std::size_t;

bool Accepts(std::span<const std::uint8_t> table, FrameShape shape, int start) {
    return shape.rows >= 1 && shape.columns >= 1 &&
           shape.valuesPerFrame >= shape.rows * shape.columns && start >= 0 &&
           start < FRAME_COUNT &&
           table.size() >= static_cast<Index>(shape.valuesPerFrame) * FRAME_COUNT;
}

std::span<std::uint8_t> FrameOf(std::span<std::uint8_t> table, FrameShape shape, int frame) {
    // Values in the frame's slot past rows x columns stay outside the span. Accepts must have
    // passed first, as subspan does not refuse a bad range.
    return table.subspan(static_cast<Index>(shape.valuesPerFrame) * static_cast<Index>(frame),
                         static_cast<Index>(shape.rows) * static_cast<Index>(shape.columns));
}

// Frames [start, start + wanted) cut at the end of the table.
int Bounded(int start, int wanted) {
    return std::min(wanted, FRAME_COUNT - start);
}

// Plain division drops towards zero, which would misplace an oversized strip: -3 / 2 is -1, while
// the floor is -((3 + 1) / 2) = -2.
int FloorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// round(numerator / denominator) for non-negative values.
std::uint8_t RoundedQuotient(long numerator, long denominator) {
    // Adding half the denominator first rounds halves up: 255 / 2 becomes (510 + 2) / 4 = 128. The
    // quotient must not exceed 255, or the cast would wrap it.
    return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
}

// Where the strip's top-left corner is in frame i of the scrolling text.
struct Placement {
    int x;
    int y;
};

// With nothing travelled, one line of the strip is inside the frame: moving left, its column 0 is
// at the last column; moving right, its last column is at column 0.
Placement StripPlacement(FrameShape shape, const TextStrip& strip, MoveDirection direction,
                         int travelled) {
    const int acrossX = FloorHalf(shape.columns - strip.width);
    const int acrossY = FloorHalf(shape.rows - strip.height);
    switch (direction) {
        case MoveDirection::Left:
            return {shape.columns - 1 - travelled, acrossY};
        case MoveDirection::Right:
            return {1 - strip.width + travelled, acrossY};
        case MoveDirection::Up:
            return {acrossX, shape.rows - 1 - travelled};
        case MoveDirection::Down:
            return {acrossX, 1 - strip.height + travelled};
    }
    return {0, 0};
}

void DrawStrip(std::span<std::uint8_t> frame, FrameShape shape, const TextStrip& strip,
               Placement at, std::uint8_t value) {
    std::fill(frame.begin(), frame.end(), std::uint8_t{0});
    // Cutting the loops to the overlap keeps the coordinates passed to At inside the strip;
    // without an overlap the loops do not run.
    const int rowBegin = std::max(0, at.y);
    const int rowEnd = std::min(shape.rows, at.y + strip.height);
    const int columnBegin = std::max(0, at.x);
    const int columnEnd = std::min(shape.columns, at.x + strip.width);
    for (int row = rowBegin; row < rowEnd; ++row) {
        for (int column = columnBegin; column < columnEnd; ++column) {
            const int coverage = strip.At(column - at.x, row - at.y);
            if (coverage != 0)
                frame[static_cast<Index>(row * shape.columns + column)] =
                    RoundedQuotient(long{value} * coverage, 255);
        }
    }
}

FrameTool ScrollTool(MoveDirection direction) {
    switch (direction) {
        case MoveDirection::Left:
            return FrameTool::ScrollLeft;
        case MoveDirection::Right:
            return FrameTool::ScrollRight;
        case MoveDirection::Up:
            return FrameTool::ScrollUp;
        case MoveDirection::Down:
            return FrameTool::ScrollDown;
    }
    return FrameTool::ScrollLeft;
}

}  // namespace

int ScrollingTextLength(FrameShape shape, const TextStrip& strip,
                        const ScrollingTextOptions& options) {
    if (strip.width < 1 || strip.height < 1 || options.step < 1)
        return 0;
    const bool sideways =
        options.direction == MoveDirection::Left || options.direction == MoveDirection::Right;
    const long path =
        sideways ? long{shape.columns} + strip.width : long{shape.rows} + strip.height;
    // The last position is path - 2 pixels after the first. 16 columns and a strip 10 wide give a
    // path of 26, so 25 frames at step 1 and 24 / 5 + 1 = 5 at step 5.
    const long frames = (path - 2) / options.step + 1;
    return static_cast<int>(std::min<long>(frames, FRAME_COUNT));
}

int GenerateScrollingText(std::span<std::uint8_t> table, FrameShape shape, int start,
                          const TextStrip& strip, const ScrollingTextOptions& options) {
    if (!Accepts(table, shape, start) ||
        strip.coverage.size() < static_cast<Index>(std::max(strip.width, 0)) *
                                    static_cast<Index>(std::max(strip.height, 0)))
        return 0;
    const int length = ScrollingTextLength(shape, strip, options);
    if (length == 0)
        return 0;
    const int written = Bounded(start, length);
    for (int i = 0; i < written; ++i) {
        const Placement at = StripPlacement(shape, strip, options.direction, i * options.step);
        DrawStrip(FrameOf(table, shape, start + i), shape, strip, at, options.value);
    }
    return written;
}

int GenerateFade(std::span<std::uint8_t> table, FrameShape shape, int start, int frames,
                 FadeDirection direction) {
    if (!Accepts(table, shape, start) || frames < 2)
        return 0;
    const auto source = FrameOf(table, shape, start);
    // The start frame is also the first one written, and a fade from black darkens it at once, so
    // its picture is copied beforehand.
    const std::vector<std::uint8_t> picture(source.begin(), source.end());
    const int written = Bounded(start, frames);
    // Taken from the requested length, not the written one, so a cut fade keeps its pace. Over 5
    // frames to black, 200 goes 200, 150, 100, 50, 0. A single frame would make this divisor 0.
    const long last = frames - 1;
    for (int i = 0; i < written; ++i) {
        const long weight = direction == FadeDirection::ToBlack ? last - i : i;
        auto frame = FrameOf(table, shape, start + i);
        for (Index k = 0; k < picture.size(); ++k)
            frame[k] = RoundedQuotient(picture[k] * weight, last);
    }
    return written;
}

int GenerateTween(std::span<std::uint8_t> table, FrameShape shape, int start, int to) {
    if (!Accepts(table, shape, start) || to <= start || to >= FRAME_COUNT)
        return 0;
    // Both ends are views into the table; no copy is needed because the loop writes only the
    // frames strictly between them. From 10 to 20 over a distance of 4 it writes 13, 15 and 18.
    const auto from = FrameOf(table, shape, start);
    const auto target = FrameOf(table, shape, to);
    const long distance = to - start;
    for (int j = 1; j < distance; ++j) {
        auto frame = FrameOf(table, shape, start + j);
        for (Index k = 0; k < frame.size(); ++k)
            frame[k] = RoundedQuotient(from[k] * (distance - j) + target[k] * long{j}, distance);
    }
    return static_cast<int>(distance - 1);
}

int GenerateShift(std::span<std::uint8_t> table, FrameShape shape, int start, int frames,
                  MoveDirection direction) {
    if (!Accepts(table, shape, start) || frames < 1)
        return 0;
    const int written = Bounded(start, frames);
    const FrameTool tool = ScrollTool(direction);
    // Each frame is made from the one just before it, so the loop must ascend; the single steps
    // add up to i pixels. The start frame is not written but counts in the result.
    for (int i = 1; i < written; ++i) {
        const auto previous = FrameOf(table, shape, start + i - 1);
        auto frame = FrameOf(table, shape, start + i);
        std::copy(previous.begin(), previous.end(), frame.begin());
        ApplyFrameTool(tool, frame, shape.rows, shape.columns);
    }
    return written;
}

}  // namespace qmx
