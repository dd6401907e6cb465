// Frame generators: functions that write a run of frames into one frame table (400 frames of
// shape.valuesPerFrame values back to back, each frame's first rows x columns values row-major)
// from a start frame on. Each one depends on nothing but the table and its arguments, stops at the
// last frame (399) and returns how many frames it wrote (0 when the arguments are refused; the
// table is then unchanged). So a caller can preview on a copy of the table and apply the result
// as one step.
//
// A table shorter than 400 frames, a shape below 1 x 1 or with fewer values per frame than
// rows x columns, or a start frame outside 0..399 is refused.
#pragma once

#include <cstdint>
#include <span>

#include "frame_store.h"
#include "text_strip.h"

namespace qmx {

// Which way the picture moves: Left means it travels towards column 0 and comes in at the right.
enum class MoveDirection { Left, Right, Up, Down };

struct ScrollingTextOptions {
    MoveDirection direction = MoveDirection::Left;
    std::uint8_t value = 255;  // the PWM value of a fully covered pixel
    int step = 1;              // pixels per frame, at least 1
};

// Scrolling text. The first frame shows the strip's leading column (or row) at the edge it comes
// in from; each following frame moves it `step` pixels on; the last frame is the last one that
// still holds a column (or row) of the strip, so the frame after it would be dark. The strip
// counts whole, blank columns beside a character included. Across the movement the strip is
// centred: moving left or right its top row is at floor((rows - height) / 2), moving up or down
// its left column at floor((columns - width) / 2); what lies outside the frame is cut. A pixel's
// value is value x coverage / 255 rounded; every other value of the frames written is 0. An empty
// strip or a step below 1 is refused.
int GenerateScrollingText(std::span<std::uint8_t> table, FrameShape shape, int start,
                          const TextStrip& strip, const ScrollingTextOptions& options);

// The number of frames the scrolling text takes, before the bound of 400 frames.
int ScrollingTextLength(FrameShape shape, const TextStrip& strip,
                        const ScrollingTextOptions& options);

enum class FadeDirection { ToBlack, FromBlack };

// Fade over `frames` frames (at least 2) from the start frame on, both ends included: ToBlack
// keeps the start frame as it is and ends with a dark frame; FromBlack begins with a dark frame and
// ends with the start frame's picture. Frame i of the fade (0..frames-1) holds
// round(v x (frames-1-i) / (frames-1)) for ToBlack and round(v x i / (frames-1)) for FromBlack,
// v the start frame's value. A fade that runs past frame 399 is cut there, not compressed.
int GenerateFade(std::span<std::uint8_t> table, FrameShape shape, int start, int frames,
                 FadeDirection direction);

// Linear blend from the start frame to frame `to` (start < to <= 399): the frames strictly
// between get round((a x (d-j) + b x j) / d), a and b the two frames' values, d = to - start and j
// the distance from the start frame. The start frame and frame `to` stay as they are, so adjacent
// frames (to = start + 1) write nothing.
int GenerateTween(std::span<std::uint8_t> table, FrameShape shape, int start, int to);

// The start frame moved one pixel per frame with wrap-around (as the Scroll frame tools move it)
// for `frames` frames (at least 1), the start frame included and unchanged: frame start+i is the
// start frame moved i pixels. With frames equal to the columns (or rows) the run loops without a
// seam.
int GenerateShift(std::span<std::uint8_t> table, FrameShape shape, int start, int frames,
                  MoveDirection direction);

}  // namespace qmx
