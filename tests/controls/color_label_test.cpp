/*
 * Checks that a CColorLabel paints its whole area in the colour it was given, centres its text on
 * it, and reports a click only when the button is released inside.
 */
#include "color_label.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "test_support.h"

namespace qmx {
namespace {

using test::Grab;
using test::PixelAt;
using test::SendButton;

TEST(ColorLabelTest, FillsWithTheColourItKeeps) {
    CColorLabel label;
    label.resize(40, 20);
    label.SetColor(0x00FF00);
    EXPECT_EQ(label.GetColor(), 0x00FF00u);
    const QImage image = Grab(&label);
    // Two opposite corners and the middle show that no border or margin is left unpainted.
    for (QPoint p : {QPoint(0, 0), QPoint(20, 10), QPoint(39, 19)}) {
        EXPECT_EQ(PixelAt(image, p.x(), p.y()), QColor(0, 255, 0));
    }
}

TEST(ColorLabelTest, TextIsCentredOnTheColour) {
    CColorLabel label;
    label.resize(120, 24);
    label.SetColor(0xFFFFFF);
    label.setText("ABM");
    const QImage image = Grab(&label);
    // The start values are an empty range, so darkRight stays -1 if no text was drawn and the
    // ASSERT_GE below fails.
    int darkLeft = 120;
    int darkRight = -1;
    for (int x = 0; x < 120; ++x) {
        for (int y = 0; y < 24; ++y) {
            if (PixelAt(image, x, y).lightness() < 128) {
                darkLeft = std::min(darkLeft, x);
                darkRight = std::max(darkRight, x);
            }
        }
    }
    ASSERT_GE(darkRight, 0);
    // The tolerance of 3 pixels leaves room for uneven blank space around the glyphs.
    EXPECT_NEAR((darkLeft + darkRight) / 2.0, 60.0, 3.0);
}

TEST(ColorLabelTest, ReleaseInsideIsAClick) {
    CColorLabel label;
    label.resize(40, 20);
    QSignalSpy clicked(&label, &CColorLabel::clicked);
    SendButton(&label, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    SendButton(&label, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    // This second press is released at x = 60, beyond the width of 40, so the count stays at 1.
    SendButton(&label, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    SendButton(&label, QEvent::MouseButtonRelease, {60, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace qmx
