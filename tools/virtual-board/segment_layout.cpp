/*
 * Maps segments of per-LED values onto row-major tables. The two layout functions give the table
 * size and row width for an arrangement; ApplySegment turns the segment byte into a range of
 * sequence indexes and places each through PositionOfSequenceIndex.
 */
#include "segment_layout.h"

#include <algorithm>

#include "chip_table.h"

namespace qmx::vboard {

SegmentLayout FrameLayout(int arrangement) {
    const ChipInfo& chip = Chip(ChipTypeFromArrangement(arrangement));
    return {chip.ledCount(), chip.columns};
}

SegmentLayout ModeTableLayout(int arrangement) {
    switch (ChipTypeFromArrangement(arrangement)) {
        case 0:
            return {192, 16};
        case 3:
            return {144, 12};
        default:
            return {96, 8};
    }
}

int PositionOfSequenceIndex(const SegmentLayout& layout, int index) {
    const int rows = layout.values / layout.rowWidth;
    // With 192 values in rows of 16, index 0 lands at position 176 and index 17 at 161.
    const int row = rows - 1 - index / layout.rowWidth;
    return row * layout.rowWidth + index % layout.rowWidth;
}

bool ApplySegment(const SegmentLayout& layout, std::uint8_t segmentByte,
                  std::span<const std::uint8_t> values, std::span<std::uint8_t> table) {
    const int count = layout.segmentCount();
    int segment;
    // The last segment is accepted only as ff, not under its plain number.
    if (segmentByte == kLastSegment) {
        segment = count - 1;
    } else if (segmentByte >= 1 && segmentByte <= count - 1) {
        segment = segmentByte - 1;
    } else {
        return false;
    }
    const int first = segment * kSegmentValues;
    // The last segment may be short: with 192 values it covers indexes 186 to 191, and the rest of
    // the received values are ignored.
    const int last = std::min(first + kSegmentValues, layout.values);
    const int available = static_cast<int>(values.size());
    for (int i = first; i < last && i - first < available; ++i) {
        const int position = PositionOfSequenceIndex(layout, i);
        if (position >= 0 && position < static_cast<int>(table.size()))
            table[position] = values[i - first];
    }
    return true;
}

}  // namespace qmx::vboard
