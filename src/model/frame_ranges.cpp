/*
 * Inserts, deletes and duplicates runs of frames inside a table of fixed size by moving blocks of
 * bytes within it. Each operation checks table and position before its first write, so a false
 * result means nothing was changed. DuplicateFrames is built on InsertFrames, and Offset turns
 * frame numbers into byte distances for all of them.
 */
#include "frame_ranges.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "frame_store.h"

namespace qmx {

namespace {

bool TableFits(std::span<const std::uint8_t> table, int valuesPerFrame) {
    return valuesPerFrame >= 1 &&
           table.size() >= static_cast<std::size_t>(valuesPerFrame) * FRAME_COUNT;
}

bool RangeFits(FrameRange range) {
    return range.count >= 1 && range.first >= 0 && range.last() < FRAME_COUNT;
}

std::ptrdiff_t Offset(int valuesPerFrame, int frame) {
    return static_cast<std::ptrdiff_t>(valuesPerFrame) * frame;
}

}  // namespace

// Both ends are clamped separately, so the result holds at least one frame: 450 and 398 give first
// 398 and count 2.
FrameRange RangeBetween(int a, int b) {
    const int low = std::clamp(std::min(a, b), 0, FRAME_COUNT - 1);
    const int high = std::clamp(std::max(a, b), 0, FRAME_COUNT - 1);
    return {low, high - low + 1};
}

bool InsertFrames(std::span<std::uint8_t> table, int valuesPerFrame, int at,
                  std::span<const std::uint8_t> frames) {
    if (!TableFits(table, valuesPerFrame) || at < 0 || at >= FRAME_COUNT)
        return false;
    // The division drops an incomplete frame at the end of the input.
    const int count = static_cast<int>(frames.size() / static_cast<std::size_t>(valuesPerFrame));
    if (count < 1)
        return false;
    const int kept = std::min(count, FRAME_COUNT - at);  // inserted frames that fit
    const auto begin = table.begin();
    // Copied from the back because source and target overlap towards higher addresses. With at = 1
    // and two frames, frames 1..397 land on 3..399. When the new frames reach the end, there is
    // nothing to move.
    if (at + kept < FRAME_COUNT) {
        std::copy_backward(begin + Offset(valuesPerFrame, at),
                           begin + Offset(valuesPerFrame, FRAME_COUNT - kept),
                           begin + Offset(valuesPerFrame, FRAME_COUNT));
    }
    std::copy_n(frames.begin(), Offset(valuesPerFrame, kept), begin + Offset(valuesPerFrame, at));
    return true;
}

bool DeleteFrames(std::span<std::uint8_t> table, int valuesPerFrame, FrameRange range) {
    if (!TableFits(table, valuesPerFrame) || !RangeFits(range))
        return false;
    const auto begin = table.begin();
    // The move must come before the fill, which would otherwise wipe frames still to be moved.
    // Deleting 10..12 brings 13..399 to 10..396 and clears 397..399.
    std::copy(begin + Offset(valuesPerFrame, range.first + range.count),
              begin + Offset(valuesPerFrame, FRAME_COUNT),
              begin + Offset(valuesPerFrame, range.first));
    std::fill(begin + Offset(valuesPerFrame, FRAME_COUNT - range.count),
              begin + Offset(valuesPerFrame, FRAME_COUNT), std::uint8_t{0});
    return true;
}

bool DuplicateFrames(std::span<std::uint8_t> table, int valuesPerFrame, FrameRange range) {
    if (!TableFits(table, valuesPerFrame) || !RangeFits(range) || range.last() >= FRAME_COUNT - 1)
        return false;
    const auto begin = table.begin();
    const std::vector<std::uint8_t> copy(begin + Offset(valuesPerFrame, range.first),
                                         begin + Offset(valuesPerFrame, range.first + range.count));
    // Near the end only part of the copy fits: duplicating 395..397 inserts at 398 and keeps the
    // copies of 395 and 396.
    return InsertFrames(table, valuesPerFrame, range.last() + 1, copy);
}

}  // namespace qmx
