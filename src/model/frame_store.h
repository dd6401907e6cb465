// The frame store: per LED arrangement 400 frames of 8-bit PWM values, row-major, with one current
// frame index and one copy source index common to all chip types. Chip types 1 and 2 share one
// table. Also the colour channel that carries a PWM value inside a grid cell's colour word.
//
// Bounds: every accessor keeps to the tables. A chip type outside 0..5 is clamped into 0..5 (as
// Chip() does), a frame index outside 0..399 is clamped into 0..399 for span access, the current
// frame index is clamped into 0..399 and the copy source into -1..399. CopyFrame with an index
// outside 0..399 copies nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qmx {

inline constexpr int FRAME_COUNT = 400;
inline constexpr int FRAME_TABLE_COUNT = 5;

struct FrameShape {
    int rows;
    int columns;
    int valuesPerFrame;
};

class CFrameStore {
public:
    CFrameStore();

    // Rows, columns and values per frame of a chip type.
    static FrameShape Shape(int chipType);
    // Index of the table a chip type uses: 0, 1 (types 1 and 2), 2, 3, 4.
    static int TableIndex(int chipType);

    // The values of frame `frame` of the table of chip type `chipType`.
    std::span<std::uint8_t> Frame(int chipType, int frame);
    std::span<const std::uint8_t> Frame(int chipType, int frame) const;
    // All 400 frames of the table of a chip type, back to back.
    std::span<std::uint8_t> Table(int chipType);
    std::span<const std::uint8_t> Table(int chipType) const;

    int CurrentFrame() const { return currentFrame_; }
    void SetCurrentFrame(int frame);
    // -1 when nothing has been copied.
    int CopySource() const { return copySource_; }
    void SetCopySource(int frame);

    // Copies frame src onto frame dst within the table of one chip type.
    void CopyFrame(int chipType, int src, int dst);

private:
    std::array<std::vector<std::uint8_t>, FRAME_TABLE_COUNT> tables_;
    int currentFrame_ = 0;
    int copySource_ = -1;
};

// The process-wide frame store, used by the user-interface thread only.
CFrameStore& FrameStore();

// The frame playback shows after `index` when it loops at `loopEnd`: after the frame with index
// loopEnd - 1 it starts again at 0. Where that frame has already been passed (the loop end lowered,
// the current frame moved beyond it, a loop end of 0), it returns to 0 at once instead of running
// on towards the end of the store; it never goes past the last frame.
constexpr int NextPlaybackFrame(int index, int loopEnd) {
    return (index >= loopEnd - 1 || index >= FRAME_COUNT - 1) ? 0 : index + 1;
}

// One step of ping-pong playback: the frame shown next and the way playback then goes (+1 on,
// -1 back).
struct PlaybackStep {
    int frame;
    int direction;
};

// The frame ping-pong playback shows after `index`, going the way `direction` says (+1 or -1),
// when it loops at `loopEnd`: it runs 0, 1, ..., loopEnd - 1 and turns there, back to 0, where
// it turns again. A loop of one frame or none stays on 0; a frame the loop does not hold (the loop
// end lowered or the frame moved beyond it) returns to 0 going on, as the loop order does. Never
// past the last frame of the store.
constexpr PlaybackStep NextPingPongFrame(int index, int loopEnd, int direction) {
    const int last = (loopEnd < FRAME_COUNT ? loopEnd : FRAME_COUNT) - 1;
    if (last <= 0 || index > last || index < 0)
        return {0, 1};
    if (direction >= 0)
        return index >= last ? PlaybackStep{last - 1, -1} : PlaybackStep{index + 1, 1};
    return index <= 0 ? PlaybackStep{1, 1} : PlaybackStep{index - 1, -1};
}

// Colour channel 0, 1 or 2: the byte (bits 0-7, 8-15, 16-23) of a colour word that holds a PWM
// value. Process-wide; starts at 2, the channel the PWM page uses (the blue byte).
int ColorChannel();
void SetColorChannel(int channel);

// (v AND 0xFF) shifted into the channel's byte; 0 for a channel other than 0, 1, 2.
std::uint32_t ValueToColor(int value);
// The channel's byte of a colour word; 0 for a channel other than 0, 1, 2.
int ColorToValue(std::uint32_t color);

}  // namespace qmx
