#include "image_import.h"

#include <QImageReader>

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
            const int luma = (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p) + 500) / 1000;
            values[static_cast<std::size_t>(r * columns + c)] = static_cast<std::uint8_t>(luma);
        }
    }
    return values;
}

PictureFrames ReadPictureFrames(const QString& path, int rows, int columns, int maxFrames) {
    PictureFrames result;
    QImageReader reader(path);
    while (static_cast<int>(result.frames.size()) < maxFrames) {
        QImage image;
        if (!reader.read(&image))
            break;
        result.frames.push_back(ImageToFrame(image, rows, columns));
        if (!reader.supportsAnimation() || !reader.canRead())
            break;
    }
    if (result.frames.empty())
        result.error = reader.errorString();
    return result;
}

}  // namespace qmx
