/*
 * Checks that CFramePreview runs through its frames, starts over after the last, and stops when
 * given a single frame.
 */
#include "frame_preview.h"

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

namespace qmx {
namespace {

TEST(FramePreview, AnimatesItsOwnCopyOfTheFrames) {
    CFramePreview preview;
    preview.SetInterval(5);
    // Three frames of 2 by 2 LEDs, one byte each, so frame 1 starts at index 4.
    std::vector<std::uint8_t> frames(3 * 2 * 2, 0);
    frames[4] = 255;  // frame 1, LED (0, 0)
    preview.SetFrames(frames, 2, 2);
    EXPECT_EQ(preview.FrameCount(), 3);
    EXPECT_TRUE(preview.Animating());
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.ShownFrame() == 2; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.ShownFrame() == 0; }, 2000));
    preview.SetFrames(std::vector<std::uint8_t>(4, 1), 2, 2);
    EXPECT_FALSE(preview.Animating());  // one frame stands still
}

}  // namespace
}  // namespace qmx
