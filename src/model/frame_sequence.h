// Frame operations on one frame table: 400 frames of valuesPerFrame values back to back. The
// number of frames never changes, so what is pushed past the last frame is lost and what is
// pulled away from the end leaves a dark (all-zero) frame there.
//
// Every operation returns false and leaves the table as it was when `at` is outside 0..399, when
// valuesPerFrame is below 1 or the table is shorter than 400 frames, or when the operation has
// nothing to do (see each one); otherwise it changes the table and returns true.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qmx {

enum class FrameSequenceOp {
    Insert,
    Duplicate,
    Delete,
    MoveEarlier,
    MoveLater,
};

// The operation's name for menus and the undo history ("Insert frame" ...).
std::string_view FrameSequenceOpName(FrameSequenceOp op);

// Frames at..398 move one later, frame 399 is lost and frame `at` becomes dark.
bool InsertFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at);

// Like InsertFrame after `at`: frames at+1..398 move one later, frame 399 is lost and frame at+1
// becomes a copy of frame `at`. At frame 399 the copy would have no place: nothing changes.
bool DuplicateFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at);

// Frames at+1..399 move one earlier (frame `at` is lost) and frame 399 becomes dark.
bool DeleteFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at);

// Swaps frame `at` with frame at+delta, delta -1 (earlier) or +1 (later). Moving the first frame
// earlier or the last one later changes nothing; any other delta is refused.
bool MoveFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at, int delta);

// Runs `op` at frame `at`.
bool ApplyFrameSequenceOp(FrameSequenceOp op, std::span<std::uint8_t> table, int valuesPerFrame,
                          int at);
// Where a caller's current frame `at` belongs after `op`: on the new frame after Insert (at) and
// Duplicate (at+1), on the moved frame's new place after a move, on `at` (now the frame that
// followed) after Delete; an operation that changed nothing keeps `at` (clamped into 0..399).
int FrameAfterOp(FrameSequenceOp op, int at);

}  // namespace qmx
