/*
 * Moves rectangles of LED values between frames and blocks by row-major arithmetic. Copying and
 * filling cut the rectangle to the matrix first and then loop without further tests, while pasting
 * tests each target position, since a block may start at a negative one. A frame too small for its
 * stated size is refused before any access.
 */
#include "led_block.h"

#include <algorithm>
#include <cstddef>

namespace qmx {

namespace {

// Given the row count as row and column 0, this yields the number of cells, which is how the size
// checks use it.
std::size_t Index(int row, int column, int columns) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column);
}

bool FrameFits(std::span<const std::uint8_t> frame, int rows, int columns) {
    return rows > 0 && columns > 0 && frame.size() >= Index(rows, 0, columns);
}

}  // namespace

CellRect ClipRect(CellRect rect, int rows, int columns) {
    const int left = std::clamp(rect.left, 0, std::max(columns, 0));
    const int top = std::clamp(rect.top, 0, std::max(rows, 0));
    // The end is measured from the unclipped left, so cells cut off on the left are not added on
    // the right: left -2 and width 5 in 10 columns give columns 0 to 2. The lower bound keeps the
    // width from going negative.
    const int right = std::clamp(rect.left + std::max(rect.width, 0), left, std::max(columns, 0));
    const int bottom = std::clamp(rect.top + std::max(rect.height, 0), top, std::max(rows, 0));
    return {left, top, right - left, bottom - top};
}

LedBlock CopyCells(std::span<const std::uint8_t> frame, int rows, int columns, CellRect rect) {
    if (!FrameFits(frame, rows, columns))
        return {};
    const CellRect clipped = ClipRect(rect, rows, columns);
    if (clipped.width == 0 || clipped.height == 0)
        return {};
    // The clipped corner is stored, not the requested one, so that a paste at the block's own
    // position puts the values back into their cells.
    LedBlock block{1, clipped.height, clipped.width, {}, clipped.left, clipped.top};
    block.values.reserve(static_cast<std::size_t>(clipped.width * clipped.height));
    for (int r = clipped.top; r < clipped.top + clipped.height; ++r) {
        for (int c = clipped.left; c < clipped.left + clipped.width; ++c)
            block.values.push_back(frame[Index(r, c, columns)]);
    }
    return block;
}

void PasteCells(std::span<std::uint8_t> frame, int rows, int columns, const LedBlock& block,
                int left, int top) {
    if (!FrameFits(frame, rows, columns) || block.frames < 1 || block.rows < 1 ||
        block.columns < 1 || block.values.size() < Index(block.rows, 0, block.columns))
        return;
    for (int r = 0; r < block.rows; ++r) {
        const int row = top + r;
        if (row < 0 || row >= rows)
            continue;
        for (int c = 0; c < block.columns; ++c) {
            const int column = left + c;
            if (column >= 0 && column < columns)
                frame[Index(row, column, columns)] = block.values[Index(r, c, block.columns)];
        }
    }
}

void FillCells(std::span<std::uint8_t> frame, int rows, int columns, CellRect rect,
               std::uint8_t value) {
    if (!FrameFits(frame, rows, columns))
        return;
    const CellRect clipped = ClipRect(rect, rows, columns);
    for (int r = clipped.top; r < clipped.top + clipped.height; ++r) {
        for (int c = clipped.left; c < clipped.left + clipped.width; ++c)
            frame[Index(r, c, columns)] = value;
    }
}

std::vector<std::uint8_t> BlockFrameAsFrame(const LedBlock& block, int index, int rows,
                                            int columns) {
    std::vector<std::uint8_t> frame(Index(std::max(rows, 0), 0, std::max(columns, 0)), 0);
    const std::size_t perFrame = Index(block.rows, 0, block.columns);
    // A frame the block does not have gives a dark frame of the full size, not an empty one.
    if (index < 0 || index >= block.frames || block.values.size() < perFrame * (index + 1u))
        return frame;
    // PasteCells reads only a block's first frame, so the wanted one is cut out into its own
    // block. With 2 x 3 cells, index 1 takes values 6 to 11.
    LedBlock one{1, block.rows, block.columns,
                 std::vector<std::uint8_t>(block.values.begin() + perFrame * index,
                                           block.values.begin() + perFrame * (index + 1u))};
    PasteCells(frame, rows, columns, one, 0, 0);
    return frame;
}

}  // namespace qmx
