// The animated GIF export: frames as the grid draws them, at the display interval, looping.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "decoded_gif.h"
#include "frame_picture.h"
#include "frame_store.h"
#include "gif_export.h"
#include "job_progress.h"

namespace qmx {
namespace {

using test::DecodeGif;

// Frame f of chip type 0 (12 x 16 = 192 LEDs): every LED a different value, so that a frame needs
// 192 colours besides the grid's two, and the frames differ.
CFrameStore StoreWithDistinctValues(int frames) {
    CFrameStore store;
    for (int f = 0; f < frames; ++f) {
        // Neighbouring LEDs differ by one and the sum wraps at 256. Frame 2 runs from 100 to 255
        // and on from 0 to 35, so its 192 values stay distinct.
        auto values = store.Frame(0, f);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint8_t>(i + static_cast<std::size_t>(f) * 50);
    }
    return store;
}

TEST(GifExport, EveryFrameIsTheGridPictureShownForTheDisplayInterval) {
    const CFrameStore store = StoreWithDistinctValues(3);
    // The delay is 30 ms for each unit of the interval: 6 gives 180 and 63 gives 1890. An interval
    // of 0 counts as 64, which gives 1920.
    struct Case {
        int interval;
        int cell;
        int delayMs;
    };
    for (const Case& c :
         {Case{1, 3, 30}, Case{6, 25, 180}, Case{0, 10, 1920}, Case{63, 64, 1890}}) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << " cell " << c.cell);
        QString error;
        const auto bytes = EncodeAnimatedGif(store, 0, {3, c.interval, c.cell}, error);
        ASSERT_TRUE(bytes) << error.toStdString();
        const auto gif = DecodeGif(QByteArray::fromStdString(*bytes));
        ASSERT_TRUE(gif.ok);
        ASSERT_EQ(gif.frames.size(), 3u);
        // Qt's image readers report a GIF that loops forever as -1.
        EXPECT_EQ(gif.loopCount, -1);
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(gif.frames[f], RenderFramePicture(store.Frame(0, f), 12, 16, c.cell)) << f;
            EXPECT_EQ(gif.delaysMs[f], c.delayMs) << f;
        }
    }
}

TEST(GifExport, FrameCountAndCellSizeAreKeptInBounds) {
    const CFrameStore store;
    QString error;
    // Asks for no frames and a cell of 1 pixel. The result is one frame with the size of a picture
    // drawn with cells of 3, for the 9 x 16 matrix of chip type 4.
    const auto none = EncodeAnimatedGif(store, 4, {0, 6, 1}, error);
    ASSERT_TRUE(none);
    const auto gif = DecodeGif(QByteArray::fromStdString(*none));
    ASSERT_EQ(gif.frames.size(), 1u);  // at least one frame
    EXPECT_EQ(gif.frames[0].size(), RenderFramePicture(store.Frame(4, 0), 9, 16, 3).size());
}

TEST(GifExport, CancelledOrRefusedExportsWriteNothing) {
    const CFrameStore store;
    QTemporaryDir dir;
    QString error;
    JobProgress cancelled;
    // Cancelled before the export starts. The call returns false with an empty error, which is how
    // a caller tells a cancel from a failure.
    cancelled.Cancel();
    EXPECT_FALSE(WriteAnimatedGif(store, 0, {}, dir.filePath("a.gif"), error, nullptr, &cancelled));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("a.gif")));

    // A folder under the target's name cannot be opened as a file, so the write fails whatever
    // rights the test runs with.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.gif"));
    EXPECT_FALSE(WriteAnimatedGif(store, 0, {}, dir.filePath("folder.gif"), error));
    EXPECT_TRUE(error.startsWith("Cannot write " + dir.filePath("folder.gif")))
        << error.toStdString();

    JobProgress progress;
    EXPECT_TRUE(
        WriteAnimatedGif(store, 0, {5, 6, 4}, dir.filePath("b.gif"), error, nullptr, &progress));
    // Progress counts one unit for each of the 5 frames.
    EXPECT_EQ(progress.Done(), 5);
    QFile file(dir.filePath("b.gif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(DecodeGif(file.readAll()).frames.size(), 5u);
}

}  // namespace
}  // namespace qmx
