// Animated GIF of the frames of one chip type: each frame drawn as the LED grid draws it or in the
// LED look (the same pictures as the PNG export, at a chosen cell size or one pixel per LED),
// shown for the playback's display interval, looping forever. Encoded with giflib; each frame
// carries its own colour table, so the colours are exact (a frame has at most 192 LEDs, plus the
// grid's background and lines or the board).
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "frame_picture.h"
#include "frame_store.h"

namespace qmx {

class JobProgress;

struct GifExportOptions {
    int count = FRAME_COUNT;  // frames 0..count-1, clamped into 1..400
    int interval = 6;         // display interval 0..63 in 30 ms units; 0 stands for 64
    int cell = kPictureCell;  // LED cell size in pixels, clamped into kMinPictureCell..kMaxGifCell
    bool pingPong = false;    // the frames run forward and back as ping-pong playback shows them
    PictureLook look = PictureLook::Grid;
    bool pixelPerLed = false;  // one pixel per LED instead of cells
};

// The frames of one pass of the animation, in the order shown: 0..count-1, and for ping-pong
// then back count-2..1, so that the endless repeat turns at both ends without showing an end
// frame twice. count is clamped into 1..400.
std::vector<int> GifFrameOrder(int count, bool pingPong);

inline constexpr int kMaxGifCell = 64;

// The delay of one frame in hundredths of a second for a display interval.
constexpr int GifFrameDelay(int interval) {
    const int units = (interval <= 0 || interval > 63) ? 64 : interval;
    return units * 3;
}

// The whole file in memory. Nothing when encoding failed (error says why) or was cancelled
// (error empty). progress (may be null) counts the frames encoded.
std::optional<std::string> EncodeAnimatedGif(const CFrameStore& store, int chipType,
                                             const GifExportOptions& options, QString& error,
                                             JobProgress* progress = nullptr);

// Encodes and saves through the safe save routine. False with error set when the path is refused
// or the write fails; false with error empty when cancelled. inPlaceNote gets the line that tells
// the user the file was written in place, if it was.
bool WriteAnimatedGif(const CFrameStore& store, int chipType, const GifExportOptions& options,
                      const QString& path, QString& error, QString* inPlaceNote = nullptr,
                      JobProgress* progress = nullptr);

}  // namespace qmx
