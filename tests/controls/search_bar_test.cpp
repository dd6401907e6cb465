/*
 * Checks the search bar's hit testing, mouse reports, painting and tooltips on a bar laid out like
 * the PWM page's, then the caption fitting and the bar pictures on their own. Mouse events are
 * sent straight to the widget, signal spies collect the reports, and grabbed images show the
 * painted state. The pixel positions in the tests all follow from the margins and item widths set
 * up here, so changing the layout moves them too.
 */
#include "search_bar.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <array>

#include "bar_pictures.h"
#include "caption_fit.h"
#include "test_support.h"

namespace qmx {
namespace {

using test::Grab;
using test::MoveWithButtons;
using test::PixelAt;
using test::SendButton;

const ColorRef kFace = MakeColorRef(240, 240, 240);

// The bar as the PWM page sets it up.
void SetUpLikeThePwmPage(CSearchBar& bar) {
    // The items must exist before GetItem addresses indices 0 to 9 below.
    bar.SetItemCount(10);
    // Tooltips depend on this call: a bar without it returns an empty tooltip text.
    bar.SetNotifyWindow(&bar);
    bar.SetBackColor(kFace);
    bar.SetMargins(5, 20, 1, 5);
    bar.GetItem(0).SetText("Frame# 1");
    bar.GetItem(0).SetWidth(65);
    bar.GetItem(1).SetType(CSearchBarItem::TYPE_SEPARATOR);
    struct Button {
        int index, bitmap, disabled;
        const char* tip;
    };
    // Index 7 is missing because it is a separator, set after the loop. Only item 9 is disabled in
    // this setup, so its disabled picture is the one the painting test sees.
    const std::array<Button, 7> buttons{{
        {2, BAR_PICTURE_FIRST, BAR_PICTURE_FIRST_DISABLED, "First"},
        {3, BAR_PICTURE_PREVIOUS, BAR_PICTURE_PREVIOUS_DISABLED, "Previous"},
        {4, BAR_PICTURE_PLAY, 0, "Play/Stop"},
        {5, BAR_PICTURE_NEXT, BAR_PICTURE_NEXT_DISABLED, "Next"},
        {6, BAR_PICTURE_LAST, BAR_PICTURE_LAST_DISABLED, "Last"},
        {8, BAR_PICTURE_COPY, 0, "Copy"},
        {9, BAR_PICTURE_PASTE, BAR_PICTURE_PASTE_DISABLED, "Paste"},
    }};
    for (const Button& b : buttons) {
        bar.GetItem(b.index).SetBitmap(b.bitmap);
        bar.GetItem(b.index).SetDisabledBitmap(b.disabled);
        bar.GetItem(b.index).SetToolTip(b.tip);
    }
    bar.GetItem(7).SetType(CSearchBarItem::TYPE_SEPARATOR);
    bar.GetItem(9).Enable(false);
    bar.SetBottomLineColor(kFace);
}

class SearchBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpLikeThePwmPage(bar);
        // With a top margin of 1 and a bottom margin of 5, a height of 32 leaves the strip from y
        // = 1 to 27. Item 0 spans x = 5 to 70 and the nine 28-pixel items after it end at 322.
        bar.resize(400, 32);
    }

    // The button counts as held during a press but no longer during a release, hence the different
    // last arguments. Events go directly to the bar, so a position outside it still arrives, as it
    // would with a captured mouse.
    void Press(QPoint pos) {
        SendButton(&bar, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    }
    void Release(QPoint pos) {
        SendButton(&bar, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }

    CSearchBar bar;
};

TEST_F(SearchBarTest, BoundaryPixelBelongsToTheLeftItem) {
    // Edges lie at 5, 70, 98 and 126, and an edge pixel goes to the item on its left: 70 is still
    // item 0, 71 is item 1. The last x lies beyond the final item.
    const std::array<std::pair<int, int>, 9> cases{{
        {4, -1},
        {5, 0},
        {70, 0},
        {71, 1},
        {98, 1},
        {99, 2},
        {126, 2},
        {127, 3},
        {380, -1},
    }};
    for (const auto& [x, item] : cases) {
        EXPECT_EQ(bar.ItemAt({x, 10}), item) << "x=" << x;
    }
    EXPECT_EQ(bar.ItemAt({80, 0}), -1);   // above the strip (top margin 1)
    EXPECT_EQ(bar.ItemAt({80, 28}), -1);  // below it (bottom margin 5)
    EXPECT_EQ(bar.ItemAt({80, 27}), 1);
}

TEST_F(SearchBarTest, PressAndReleaseReportTheItemAndPaintIt) {
    QSignalSpy pressed(&bar, &CSearchBar::WM_SEARCHBAR_ONITEMPRESSED);
    QSignalSpy clicked(&bar, &CSearchBar::WM_SEARCHBAR_ONITEMCLICK);
    const QPoint onPlay(168, 12);  // item 4 spans x = 154 to 182
    Press(onPlay);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 4);
    EXPECT_EQ(pressed.at(0).at(1).toPoint(), onPlay);
    // Grabbed before the release, since the pressed colours give way to the hover colours
    // afterwards.
    QImage image = Grab(&bar);
    EXPECT_EQ(PixelAt(image, 154, 10), QColor(0, 162, 232));  // hot border
    EXPECT_EQ(PixelAt(image, 156, 3), QColor(74, 201, 255));  // pressed back
    EXPECT_EQ(PixelAt(image, 130, 3), ToQColor(kFace));       // neighbour stays flat

    Release(onPlay);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 4);
    image = Grab(&bar);
    EXPECT_EQ(PixelAt(image, 156, 3), QColor(172, 232, 255));  // hover back
    // 181 is the last column of item 4 (154 + 28 - 1), so the border is checked on its right side
    // as well.
    EXPECT_EQ(PixelAt(image, 181, 10), QColor(0, 162, 232));
}

TEST_F(SearchBarTest, DisabledItemsAndSeparatorsAreReportedButStayFlat) {
    QSignalSpy clicked(&bar, &CSearchBar::WM_SEARCHBAR_ONITEMCLICK);
    // Item 9 starts after the margin, the caption and eight items of 28 pixels, at x = 294; 14
    // more reach its middle.
    const QPoint onPaste(5 + 65 + 28 * 8 + 14, 12);
    Press(onPaste);
    Release(onPaste);
    const QPoint onSeparator(84, 12);
    Press(onSeparator);
    Release(onSeparator);
    // Clicks are reported even for a disabled item and a separator, so whoever receives the signal
    // has to tell them apart by index.
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 9);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 1);

    Press(onPaste);
    const QImage image = Grab(&bar);
    const int left = 5 + 65 + 28 * 8;
    EXPECT_EQ(PixelAt(image, left, 10), ToQColor(kFace));
    EXPECT_EQ(PixelAt(image, left + 2, 3), ToQColor(kFace));
    bool grey = false;  // the disabled picture is drawn in light greys
    // The 16-pixel picture sits centred in the 28-pixel item, with 6 pixels on either side, so the
    // search covers x = 300 to 315. One matching pixel is enough.
    for (int y = 6; y < 22; ++y) {
        for (int x = left + 6; x < left + 22; ++x) {
            grey = grey || PixelAt(image, x, y) == QColor(195, 195, 195);
        }
    }
    EXPECT_TRUE(grey);
}

TEST_F(SearchBarTest, LeavingTheStripReportsMinusOneOnce) {
    QSignalSpy pressed(&bar, &CSearchBar::WM_SEARCHBAR_ONITEMPRESSED);
    Press({4, 10});  // nothing was hot: nothing to report
    EXPECT_EQ(pressed.count(), 0);
    // Hovering makes item 0 hot, so the next press in the margin has something to leave and
    // reports -1.
    MoveWithButtons(&bar, {30, 10}, Qt::NoButton);
    EXPECT_EQ(bar.HotItem(), 0);
    Press({4, 10});
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), -1);
    EXPECT_EQ(bar.HotItem(), -1);
}

TEST_F(SearchBarTest, ReleaseAwayFromTheBarIsNotAClick) {
    QSignalSpy clicked(&bar, &CSearchBar::WM_SEARCHBAR_ONITEMCLICK);
    Press({168, 12});
    // y = 80 is below the 32-pixel bar. Such a release neither clicks nor resets the mouse state.
    Release({168, 80});
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(bar.MouseState(), CSearchBar::STATE_PRESSED);
}

TEST_F(SearchBarTest, RightButtonIsIgnored) {
    QSignalSpy pressed(&bar, &CSearchBar::WM_SEARCHBAR_ONITEMPRESSED);
    SendButton(&bar, QEvent::MouseButtonPress, {168, 12}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(pressed.count(), 0);
}

TEST_F(SearchBarTest, ToolTipFollowsTheItemUnderThePointer) {
    CSearchBar plain;
    EXPECT_TRUE(plain.CurrentToolTip().isEmpty());  // no tooltips before SetNotifyWindow
    // With no item under the pointer, the bar's own text applies.
    EXPECT_EQ(bar.CurrentToolTip(), "Search bar");
    MoveWithButtons(&bar, {110, 12}, Qt::NoButton);
    EXPECT_EQ(bar.CurrentToolTip(), "First");
    MoveWithButtons(&bar, {280, 12}, Qt::NoButton);
    EXPECT_EQ(bar.CurrentToolTip(), "Copy");
    MoveWithButtons(&bar, {250, 12}, Qt::NoButton);  // a separator has no tooltip
    EXPECT_EQ(bar.CurrentToolTip(), "");
}

// Follows the tooltip timer through its stages: the full delay on entering the bar, a fifth of it
// when moving on after a tooltip was shown, and the full delay again after a Leave event. A
// pending delay of -1 means that no tooltip is waiting. The waits have generous upper limits, so a
// slow machine does not fail them.
TEST_F(SearchBarTest, ToolTipsAppearAfterTheAutomaticDelayAndSoonerOnceOneWasShown) {
    bar.show();
    MoveWithButtons(&bar, {2, 12}, Qt::NoButton);
    EXPECT_EQ(bar.PendingToolTipDelay(), 5000);
    // The application's own tooltip request, which comes after well under a second, shows nothing.
    QHelpEvent early(QEvent::ToolTip, QPoint(2, 12), bar.mapToGlobal(QPoint(2, 12)));
    QApplication::sendEvent(&bar, &early);
    EXPECT_FALSE(QToolTip::isVisible());

    bar.SetToolTipAutomaticDelay(100);  // 100 ms of rest, 1 s on screen, 20 ms for the next one
    MoveWithButtons(&bar, {3, 12}, Qt::NoButton);  // the left margin: the bar's own text
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), "Search bar");
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
    // Leaving ends the run of quick follow-ups, so the next item waits the full 100 ms and not 20.
    QEvent away(QEvent::Leave);
    QApplication::sendEvent(&bar, &away);
    MoveWithButtons(&bar, {111, 12}, Qt::NoButton);
    EXPECT_EQ(bar.PendingToolTipDelay(), 100);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), "First");
    EXPECT_EQ(bar.PendingToolTipDelay(), -1);
    MoveWithButtons(&bar, {250, 12}, Qt::NoButton);  // a separator has none: the tooltip goes
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
    // The pointer has stayed on the bar since "First" was shown, so passing over the separator
    // keeps the short delay.
    MoveWithButtons(&bar, {280, 12}, Qt::NoButton);
    EXPECT_EQ(bar.PendingToolTipDelay(), 20);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), "Copy");
    // It stays up ten times the delay, then goes by itself.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(bar.PendingToolTipDelay(), -1);
    MoveWithButtons(&bar, {110, 12}, Qt::NoButton);
    EXPECT_EQ(bar.PendingToolTipDelay(), 100);  // back on the bar: the full rest again
}

TEST_F(SearchBarTest, CaptionIsLeftAlignedFromX10) {
    const QImage image = Grab(&bar);
    // Looks for any pixel darker than mid-grey within the strip's rows, so it finds the text
    // without depending on exact glyph shapes.
    auto darkInColumns = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            for (int y = 1; y < 27; ++y) {
                if (PixelAt(image, x, y).lightness() < 128) {
                    return true;
                }
            }
        }
        return false;
    };
    // The left margin of 5 plus a text inset of 5 puts the first glyph at x = 10.
    EXPECT_FALSE(darkInColumns(0, 10));
    EXPECT_TRUE(darkInColumns(10, 14));
}

TEST(SearchBarCaption, LineHeightIsTheFontHeightAndFrameNumbersStayWhole) {
    const QFont font = CaptionFont("Arial", 14);
    // The chosen size is the largest that fits: its line height is at most 14, and one pixel more
    // goes over.
    EXPECT_LE(QFontMetrics(font).height(), 14);
    QFont larger = font;
    larger.setPixelSize(font.pixelSize() + 1);
    EXPECT_GT(QFontMetrics(larger).height(), 14) << "not the largest font of line height 14";

    CSearchBarItem item;  // item 0 of the PWM page: 65 pixels, text from 5 pixels in
    item.SetWidth(65);
    for (int frame : {1, 10, 99, 100, 250, 400}) {
        const QString caption = QStringLiteral("Frame# %1").arg(frame);
        item.SetText(caption);
        const CaptionFit fit = item.ShownCaption();
        // 65 pixels of item less the 5-pixel inset leave 60 for the text.
        EXPECT_LE(QFontMetrics(fit.font).horizontalAdvance(fit.text), 60) << frame;
        EXPECT_TRUE(fit.text.endsWith(QStringLiteral(" %1").arg(frame))) << fit.text.toStdString();
        // Up to two digits the caption keeps its full text and font size. Three digits may shrink
        // or shorten it, but the number must survive whole.
        if (frame < 100) {
            EXPECT_EQ(fit.text, caption);
            EXPECT_EQ(fit.font.pixelSize(), font.pixelSize()) << frame;
        }
    }
    // Where even the smallest size is too wide, the words before the number give way.
    const CaptionFit narrow = FitCaption("Frame# 400", "Arial", 14, 36);
    EXPECT_TRUE(narrow.text.endsWith(" 400")) << narrow.text.toStdString();
    // U+2026 is the ellipsis that replaces the words cut from the front part.
    EXPECT_TRUE(narrow.text.contains(QChar(0x2026))) << narrow.text.toStdString();
    EXPECT_LE(QFontMetrics(narrow.font).horizontalAdvance(narrow.text), 36);
}

TEST(BarPicturesTest, KnownIdsHaveTransparentSixteenPixelPictures) {
    // The loop relies on the picture ids being consecutive from first to last.
    for (int id = BAR_PICTURE_FIRST; id <= BAR_PICTURE_STOP; ++id) {
        const QImage image = BarPictureImage(id, 1.0);
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(image.pixelColor(0, 15).alpha(), 0) << id;
    }
    // An unknown id gives a null image; a scale of 2.0 doubles the 16 pixels to 32.
    EXPECT_TRUE(BarPictureImage(319, 1.0).isNull());
    EXPECT_EQ(BarPictureImage(BAR_PICTURE_PLAY, 2.0).size(), QSize(32, 32));
}

}  // namespace
}  // namespace qmx
