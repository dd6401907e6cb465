/*
 * Covers both directions between frames and image files: levels drawn as grid pictures, contact
 * sheets and PNG files, and pictures or GIFs scaled down to levels. The drawing tests probe single
 * pixels at computed positions. The export tests then use the same drawing functions as the
 * reference for what is read back from disk. Failed and cancelled exports are judged by the
 * contents of a temporary folder, which must hold what it held before.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "frame_picture.h"
#include "frame_store.h"
#include "image_import.h"
#include "job_progress.h"
#include "png_stream.h"
#include "two_frame_gif.h"

namespace qmx {
namespace {

// Gives x from the column and y from the row. 12 is half a cell of 25, clear of the lines: cell
// (0, 1) has its centre at x = 5 + 25 + 12 = 42, y = 17.
QPoint CellCentre(int r, int c) {
    return {kPictureMargin + kPictureCell * c + 12, kPictureMargin + kPictureCell * r + 12};
}

TEST(FramePicture, EachLedIsACellInTheGridsColoursWithItsLines) {
    // Row by row: index 1 is the cell in row 0, column 1, and index 3 starts row 1.
    const std::vector<std::uint8_t> values{0, 100, 255, 7, 8, 9};
    const QImage picture = RenderFramePicture(values, 2, 3);
    ASSERT_EQ(picture.size(), QSize(2 * 5 + 3 * 25, 2 * 5 + 2 * 25));
    EXPECT_EQ(picture.pixelColor(CellCentre(0, 1)), QColor(0, 0, 100));
    EXPECT_EQ(picture.pixelColor(CellCentre(0, 2)), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(CellCentre(1, 0)), QColor(0, 0, 7));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(168, 168, 168));                // margin
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(230, 230, 230));                // frame
    // A line lies on the first pixel of a cell, so x = 30 is the left edge of column 1. The right
    // edge has no cell after it and takes the last pixel of column 2, x = 79.
    EXPECT_EQ(picture.pixelColor(5 + 25, 20), QColor(230, 230, 230));          // column line
    EXPECT_EQ(picture.pixelColor(20, 5 + 25), QColor(230, 230, 230));          // row line
    EXPECT_EQ(picture.pixelColor(5 + 3 * 25 - 1, 20), QColor(230, 230, 230));  // right edge
}

TEST(FramePicture, ContactSheetPutsEightFramesInARow) {
    std::vector<QImage> pictures;
    for (int i = 0; i < 10; ++i) {
        const std::vector<std::uint8_t> values{static_cast<std::uint8_t>(i * 20)};
        pictures.push_back(RenderFramePicture(values, 1, 1));
    }
    const QImage sheet = RenderContactSheet(pictures);
    const int w = pictures[0].width();
    const int h = pictures[0].height();
    ASSERT_EQ(sheet.size(), QSize(8 * w, 2 * h));
    // 17 is the margin of 5 plus 12 to the centre of the one LED. Ten pictures fill a row of eight
    // and two places of the next, so picture 9 is second in row 1.
    EXPECT_EQ(sheet.pixelColor(7 * w + 17, 17), QColor(0, 0, 7 * 20));
    EXPECT_EQ(sheet.pixelColor(1 * w + 17, h + 17), QColor(0, 0, 9 * 20));
    EXPECT_EQ(sheet.pixelColor(2 * w + 17, h + 17), QColor(168, 168, 168));  // no 11th frame
    // With fewer than eight pictures the sheet is just as wide as they need.
    EXPECT_EQ(RenderContactSheet({pictures[0], pictures[1]}).size(), QSize(2 * w, h));
    EXPECT_TRUE(RenderContactSheet({}).isNull());
    EXPECT_EQ(NumberedPicturePath("/tmp/out/show.png", 7), "/tmp/out/show-007.png");
}

TEST(PngStream, WhatItWritesReadsBackPixelForPixel) {
    // Runs, repeated rows and noise, in a width that is no multiple of anything.
    QImage picture(37, 23, QImage::Format_RGB32);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::uint32_t seed = 7;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            // qRgb keeps the low eight bits of each argument, so the shifts need no mask.
            const QRgb noise = qRgb(seed >> 24, seed >> 16, seed >> 8);
            // Rows 1, 6, 11 and so on copy the row above, which exists because y is at least 1
            // there. In the others the first 20 pixels are one run of a single colour and the rest
            // is noise.
            picture.setPixel(x, y,
                             y % 5 == 1 ? picture.pixel(x, y - 1)
                             : x < 20   ? qRgb(0, 0, y * 10)
                                        : noise);
        }
    }
    QByteArray bytes;
    // Appends, so the data may arrive in pieces of different sizes. Returning true tells the
    // writer to go on.
    const auto sink = [&bytes](const unsigned char* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        return true;
    };
    ASSERT_TRUE(WritePng(picture, sink));
    const QImage read = QImage::fromData(bytes, "PNG");
    ASSERT_FALSE(read.isNull());
    // The reader may pick another pixel format, so the picture is converted before it is compared.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture);

    // Too few or too many rows and a failing sink are failures.
    PngStream short_(2, 2, sink);
    const QRgb row[2] = {0, 0};
    EXPECT_TRUE(short_.AddRow(row));
    EXPECT_FALSE(short_.Finish());
    PngStream full(2, 1, sink);
    EXPECT_TRUE(full.AddRow(row));
    EXPECT_FALSE(full.AddRow(row));
    EXPECT_FALSE(WritePng(picture, [](const unsigned char*, std::size_t) { return false; }));
}

// Frames f of chip type 0 with values that tell them apart.
CFrameStore NumberedFrames() {
    CFrameStore store;
    // LED i of frame f gets f + i, wrapped at 256, so LED 0 of frame 10 is 10. The sheet test
    // looks for that value.
    for (int f = 0; f < FRAME_COUNT; ++f) {
        auto values = store.Frame(0, f);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint8_t>(f + i);
    }
    return store;
}

// Lists hidden entries and folders too, so a temporary file left behind shows up. Sorting by name
// lets the list be compared directly.
QStringList Files(const QTemporaryDir& dir) {
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FramePictureExport, TheSheetStreamedBandByBandIsTheSheetOfTheFrames) {
    const CFrameStore store = NumberedFrames();
    QTemporaryDir dir;
    const QString sheetPath = dir.filePath("show.png");
    JobProgress progress;
    QString error;
    ASSERT_TRUE(WriteFramePictures(store, 0, 11, sheetPath, error, &progress))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // Eleven frame pictures and the sheet.
    EXPECT_EQ(Files(dir).size(), 12);
    EXPECT_EQ(progress.Done(), progress.Total());
    std::vector<QImage> frames;
    for (int f = 0; f < 11; ++f) {
        frames.push_back(QImage(NumberedPicturePath(sheetPath, f)));
        EXPECT_EQ(frames.back(), RenderFramePicture(store.Frame(0, f), 12, 16)) << f;
    }
    const QImage sheet(sheetPath);
    // A 12 x 16 frame is 2 * 5 + 16 * 25 = 410 wide and 2 * 5 + 12 * 25 = 310 high. Eleven of them
    // take two rows of up to eight.
    ASSERT_EQ(sheet.size(), QSize(8 * 410, 2 * 310));
    EXPECT_EQ(sheet.convertToFormat(QImage::Format_RGB32), RenderContactSheet(frames));
    // Frame 10 is third in the second row, since 10 = 8 + 2. The place after it has no frame and
    // shows the margin's grey.
    EXPECT_EQ(sheet.pixelColor(2 * 410 + 17, 310 + 17), QColor(0, 0, 10));  // frame 10's LED 0
    EXPECT_EQ(sheet.pixelColor(3 * 410 + 17, 310 + 17), QColor(168, 168, 168));
}

TEST(FramePictureExport, APathThatCannotBeWrittenStopsItBeforeAnyFileIsWritten) {
    const CFrameStore store = NumberedFrames();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("show-005.png");  // a folder where frame 5 goes
    // Frame 0's file comes before the blocked one. Its old contents survive just if the paths are
    // checked before the first picture is written.
    QFile old(dir.filePath("show-000.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old picture");
    old.close();
    QString error;
    EXPECT_FALSE(WriteFramePictures(store, 0, 400, dir.filePath("show.png"), error));
    EXPECT_TRUE(error.startsWith("Cannot write " + dir.filePath("show-005.png") + ": "))
        << error.toStdString();
    EXPECT_EQ(Files(dir), QStringList({"show-000.png", "show-005.png"}));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old picture");
    // A folder given as the sheet.
    EXPECT_FALSE(WriteFramePictures(store, 0, 3, dir.filePath("show-005.png"), error));
    EXPECT_TRUE(error.startsWith("Cannot write " + dir.filePath("show-005.png") + ": "));
    EXPECT_EQ(Files(dir).size(), 2);
}

TEST(FramePictureExport, ACancelLeavesNothingBehind) {
    const CFrameStore store = NumberedFrames();
    QTemporaryDir dir;
    // Cancelled once the third frame is written.
    JobProgress progress;
    // Ends the wait below if the export returns before three frames are done. Without it the
    // thread would spin forever and join would hang.
    std::atomic<bool> returned{false};
    std::thread canceller([&] {
        while (progress.Done() < 3 && !returned)
            std::this_thread::yield();
        progress.Cancel();
    });
    QString error;
    const bool written =
        WriteFramePictures(store, 0, 400, dir.filePath("show.png"), error, &progress);
    // Has to come before join, since the thread may still be waiting for it.
    returned = true;
    canceller.join();
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The pictures finished before the cancel are removed as well.
    EXPECT_TRUE(Files(dir).isEmpty()) << Files(dir).join(' ').toStdString();
}

TEST(ImageImport, BrightnessIsLumaOverBlackAfterScaling) {
    // Four colours in 2 x 2 blocks of a 4 x 4 picture scaled to 2 x 2.
    QImage picture(4, 4, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. The bottom right block is not painted later, so it
    // stays transparent and must come out as 0.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 2, 2, QColor(255, 0, 0));
    painter.fillRect(2, 0, 2, 2, QColor(0, 255, 0));
    painter.fillRect(0, 2, 2, 2, QColor(255, 255, 255, 128));  // half transparent white
    painter.end();
    const std::vector<std::uint8_t> values = ImageToFrame(picture, 2, 2);
    // Red weighs 0.299 and green 0.587 of 255, which gives 76 and 150. White at alpha 128 over
    // black gives 128.
    EXPECT_EQ(values, (std::vector<std::uint8_t>{76, 150, 128, 0}));
    EXPECT_TRUE(ImageToFrame(QImage(), 2, 2).empty());
    EXPECT_TRUE(ImageToFrame(picture, 0, 2).empty());
}

TEST(ImageImport, ReadsEveryFormatQtKnowsAndSaysWhyOtherwise) {
    QTemporaryDir dir;
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Plain white keeps its level even through lossy JPEG, so one expected value serves the three
    // formats. The picture is 16 wide and 12 high, while the reader takes rows before columns.
    for (const char* format : {"png", "bmp", "jpg"}) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("white.%1").arg(format));
        ASSERT_TRUE(picture.save(path, format));
        const PictureFrames read = ReadPictureFrames(path, 12, 16, 400);
        ASSERT_EQ(read.frames.size(), 1u);
        EXPECT_EQ(read.frames[0], std::vector<std::uint8_t>(192, 255));
    }
    const PictureFrames missing = ReadPictureFrames(dir.filePath("none.png"), 12, 16, 400);
    EXPECT_TRUE(missing.frames.empty());
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(ImageImport, EachFrameOfAGifUpToTheRoomLeft) {
    QTemporaryDir dir;
    const QString path = dir.filePath("two.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::TwoFrameGif());
    // Closing flushes the buffered bytes, so the reader finds the whole file.
    file.close();
    const PictureFrames both = ReadPictureFrames(path, 3, 4, 400);
    ASSERT_EQ(both.frames.size(), 2u);
    EXPECT_EQ(both.frames[0], std::vector<std::uint8_t>(12, 255));
    EXPECT_EQ(both.frames[1], std::vector<std::uint8_t>(12, 0));
    // The last argument limits the number of frames, so with room for one the second is dropped.
    EXPECT_EQ(ReadPictureFrames(path, 3, 4, 1).frames.size(), 1u);
}

}  // namespace
}  // namespace qmx
