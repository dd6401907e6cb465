/*
 * Changes one row-major frame in place: a single dispatcher checks the size once, then hands the
 * checked counts to small helpers or does the work itself. The helpers make no checks of their own
 * and depend on that order. Whatever the span holds beyond rows x columns stays as it is, and no
 * state is kept between calls.
 */
#include "frame_tools.h"

#include <algorithm>
#include <cstddef>

namespace qmx {

namespace {

using Index = std::size_t;

void FlipRows(std::span<std::uint8_t> frame, Index rows, Index columns) {
    // Each row of the top half is swapped with its mirror row; going on past rows / 2 would undo
    // the swaps. With 5 rows, 0 and 4, then 1 and 3 change places and row 2 stays.
    for (Index r = 0; r < rows / 2; ++r) {
        std::swap_ranges(frame.begin() + static_cast<std::ptrdiff_t>(r * columns),
                         frame.begin() + static_cast<std::ptrdiff_t>((r + 1) * columns),
                         frame.begin() + static_cast<std::ptrdiff_t>((rows - 1 - r) * columns));
    }
}

void FlipColumns(std::span<std::uint8_t> frame, Index rows, Index columns) {
    for (Index r = 0; r < rows; ++r) {
        auto row = frame.begin() + static_cast<std::ptrdiff_t>(r * columns);
        std::reverse(row, row + static_cast<std::ptrdiff_t>(columns));
    }
}

// Rotates the rows so that row `by` becomes row 0 (by = 1: up; rows - 1: down).
void RotateRows(std::span<std::uint8_t> frame, Index rows, Index columns, Index by) {
    std::rotate(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(by * columns),
                frame.begin() + static_cast<std::ptrdiff_t>(rows * columns));
}

// Rotates every row so that column `by` becomes column 0 (by = 1: left; columns - 1: right).
void RotateColumns(std::span<std::uint8_t> frame, Index rows, Index columns, Index by) {
    for (Index r = 0; r < rows; ++r) {
        auto row = frame.begin() + static_cast<std::ptrdiff_t>(r * columns);
        std::rotate(row, row + static_cast<std::ptrdiff_t>(by),
                    row + static_cast<std::ptrdiff_t>(columns));
    }
}

}  // namespace

std::string_view FrameToolName(FrameTool tool) {
    switch (tool) {
        case FrameTool::FlipLeftRight:
            return "Flip left-right";
        case FrameTool::FlipTopBottom:
            return "Flip top-bottom";
        case FrameTool::Invert:
            return "Invert";
        case FrameTool::Rotate180:
            return "Rotate 180 degrees";
        case FrameTool::ScrollUp:
            return "Scroll up";
        case FrameTool::ScrollDown:
            return "Scroll down";
        case FrameTool::ScrollLeft:
            return "Scroll left";
        case FrameTool::ScrollRight:
            return "Scroll right";
    }
    return "";
}

void ApplyFrameTool(FrameTool tool, std::span<std::uint8_t> frame, int rows, int columns) {
    // Counts below 1 are turned away first, since a negative one would become huge when made
    // unsigned. The factors are widened before multiplying, so the product is not formed in int.
    if (rows < 1 || columns < 1 ||
        frame.size() < static_cast<Index>(rows) * static_cast<Index>(columns))
        return;
    const auto r = static_cast<Index>(rows);
    const auto c = static_cast<Index>(columns);
    switch (tool) {
        case FrameTool::FlipLeftRight:
            FlipColumns(frame, r, c);
            break;
        case FrameTool::FlipTopBottom:
            FlipRows(frame, r, c);
            break;
        case FrameTool::Invert:
            for (Index i = 0; i < r * c; ++i)
                frame[i] = static_cast<std::uint8_t>(255 - frame[i]);
            break;
        case FrameTool::Rotate180:
            // Reversing the row-major run turns both axes at once: in a 2 x 3 frame, cell (0, 1)
            // at position 1 goes to position 4, which is cell (1, 1).
            std::reverse(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(r * c));
            break;
        case FrameTool::ScrollUp:
            // The remainder keeps the shift a valid row index: with one row it is 0 and nothing
            // moves.
            RotateRows(frame, r, c, 1 % r);
            break;
        case FrameTool::ScrollDown:
            RotateRows(frame, r, c, r - 1);
            break;
        case FrameTool::ScrollLeft:
            RotateColumns(frame, r, c, 1 % c);
            break;
        case FrameTool::ScrollRight:
            RotateColumns(frame, r, c, c - 1);
            break;
    }
}

}  // namespace qmx
