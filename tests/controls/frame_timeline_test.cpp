#include "frame_timeline.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "frame_store.h"
#include "test_support.h"

namespace qmx {
namespace {

using test::Grab;
using test::PixelAt;

const QColor kLoopMark(230, 110, 0);

// A timeline over its own store, chip type 0 (12 x 16), 10 slots wide.
class TimelineTest : public ::testing::Test {
protected:
    TimelineTest() {
        timeline.SetStore(&store);
        timeline.SetChipType(0);
        timeline.resize(timeline.SlotWidth() * 10, timeline.sizeHint().height());
        timeline.show();
        // The strip asks for frames; the owner makes them current, as the PWM page does.
        QObject::connect(&timeline, &CFrameTimeline::FrameActivated, &timeline,
                         &CFrameTimeline::SetCurrentFrame);
    }

    // The middle of LED (row, column)'s square in frame `frame`'s picture.
    QPoint LedPoint(int frame, int row, int column) const {
        const QRect slot = timeline.SlotRect(frame);
        return {
            slot.left() + CFrameTimeline::kSlotPadding + column * CFrameTimeline::kLedPixels + 1,
            CFrameTimeline::kSlotPadding + row * CFrameTimeline::kLedPixels + 1};
    }

    CFrameStore store;
    CFrameTimeline timeline;
};

TEST_F(TimelineTest, ClickAsksForTheFrameUnderThePointer) {
    // Only the request is looked at here: the view stays where it is.
    QObject::disconnect(&timeline, &CFrameTimeline::FrameActivated, &timeline, nullptr);
    QSignalSpy asked(&timeline, &CFrameTimeline::FrameActivated);
    timeline.ScrollBar()->setValue(timeline.SlotWidth() * 100 + 7);  // scrolled part of a slot on
    const struct {
        QPoint point;
        int frame;
    } cases[] = {
        {{1, 10}, 100},
        {{timeline.SlotWidth() - 8, 10}, 100},  // the last pixel of frame 100's slot
        {{timeline.SlotWidth() - 7, 10}, 101},
        {{timeline.SlotWidth() * 3, 30}, 103},
    };
    for (const auto& c : cases) {
        QTest::mouseClick(&timeline, Qt::LeftButton, {}, c.point);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.takeLast().at(0).toInt(), c.frame);
    }
    QTest::mouseClick(&timeline, Qt::RightButton, {}, QPoint(5, 10));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(TimelineTest, KeysStepThroughTheFramesWithinTheStore) {
    const struct {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {5, Qt::Key_Right, 6},     {5, Qt::Key_Left, 4},   {0, Qt::Key_Left, 0},
        {399, Qt::Key_Right, 399}, {120, Qt::Key_Home, 0}, {3, Qt::Key_End, 399},
        {3, Qt::Key_PageDown, 13}, {5, Qt::Key_PageUp, 0},
    };
    for (const auto& c : cases) {
        timeline.SetCurrentFrame(c.from);
        QTest::keyClick(&timeline, c.key);
        EXPECT_EQ(timeline.CurrentFrame(), c.to) << c.from << " key " << c.key;
        // The current frame is always in view.
        EXPECT_LE(timeline.FirstVisibleFrame(), c.to);
        EXPECT_GE(timeline.LastVisibleFrame(), c.to);
    }
    EXPECT_EQ(timeline.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(timeline.accessibleName().isEmpty());
    EXPECT_TRUE(timeline.accessibleDescription().startsWith(QStringLiteral("Frame# 1 of 400")));
}

TEST_F(TimelineTest, PicturesShowTheStoreAsItIsAtEachPaint) {
    store.Frame(0, 250)[2 * 16 + 3] = 200;
    timeline.SetCurrentFrame(250);
    QImage image = Grab(&timeline);
    EXPECT_EQ(PixelAt(image, LedPoint(250, 2, 3).x(), LedPoint(250, 2, 3).y()), QColor(0, 0, 200));
    EXPECT_EQ(PixelAt(image, LedPoint(250, 2, 4).x(), LedPoint(250, 2, 4).y()), QColor(0, 0, 0));
    // A later change of the bytes shows at the next paint: nothing is kept from the last one.
    store.Frame(0, 250)[2 * 16 + 4] = 90;
    image = Grab(&timeline);
    EXPECT_EQ(PixelAt(image, LedPoint(250, 2, 4).x(), LedPoint(250, 2, 4).y()), QColor(0, 0, 90));
}

TEST_F(TimelineTest, CurrentFrameAndLoopEndAreMarked) {
    timeline.SetCurrentFrame(2);
    timeline.SetLoopEnd(5);  // frames 0..4 play: the mark stands between frames 4 and 5
    const QImage image = Grab(&timeline);
    const int markX = timeline.SlotRect(5).left();
    EXPECT_EQ(PixelAt(image, markX, timeline.height() / 3), kLoopMark);
    EXPECT_NE(PixelAt(image, timeline.SlotRect(3).left(), timeline.height() / 3), kLoopMark);
    const QColor highlight = timeline.palette().color(QPalette::Highlight);
    EXPECT_EQ(PixelAt(image, timeline.SlotRect(2).left() + 3, 2), highlight);
    EXPECT_NE(PixelAt(image, timeline.SlotRect(1).left() + 3, 2), highlight);
}

TEST_F(TimelineTest, AnotherChipTypeGivesTheSlotsItsWidthAtTheNextPaint) {
    timeline.SetCurrentFrame(399);
    const int wide = timeline.SlotWidth();
    timeline.SetChipType(1);  // 12 x 8
    EXPECT_LT(timeline.SlotWidth(), wide);
    (void)Grab(&timeline);
    EXPECT_EQ(timeline.ScrollBar()->maximum(), timeline.SlotWidth() * 400 - timeline.width());
    EXPECT_EQ(timeline.LastVisibleFrame(), 399);
}

TEST_F(TimelineTest, WheelAndScrollBarMoveTheViewNotTheCurrentFrame) {
    timeline.SetCurrentFrame(0);
    QWheelEvent wheel(QPointF(10, 10), timeline.mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -3 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&timeline, &wheel);
    EXPECT_EQ(timeline.FirstVisibleFrame(), 3);
    timeline.ScrollBar()->setValue(timeline.ScrollBar()->maximum());
    EXPECT_EQ(timeline.LastVisibleFrame(), 399);
    EXPECT_EQ(timeline.CurrentFrame(), 0);
    // Only the frames in view are painted: the strip never draws all 400.
    EXPECT_LE(timeline.LastVisibleFrame() - timeline.FirstVisibleFrame(), 10);
}

}  // namespace
}  // namespace qmx
