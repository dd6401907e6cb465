/*
 * Draws LED frames as images and exports them as numbered PNG files plus one contact sheet. The
 * export checks every target, then renders each frame once, writes it to its own pending file and
 * adds it to the sheet, which streams finished pixel rows into its PNG. Only after all files are
 * written, synced and prepared are they renamed to their final names. Paths, targets and pending
 * files share one index order, with the sheet last.
 */
#include "frame_picture.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "atomic_file.h"
#include "frame_store.h"
#include "job_progress.h"
#include "png_stream.h"

namespace qmx {

namespace {

// The LED grid's own colours: background and lines.
const QColor kBackColor = QColor::fromRgb(kPictureBackColor);
const QColor kLineColor(230, 230, 230);

QString WriteError(const QString& path, const std::string& reason) {
    return QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(reason));
}

std::filesystem::path ToPath(const QString& path) {
    // UTF-16 keeps characters that a narrow local encoding could lose.
    return std::filesystem::path(path.toStdU16String());
}

// A PNG stream's sink into a pending file; keeps the first error.
PngStream::Sink SinkInto(PendingFile& file, std::string& error) {
    // Both are captured by reference, so the file and the error string must outlive the stream
    // using this sink.
    return [&file, &error](const unsigned char* data, std::size_t size) {
        return file.Write(std::string_view(reinterpret_cast<const char*>(data), size), error);
    };
}

}  // namespace

QRgb LedPixel(int level, PictureLook look) {
    // The PWM value is the blue byte of the cell's colour, as on the grid.
    return look == PictureLook::Led ? LedColor(level) : qRgb(0, 0, std::clamp(level, 0, 255));
}

QImage RenderFramePicture(std::span<const std::uint8_t> values, int rows, int columns, int cell) {
    return RenderFramePicture(values, rows, columns, PictureStyle{PictureLook::Grid, cell, false});
}

QImage RenderFramePicture(std::span<const std::uint8_t> values, int rows, int columns,
                          const PictureStyle& style) {
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    // Too few values give a plain background picture instead of a read past the span.
    const bool enough =
        values.size() >= static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    const bool led = style.look == PictureLook::Led;
    if (style.pixelPerLed) {
        // At least one pixel each way, since a QImage without width or height is null.
        QImage image(std::max(columns, 1), std::max(rows, 1), QImage::Format_RGB32);
        image.fill(led ? kLedBoardColor : kPictureBackColor);
        if (rows == 0 || columns == 0 || !enough)
            return image;
        for (int r = 0; r < rows; ++r) {
            // Rows are fetched through scanLine, and an RGB32 pixel has the layout of a QRgb, so
            // levels can be stored directly.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
            for (int c = 0; c < columns; ++c)
                line[c] = LedPixel(values[static_cast<std::size_t>(r * columns + c)], style.look);
        }
        return image;
    }
    const int cell = std::max(style.cell, kMinPictureCell);
    // The margin counts on both sides: 16 columns at a cell of 20 are 320 pixels plus two margins.
    QImage image(2 * kPictureMargin + cell * columns, 2 * kPictureMargin + cell * rows,
                 QImage::Format_RGB32);
    image.fill(led ? QColor::fromRgb(kLedBoardColor) : kBackColor);
    if (rows == 0 || columns == 0 || !enough)
        return image;
    QPainter painter(&image);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int value = values[static_cast<std::size_t>(r * columns + c)];
            const QRect square(kPictureMargin + cell * c, kPictureMargin + cell * r, cell, cell);
            if (led)
                PaintLed(painter, square, value, false);
            else
                painter.fillRect(square, QColor::fromRgb(LedPixel(value, PictureLook::Grid)));
        }
    }
    // Lit LEDs stand on the board without lines.
    if (led)
        return image;
    // right and bottom lie one pixel past the cells, so the closing lines are drawn at minus 1 to
    // stay inside the grid.
    const int right = kPictureMargin + cell * columns;
    const int bottom = kPictureMargin + cell * rows;
    const int width = right - kPictureMargin;
    const int height = bottom - kPictureMargin;
    painter.fillRect(kPictureMargin, kPictureMargin, width, 1, kLineColor);
    painter.fillRect(kPictureMargin, bottom - 1, width, 1, kLineColor);
    painter.fillRect(kPictureMargin, kPictureMargin, 1, height, kLineColor);
    painter.fillRect(right - 1, kPictureMargin, 1, height, kLineColor);
    // Inner lines start at 1 because the outer frame already covers index 0; each lies on the
    // first pixel of its cell.
    for (int j = 1; j < rows; ++j)
        painter.fillRect(kPictureMargin, kPictureMargin + cell * j, width, 1, kLineColor);
    for (int k = 1; k < columns; ++k)
        painter.fillRect(kPictureMargin + cell * k, kPictureMargin, 1, height, kLineColor);
    return image;
}

// perRow_ is at least 1, so a count of 0 does not divide by zero. The row count rounds up: 10
// pictures at 4 per row need (10 + 3) / 4 = 3 rows.
ContactSheet::ContactSheet(int count, QSize pictureSize, QRgb background)
    : count_(std::max(count, 0)),
      perRow_(std::clamp(count_, 1, kSheetColumns)),
      picture_(pictureSize),
      size_(pictureSize.width() * perRow_,
            pictureSize.height() * ((count_ + perRow_ - 1) / perRow_)),
      background_(background),
      band_(pictureSize.width() * perRow_, pictureSize.height(), QImage::Format_RGB32) {
    band_.fill(background_);
}

// Only one row of pictures is held, in band_. False means that the sheet is already full or the
// sink refused a row; pictures are expected in the size given to the constructor.
bool ContactSheet::Add(const QImage& picture, const RowSink& sink) {
    if (added_ == count_)
        return false;
    const int column = added_ % perRow_;
    // The temporary painter ends with this statement, before the band's pixels are read below.
    QPainter(&band_).drawImage(QPoint(column * picture_.width(), 0), picture);
    ++added_;
    // Goes on to the sink when the row is full or the last picture is in: with 10 pictures at 4
    // per row, after the 4th, 8th and 10th.
    if (column + 1 < perRow_ && added_ < count_)
        return true;
    for (int y = 0; y < band_.height(); ++y) {
        if (!sink(reinterpret_cast<const QRgb*>(band_.constScanLine(y))))
            return false;
    }
    // Cleared so that a short last row shows background, not pictures of the row before.
    band_.fill(background_);
    return true;
}

QImage RenderContactSheet(const std::vector<QImage>& pictures) {
    if (pictures.empty())
        return {};
    // The first picture sets the size of every place on the sheet.
    ContactSheet sheet(static_cast<int>(pictures.size()), pictures.front().size());
    QImage image(sheet.Size(), QImage::Format_RGB32);
    int y = 0;
    const auto row = [&](const QRgb* pixels) {
        // An RGB32 line has no padding, so bytesPerLine is exactly the width of one sheet row. y
        // moves on with every row received.
        std::memcpy(image.scanLine(y++), pixels, static_cast<std::size_t>(image.bytesPerLine()));
        return true;
    };
    for (const QImage& picture : pictures)
        sheet.Add(picture, row);
    return image;
}

QString NumberedPicturePath(const QString& sheetPath, int frame) {
    const QFileInfo info(sheetPath);
    // For "sheet.png" and frame 7 this gives "sheet-007.png" in the same folder. A name such as
    // ".png" has an empty base, so the whole file name stands in.
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = info.fileName();
    return info.dir().filePath(
        QStringLiteral("%1-%2.png").arg(base).arg(frame, 3, 10, QLatin1Char('0')));
}

// False with an empty error means cancelled; a failure always fills the error. progress may be
// null, and count is brought into 1 to FRAME_COUNT.
bool WriteFramePictures(const CFrameStore& store, int chipType, int count, const QString& sheetPath,
                        QString& error, JobProgress* progress, const PictureStyle& style) {
    const FrameShape shape = CFrameStore::Shape(chipType);
    count = std::clamp(count, 1, FRAME_COUNT);
    error.clear();

    // Every path first: the frames, then the sheet.
    std::vector<QString> paths;
    for (int f = 0; f < count; ++f)
        paths.push_back(NumberedPicturePath(sheetPath, f));
    paths.push_back(sheetPath);
    std::vector<SaveTarget> targets;
    std::string reason;
    for (const QString& path : paths) {
        auto target = CheckSaveTarget(ToPath(path), reason);
        // A file that would have to be written in place cannot wait under another name.
        if (target && target->inPlace == InPlaceReason::FolderNotWritable) {
            target.reset();
            reason = "its folder cannot be written to";
        }
        if (!target) {
            error = WriteError(path, reason);
            return false;
        }
        targets.push_back(std::move(*target));
    }
    // Steps: each frame written, then each file named.
    if (progress != nullptr)
        progress->SetTotal(2 * count + 1);

    // Pending files are removed again unless all of them are committed.
    std::vector<PendingFile> files(paths.size());
    // The vector keeps its size from here on, so this reference and the sinks' references into it
    // stay valid.
    PendingFile& sheetFile = files.back();
    if (!sheetFile.Create(targets.back(), reason)) {
        error = WriteError(sheetPath, reason);
        return false;
    }
    std::string sheetError;
    // Rendered ahead of the loop because the sheet and its PNG need the picture size up front; the
    // loop uses it again for frame 0.
    const QImage first =
        RenderFramePicture(store.Frame(chipType, 0), shape.rows, shape.columns, style);
    ContactSheet sheet(count, first.size(),
                       style.look == PictureLook::Led ? kLedBoardColor : kPictureBackColor);
    PngStream sheetPng(sheet.Size().width(), sheet.Size().height(),
                       SinkInto(sheetFile, sheetError));
    // Links the two: a row completed in Add goes to the PNG stream, whose sink writes to
    // sheetFile.
    const auto sheetRow = [&sheetPng](const QRgb* row) { return sheetPng.AddRow(row); };
    for (int f = 0; f < count; ++f) {
        if (Cancelled(progress))
            return false;
        const QImage picture =
            f == 0 ? first
                   : RenderFramePicture(store.Frame(chipType, f), shape.rows, shape.columns, style);
        PendingFile& file = files[static_cast<std::size_t>(f)];
        std::string frameError;
        // The order matters: the file must exist before the encoder writes, and the sync must
        // follow the last byte. An error text left empty means that the encoder gave up without a
        // file error.
        if (!file.Create(targets[static_cast<std::size_t>(f)], frameError) ||
            !WritePng(picture, SinkInto(file, frameError)) || !file.Sync(frameError)) {
            error =
                WriteError(paths[static_cast<std::size_t>(f)],
                           frameError.empty() ? "the picture could not be encoded" : frameError);
            return false;
        }
        if (!sheet.Add(picture, sheetRow)) {
            error = WriteError(sheetPath,
                               sheetError.empty() ? "the sheet could not be encoded" : sheetError);
            return false;
        }
        if (progress != nullptr)
            progress->SetDone(f + 1);
    }
    // Finish comes first so that the sync covers the end of the PNG too.
    if (!sheetPng.Finish() || !sheetFile.Sync(sheetError)) {
        error = WriteError(sheetPath,
                           sheetError.empty() ? "the sheet could not be encoded" : sheetError);
        return false;
    }
    // A separate pass: if any file fails here, none has been renamed and the old pictures still
    // stand.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].Prepare(reason)) {
            error = WriteError(paths[i], reason);
            return false;
        }
    }
    if (Cancelled(progress))
        return false;
    // Everything is written and on the disk with its final mode: now the files get their names,
    // one rename after another with nothing in between, and a cancel is no longer looked at, so
    // the switch from the old pictures to the new ones is as short as it can be and is never
    // left half done. Only a rename that fails here (the folder changed under the export) leaves
    // the files named before it. The folders are synced once, after the last rename.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].Rename(reason)) {
            error = WriteError(paths[i], reason);
            return false;
        }
    }
    std::vector<std::filesystem::path> folders;
    for (const SaveTarget& target : targets) {
        const std::filesystem::path folder = target.file.parent_path();
        // Targets that share a folder cause a single sync.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            SyncFolderOf(target.file);
        }
    }
    if (progress != nullptr)
        progress->SetDone(2 * static_cast<std::int64_t>(count) + 1);
    return true;
}

}  // namespace qmx
