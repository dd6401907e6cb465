/*
 * Carries out single-frame edits on a table of fixed length by shifting or swapping blocks of
 * bytes in place. ApplyFrameSequenceOp maps an operation to its function, and each function lets
 * Fits check the table and the frame before it writes. FrameAfterOp works separately from the
 * table and only computes which frame a caller should show next, so it takes the frame number from
 * before the operation.
 */
#include "frame_sequence.h"

#include <algorithm>
#include <cstddef>

#include "frame_store.h"

namespace qmx {

namespace {

// Besides the frame number this requires room for all 400 frames, since the shifts below run to
// the end of the table whatever `at` is.
bool Fits(std::span<const std::uint8_t> table, int valuesPerFrame, int at) {
    return valuesPerFrame >= 1 && at >= 0 && at < FRAME_COUNT &&
           table.size() >= static_cast<std::size_t>(valuesPerFrame) * FRAME_COUNT;
}

std::ptrdiff_t Offset(int valuesPerFrame, int frame) {
    return static_cast<std::ptrdiff_t>(valuesPerFrame) * frame;
}

}  // namespace

std::string_view FrameSequenceOpName(FrameSequenceOp op) {
    switch (op) {
        case FrameSequenceOp::Insert:
            return "Insert frame";
        case FrameSequenceOp::Duplicate:
            return "Duplicate frame";
        case FrameSequenceOp::Delete:
            return "Delete frame";
        case FrameSequenceOp::MoveEarlier:
            return "Move frame earlier";
        case FrameSequenceOp::MoveLater:
            return "Move frame later";
    }
    return "";
}

bool InsertFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at) {
    if (!Fits(table, valuesPerFrame, at))
        return false;
    const auto begin = table.begin();
    // Copying from the back keeps the overlapping frames intact; a forward copy would spread frame
    // `at` over those after it. At frame 399 the source is empty and only the clearing below has
    // an effect.
    std::copy_backward(begin + Offset(valuesPerFrame, at),
                       begin + Offset(valuesPerFrame, FRAME_COUNT - 1),
                       begin + Offset(valuesPerFrame, FRAME_COUNT));
    std::fill_n(begin + Offset(valuesPerFrame, at), valuesPerFrame, std::uint8_t{0});
    return true;
}

bool DuplicateFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at) {
    if (!Fits(table, valuesPerFrame, at) || at == FRAME_COUNT - 1)
        return false;
    const auto begin = table.begin();
    // The same shift as in InsertFrame, but without clearing: frame `at` is read and not
    // overwritten, so it remains in place and also stands at at + 1. With at = 5, old frame 5 is
    // then in both 5 and 6.
    std::copy_backward(begin + Offset(valuesPerFrame, at),
                       begin + Offset(valuesPerFrame, FRAME_COUNT - 1),
                       begin + Offset(valuesPerFrame, FRAME_COUNT));
    return true;
}

bool DeleteFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at) {
    if (!Fits(table, valuesPerFrame, at))
        return false;
    const auto begin = table.begin();
    // A forward copy suits a move to lower addresses. It has to precede the fill, because frame
    // 399 is still needed as the new frame 398. Deleting frame 399 itself moves nothing and only
    // clears it.
    std::copy(begin + Offset(valuesPerFrame, at + 1), begin + Offset(valuesPerFrame, FRAME_COUNT),
              begin + Offset(valuesPerFrame, at));
    std::fill_n(begin + Offset(valuesPerFrame, FRAME_COUNT - 1), valuesPerFrame, std::uint8_t{0});
    return true;
}

bool MoveFrame(std::span<std::uint8_t> table, int valuesPerFrame, int at, int delta) {
    if (!Fits(table, valuesPerFrame, at) || (delta != -1 && delta != 1))
        return false;
    const int other = at + delta;
    if (other < 0 || other >= FRAME_COUNT)
        return false;
    const auto begin = table.begin();
    // The two frames are neighbours and do not overlap, as swap_ranges requires, and no buffer is
    // needed.
    std::swap_ranges(begin + Offset(valuesPerFrame, at), begin + Offset(valuesPerFrame, at + 1),
                     begin + Offset(valuesPerFrame, other));
    return true;
}

bool ApplyFrameSequenceOp(FrameSequenceOp op, std::span<std::uint8_t> table, int valuesPerFrame,
                          int at) {
    switch (op) {
        case FrameSequenceOp::Insert:
            return InsertFrame(table, valuesPerFrame, at);
        case FrameSequenceOp::Duplicate:
            return DuplicateFrame(table, valuesPerFrame, at);
        case FrameSequenceOp::Delete:
            return DeleteFrame(table, valuesPerFrame, at);
        case FrameSequenceOp::MoveEarlier:
            return MoveFrame(table, valuesPerFrame, at, -1);
        case FrameSequenceOp::MoveLater:
            return MoveFrame(table, valuesPerFrame, at, 1);
    }
    return false;
}

int FrameAfterOp(FrameSequenceOp op, int at) {
    switch (op) {
        case FrameSequenceOp::Duplicate:
            // The bounds here match the cases the operations refuse: duplicating frame 399 changes
            // nothing, and the result stays 399. The moves below do the same at 0 and 399.
            return std::min(at + 1, FRAME_COUNT - 1);
        case FrameSequenceOp::MoveEarlier:
            return std::max(at - 1, 0);
        case FrameSequenceOp::MoveLater:
            return std::min(at + 1, FRAME_COUNT - 1);
        case FrameSequenceOp::Insert:
        case FrameSequenceOp::Delete:
            // The place stays the same while its content differs: the new dark frame after Insert,
            // the following frame after Delete.
            break;
    }
    return at;
}

}  // namespace qmx
