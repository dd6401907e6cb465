// Frames as pictures: each LED a 25 x 25 cell in the colour the PWM page's grid gives it, with the
// grid's lines and margin, or in the LED look, or one pixel per LED; and a contact sheet with many
// frames side by side in rows.
#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "led_look.h"

namespace qmx {

class CFrameStore;
class JobProgress;

inline constexpr int kPictureMargin = 5;
inline constexpr int kPictureCell = 25;
inline constexpr int kMinPictureCell = 3;
// The grid's background, around the cells and between pictures.
inline constexpr QRgb kPictureBackColor = 0xffa8a8a8u;
// Frames per row of the contact sheet.
inline constexpr int kSheetColumns = 8;

// How a frame is drawn: the look, and either cells of `cell` pixels (at least 3, so that a cell
// keeps a visible inside between its lines) or one pixel per LED (no margin, lines or discs: each
// pixel is the LED's colour in the look).
struct PictureStyle {
    PictureLook look = PictureLook::Grid;
    int cell = kPictureCell;
    bool pixelPerLed = false;
};

// One frame of rows x columns values (row-major; at least rows x columns of them), each LED a
// square of `cell` pixels (at least 3, so that a cell keeps a visible inside between its lines).
QImage RenderFramePicture(std::span<const std::uint8_t> values, int rows, int columns,
                          int cell = kPictureCell);
// The same in a style. The LED look's discs have hard edges, so that a picture holds no more
// colours than LEDs plus the board (a GIF frame may have 256).
QImage RenderFramePicture(std::span<const std::uint8_t> values, int rows, int columns,
                          const PictureStyle& style);
// The colour one LED at a PWM level has in a look, as one pixel per LED shows it.
QRgb LedPixel(int level, PictureLook look);

// The contact sheet of `count` pictures of one size, built as the pictures come: kSheetColumns
// side by side per band (fewer when there are fewer pictures), on a background colour.
// Only one band is held; each band is handed on row by row once its last picture is in, so a sheet
// of 400 frames is never held whole.
class ContactSheet {
public:
    // Takes the next row of the sheet; false stops the sheet.
    using RowSink = std::function<bool(const QRgb* row)>;

    ContactSheet(int count, QSize pictureSize, QRgb background = kPictureBackColor);
    QSize Size() const { return size_; }
    // Adds the next picture; hands on the band's rows when the band is complete or this is the
    // last picture. False when the sink refused a row or every picture is in already.
    bool Add(const QImage& picture, const RowSink& sink);

private:
    int count_;
    int added_ = 0;
    int perRow_;
    QSize picture_;
    QSize size_;
    QRgb background_;
    QImage band_;
};

// The whole contact sheet of a few pictures as one image; a null image for none.
QImage RenderContactSheet(const std::vector<QImage>& pictures);

// Path of the numbered picture of frame f beside the sheet path: "dir/name.png" gives
// "dir/name-000.png".
QString NumberedPicturePath(const QString& sheetPath, int frame);

// Writes frames 0 to count - 1 of a chip type as numbered PNG files beside sheetPath and the
// contact sheet at sheetPath, all or nothing: every path is checked before anything is written,
// the files are written under temporary names, and they get their names only once all are
// written and on the disk. Each frame's picture is dropped once it is written and painted into
// the sheet, so memory does not grow with the number of frames. Returns false, with nothing left
// behind, when a path is refused or a write fails (error says which file and why) or when the
// progress was cancelled (error empty). progress (may be null) counts the frames written. Every
// picture is drawn in `style`.
bool WriteFramePictures(const CFrameStore& store, int chipType, int count, const QString& sheetPath,
                        QString& error, JobProgress* progress = nullptr,
                        const PictureStyle& style = {});

}  // namespace qmx
