// A block of LED values lifted out of frames: `frames` frames of rows x columns PWM values,
// row-major, frame after frame. The clipboard carries one (a rectangle of cells is a block of one
// frame); the functions here cut it out of a frame and put it back at any place.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qmx {

struct LedBlock {
    int frames = 0;
    int rows = 0;
    int columns = 0;
    std::vector<std::uint8_t> values;
    // Cells: the cell the block's top-left value was copied from, where a paste puts it again.
    int left = 0;
    int top = 0;

    bool operator==(const LedBlock&) const = default;
};

// A rectangle of cells: columns [left, left + width), rows [top, top + height).
struct CellRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const CellRect&) const = default;
};

// The part of `rect` inside a rows x columns matrix (width or height 0 when none).
CellRect ClipRect(CellRect rect, int rows, int columns);

// The cells of `rect` (clipped to the frame) out of one frame of rows x columns values, as a
// block of one frame; an empty block (no frames) when nothing of the rectangle lies in the frame.
LedBlock CopyCells(std::span<const std::uint8_t> frame, int rows, int columns, CellRect rect);

// Writes the first frame of `block` into the frame with its top-left cell at (left, top); what
// falls outside the frame is left out, so a block may hang over any edge.
void PasteCells(std::span<std::uint8_t> frame, int rows, int columns, const LedBlock& block,
                int left, int top);

// Sets the cells of `rect` (clipped) to `value`.
void FillCells(std::span<std::uint8_t> frame, int rows, int columns, CellRect rect,
               std::uint8_t value);

// The block's frame `index` as a frame of rows x columns values: the block's cells at the top-left
// corner, dark where the block is smaller, cut where it is larger.
std::vector<std::uint8_t> BlockFrameAsFrame(const LedBlock& block, int index, int rows,
                                            int columns);

}  // namespace qmx
