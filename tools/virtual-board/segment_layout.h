// How a table of per-LED values travels in data segments (codes 09 and 0b): the rows go from the
// last to the first, each row from its lowest position up, cut into segments of 62 values; the
// segment byte is 01, 02, ... and ff for the last one.
#pragma once

#include <cstdint>
#include <span>

namespace qmx::vboard {

inline constexpr int kSegmentValues = 62;
inline constexpr std::uint8_t kLastSegment = 0xff;

struct SegmentLayout {
    int values;    // table size
    int rowWidth;  // values per row
    int segmentCount() const { return (values + kSegmentValues - 1) / kSegmentValues; }
};

// Layout of the PWM frame of an arrangement code (1..6; others are clamped).
SegmentLayout FrameLayout(int arrangement);

// Layout of the ABM mode table for an arrangement code: 192 values for 1, 144 for 4, else 96.
SegmentLayout ModeTableLayout(int arrangement);

// Table position of the value at index `index` of the row-reversed sequence (0 <= index < values).
int PositionOfSequenceIndex(const SegmentLayout& layout, int index);

// Stores the 62 values of one segment into `table` (layout.values long). Returns false, storing
// nothing, when the segment byte names no segment of the layout.
bool ApplySegment(const SegmentLayout& layout, std::uint8_t segmentByte,
                  std::span<const std::uint8_t> values, std::span<std::uint8_t> table);

}  // namespace qmx::vboard
