// Pictures into frames: a picture is scaled to the chip's matrix (aspect ratio not kept, smooth
// scaling, so each LED gets the average of the pixels it covers) and each LED's PWM value is the
// pixel's brightness, luma = (299 R + 587 G + 114 B) / 1000 rounded, with transparent parts
// counting as black.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace qmx {

class JobProgress;

// rows x columns values, row-major; empty for a null image or a shape below 1 x 1.
std::vector<std::uint8_t> ImageToFrame(const QImage& image, int rows, int columns);

struct PictureFrames {
    std::vector<std::vector<std::uint8_t>> frames;  // one per picture frame, at most maxFrames
    QString error;                                  // set when no frame could be read
    bool cancelled = false;                         // stopped by the user: frames is empty
};

// Every picture of a file that Qt can read (PNG, BMP, JPEG, each frame of a GIF ...). Only a
// regular file (or a link to one) is opened: a pipe or a device is refused before, as its open or
// its reading might never end. progress (may be null) counts the pictures read and can stop the
// reading between two of them.
PictureFrames ReadPictureFrames(const QString& path, int rows, int columns, int maxFrames,
                                JobProgress* progress = nullptr);

}  // namespace qmx
