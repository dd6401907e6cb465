#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <vector>

#include "frame_picture.h"
#include "image_import.h"
#include "two_frame_gif.h"

namespace qmx {
namespace {

QPoint CellCentre(int r, int c) {
    return {kPictureMargin + kPictureCell * c + 12, kPictureMargin + kPictureCell * r + 12};
}

TEST(FramePicture, EachLedIsACellInTheGridsColoursWithItsLines) {
    const std::vector<std::uint8_t> values{0, 100, 255, 7, 8, 9};
    const QImage picture = RenderFramePicture(values, 2, 3);
    ASSERT_EQ(picture.size(), QSize(2 * 5 + 3 * 25, 2 * 5 + 2 * 25));
    EXPECT_EQ(picture.pixelColor(CellCentre(0, 1)), QColor(0, 0, 100));
    EXPECT_EQ(picture.pixelColor(CellCentre(0, 2)), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(CellCentre(1, 0)), QColor(0, 0, 7));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(168, 168, 168));                // margin
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(230, 230, 230));                // frame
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
    EXPECT_EQ(sheet.pixelColor(7 * w + 17, 17), QColor(0, 0, 7 * 20));
    EXPECT_EQ(sheet.pixelColor(1 * w + 17, h + 17), QColor(0, 0, 9 * 20));
    EXPECT_EQ(sheet.pixelColor(2 * w + 17, h + 17), QColor(168, 168, 168));  // no 11th frame
    EXPECT_EQ(RenderContactSheet({pictures[0], pictures[1]}).size(), QSize(2 * w, h));
    EXPECT_TRUE(RenderContactSheet({}).isNull());
    EXPECT_EQ(NumberedPicturePath("/tmp/out/show.png", 7), "/tmp/out/show-007.png");
}

TEST(ImageImport, BrightnessIsLumaOverBlackAfterScaling) {
    // Four colours in 2 x 2 blocks of a 4 x 4 picture scaled to 2 x 2.
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 2, 2, QColor(255, 0, 0));
    painter.fillRect(2, 0, 2, 2, QColor(0, 255, 0));
    painter.fillRect(0, 2, 2, 2, QColor(255, 255, 255, 128));  // half transparent white
    painter.end();
    const std::vector<std::uint8_t> values = ImageToFrame(picture, 2, 2);
    EXPECT_EQ(values, (std::vector<std::uint8_t>{76, 150, 128, 0}));
    EXPECT_TRUE(ImageToFrame(QImage(), 2, 2).empty());
    EXPECT_TRUE(ImageToFrame(picture, 0, 2).empty());
}

TEST(ImageImport, ReadsEveryFormatQtKnowsAndSaysWhyOtherwise) {
    QTemporaryDir dir;
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::white);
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
    file.close();
    const PictureFrames both = ReadPictureFrames(path, 3, 4, 400);
    ASSERT_EQ(both.frames.size(), 2u);
    EXPECT_EQ(both.frames[0], std::vector<std::uint8_t>(12, 255));
    EXPECT_EQ(both.frames[1], std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(ReadPictureFrames(path, 3, 4, 1).frames.size(), 1u);
}

}  // namespace
}  // namespace qmx
