#include "frame_picture.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

#include "frame_store.h"
#include "job_progress.h"

namespace qmx {

namespace {

// The LED grid's own colours: background and lines.
const QColor kBackColor(168, 168, 168);
const QColor kLineColor(230, 230, 230);

bool SavePng(const QImage& image, const QString& path, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace

QImage RenderFramePicture(std::span<const std::uint8_t> values, int rows, int columns) {
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    QImage image(2 * kPictureMargin + kPictureCell * columns,
                 2 * kPictureMargin + kPictureCell * rows, QImage::Format_RGB32);
    image.fill(kBackColor);
    if (rows == 0 || columns == 0 ||
        values.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
        return image;
    QPainter painter(&image);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The PWM value is the blue byte of the cell's colour, as on the grid.
            const int value = values[static_cast<std::size_t>(r * columns + c)];
            painter.fillRect(kPictureMargin + kPictureCell * c, kPictureMargin + kPictureCell * r,
                             kPictureCell, kPictureCell, QColor(0, 0, value));
        }
    }
    const int right = kPictureMargin + kPictureCell * columns;
    const int bottom = kPictureMargin + kPictureCell * rows;
    const int width = right - kPictureMargin;
    const int height = bottom - kPictureMargin;
    painter.fillRect(kPictureMargin, kPictureMargin, width, 1, kLineColor);
    painter.fillRect(kPictureMargin, bottom - 1, width, 1, kLineColor);
    painter.fillRect(kPictureMargin, kPictureMargin, 1, height, kLineColor);
    painter.fillRect(right - 1, kPictureMargin, 1, height, kLineColor);
    for (int j = 1; j < rows; ++j)
        painter.fillRect(kPictureMargin, kPictureMargin + kPictureCell * j, width, 1, kLineColor);
    for (int k = 1; k < columns; ++k)
        painter.fillRect(kPictureMargin + kPictureCell * k, kPictureMargin, 1, height, kLineColor);
    return image;
}

QImage RenderContactSheet(const std::vector<QImage>& pictures) {
    if (pictures.empty())
        return {};
    const int count = static_cast<int>(pictures.size());
    const int perRow = std::min(count, kSheetColumns);
    const int sheetRows = (count + perRow - 1) / perRow;
    const QSize size = pictures.front().size();
    QImage sheet(size.width() * perRow, size.height() * sheetRows, QImage::Format_RGB32);
    sheet.fill(kBackColor);
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) {
        painter.drawImage(QPoint((i % perRow) * size.width(), (i / perRow) * size.height()),
                          pictures[static_cast<std::size_t>(i)]);
    }
    return sheet;
}

QString NumberedPicturePath(const QString& sheetPath, int frame) {
    const QFileInfo info(sheetPath);
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = info.fileName();
    return info.dir().filePath(
        QStringLiteral("%1-%2.png").arg(base).arg(frame, 3, 10, QLatin1Char('0')));
}

bool WriteFramePictures(const CFrameStore& store, int chipType, int count, const QString& sheetPath,
                        QString& error, JobProgress* progress) {
    const FrameShape shape = CFrameStore::Shape(chipType);
    count = std::clamp(count, 1, FRAME_COUNT);
    std::vector<QImage> pictures;
    pictures.reserve(static_cast<std::size_t>(count));
    for (int f = 0; f < count; ++f) {
        if (Cancelled(progress))
            return false;
        pictures.push_back(RenderFramePicture(store.Frame(chipType, f), shape.rows, shape.columns));
        if (!SavePng(pictures.back(), NumberedPicturePath(sheetPath, f), error))
            return false;
    }
    return SavePng(RenderContactSheet(pictures), sheetPath, error);
}

}  // namespace qmx
