// Operations on a run of frames of one frame table (400 frames of valuesPerFrame values back to
// back), the range forms of frame_sequence.h with the same rule for the fixed frame count: what is
// pushed past the last frame is lost, and what is pulled away from the end leaves dark frames.
#pragma once

#include <cstdint>
#include <span>

namespace qmx {

// A run of frames: first, first + 1, ..., first + count - 1.
struct FrameRange {
    int first = 0;
    int count = 0;

    int last() const { return first + count - 1; }
    bool operator==(const FrameRange&) const = default;
};

// The range between two frames in either order, clamped into 0..399.
FrameRange RangeBetween(int a, int b);

// `frames` (whole frames) go in before frame `at`; frames at.. move later by their number, those
// pushed past frame 399 are lost, and inserted frames that would lie past 399 are left out.
// False, with the table unchanged, when `at` is outside 0..399, the table is shorter than 400
// frames or `frames` holds no whole frame.
bool InsertFrames(std::span<std::uint8_t> table, int valuesPerFrame, int at,
                  std::span<const std::uint8_t> frames);

// The range's frames go; the frames after them move earlier and the end of the table fills with
// dark frames. False, with the table unchanged, for a range outside 0..399 or an empty one.
bool DeleteFrames(std::span<std::uint8_t> table, int valuesPerFrame, FrameRange range);

// A copy of the range goes in right after it (as InsertFrames at last + 1). False when the range
// is invalid or ends at frame 399, where the copy would have no place.
bool DuplicateFrames(std::span<std::uint8_t> table, int valuesPerFrame, FrameRange range);

}  // namespace qmx
