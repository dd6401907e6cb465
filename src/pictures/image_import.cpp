/*
 * Reads picture files and turns each picture in them into a matrix of PWM values.
 * ReadPictureFrames checks the path, then reads picture by picture through one QImageReader and
 * passes each to ImageToFrame, which scales it and computes the brightness.
 */
#include "image_import.h"

#include <QImageReader>
#include <algorithm>
#include <filesystem>

#include "job_progress.h"

namespace qmx {

std::vector<std::uint8_t> ImageToFrame(const QImage& image, int rows, int columns) {
    if (image.isNull() || rows < 1 || columns < 1)
        return {};
    // Premultiplied pixels are the picture composed over black.
    const QImage scaled =
        image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            .scaled(columns, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<std::uint8_t> values(static_cast<std::size_t>(rows) *
                                     static_cast<std::size_t>(columns));
    for (int r = 0; r < rows; ++r) {
        const auto* line = reinterpret_cast<const QRgb*>(scaled.constScanLine(r));
        for (int c = 0; c < columns; ++c) {
            const QRgb p = line[c];
            // The weights add up to 1000, so the result stays within 0..255, and adding 500 rounds
            // to nearest. Pure red gives (76245 + 500) / 1000 = 76, white gives 255.
            const int luma = (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p) + 500) / 1000;
            values[static_cast<std::size_t>(r * columns + c)] = static_cast<std::uint8_t>(luma);
        }
    }
    return values;
}

PictureFrames ReadPictureFrames(const QString& path, int rows, int columns, int maxFrames,
                                JobProgress* progress) {
    PictureFrames result;
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(path.toStdU16String()), ec);
    // A missing path or a failed status query passes this check; the reader then fails on it and
    // supplies the error text.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        result.error = std::filesystem::is_directory(status) ? QStringLiteral("is a folder")
                                                             : QStringLiteral("not a regular file");
        return result;
    }
    QImageReader reader(path);
    // The image count can be 0 when the format cannot tell it, so the total is at least 1, and no
    // more than will be read.
    if (progress != nullptr)
        progress->SetTotal(std::min(std::max(reader.imageCount(), 1), std::max(maxFrames, 1)));
    while (static_cast<int>(result.frames.size()) < maxFrames) {
        if (Cancelled(progress)) {
            result.frames.clear();
            result.cancelled = true;
            return result;
        }
        QImage image;
        // A failed read ends the loop but keeps the pictures read before it; an error is reported
        // only when there are none.
        if (!reader.read(&image))
            break;
        result.frames.push_back(ImageToFrame(image, rows, columns));
        if (progress != nullptr)
            progress->SetDone(static_cast<std::int64_t>(result.frames.size()));
        // A format without animation gives just its first picture, even if the file holds several.
        if (!reader.supportsAnimation() || !reader.canRead())
            break;
    }
    if (result.frames.empty())
        result.error = reader.errorString();
    return result;
}

}  // namespace qmx
