// Frames as pictures: each LED a 25 x 25 cell in the colour the PWM page's grid gives it, with the
// grid's lines and margin; and a contact sheet with many frames side by side in rows.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace qmx {

class CFrameStore;
class JobProgress;

inline constexpr int kPictureMargin = 5;
inline constexpr int kPictureCell = 25;
// Frames per row of the contact sheet.
inline constexpr int kSheetColumns = 8;

// One frame of rows x columns values (row-major; at least rows x columns of them).
QImage RenderFramePicture(std::span<const std::uint8_t> values, int rows, int columns);

// The pictures side by side, kSheetColumns per row (fewer when there are fewer pictures), on
// the grid's background colour. All pictures have the same size.
QImage RenderContactSheet(const std::vector<QImage>& pictures);

// Path of the numbered picture of frame f beside the sheet path: "dir/name.png" gives
// "dir/name-000.png".
QString NumberedPicturePath(const QString& sheetPath, int frame);

// Writes frames 0 to count - 1 of a chip type as numbered PNG files beside sheetPath and the
// contact sheet at sheetPath. Each file is written completely or not at all. Returns false and
// says why in error when a file cannot be written.
bool WriteFramePictures(const CFrameStore& store, int chipType, int count, const QString& sheetPath,
                        QString& error, JobProgress* progress = nullptr);

}  // namespace qmx
