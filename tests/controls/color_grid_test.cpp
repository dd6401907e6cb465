/*
 * Drives a CColorGrid with synthetic mouse events and direct calls, then checks its selection,
 * band, cell colours and painted pixels. With a margin of 5 and cells of 25 pixels, line k lies at
 * 5 + 25 * k, and nearly all expected numbers follow from that. A press and a release give a
 * half-open range of columns and rows, which SetSelectedColor later fills. The band is the same
 * gesture in pixels: it follows the raw mouse points during a drag and sits on the cell lines
 * after the release. Separate cases cover zoom steps, resizing of the cell matrix and drawing at
 * double scale.
 */
#include "color_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <array>

#include "test_support.h"

namespace qmx {
namespace {

using test::Grab;
using test::MoveWithButtons;
using test::PixelAt;
using test::SendButton;

const QColor kBackground(168, 168, 168);
const QColor kLine(230, 230, 230);

// Holds either cell indices or band pixels. In both uses right and bottom are exclusive, so {1, 1,
// 2, 2} is one cell and {1, 1, 1, 1} is empty; -1 in all four fields means no selection. The
// defaulted comparison lets EXPECT_EQ check the four edges at once.
struct Selection {
    int left, top, right, bottom;
    bool operator==(const Selection&) const = default;
};

Selection SelectionOf(const CColorGrid& grid) {
    return {grid.SelectionLeft(), grid.SelectionTop(), grid.SelectionRight(),
            grid.SelectionBottom()};
}

Selection BandOf(const CColorGrid& grid) {
    return {grid.BandLeft(), grid.BandTop(), grid.BandRight(), grid.BandBottom()};
}

// Plays a whole gesture. The move is sent only when the two points differ, so a click in place
// reaches the grid as a bare press and release. The release carries NoButton as its held state
// because Qt reports the buttons still down after the event.
void Click(CColorGrid& grid, QPoint press, QPoint release,
           Qt::MouseButton button = Qt::LeftButton) {
    SendButton(&grid, QEvent::MouseButtonPress, press, button, button);
    if (press != release) {
        MoveWithButtons(&grid, release, button);
    }
    SendButton(&grid, QEvent::MouseButtonRelease, release, button, Qt::NoButton);
}

// Gives each test its own grid of 12 rows and 16 columns, so no selection or colour carries over
// from one test to the next.
class ColorGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.resize(grid.sizeHint());
        grid.SetGridSize(12, 16);
    }
    CColorGrid grid;
};

// One gesture with its expected result. A messages value of 1 also means that the band must stay
// visible after the release, and 0 that the gesture was cancelled.
struct SelectionCase {
    const char* name;
    QPoint press;
    QPoint release;
    Selection selection;
    int messages;
};

TEST_F(ColorGridTest, MouseSelectionSnapsOrdersAndClampsOrCancels) {
    // The lower edge rounds down and the upper edge rounds up. For the reversed drag, (10 - 5) /
    // 25 gives 0 and (100 - 5) / 25 = 3.8 gives 4, hence {0, 0, 4, 4}. A point exactly on a line,
    // such as 30, gives 1 both ways and so an empty range that is still reported. One point
    // outside is clamped to the grid, as x = 900 is to column 16; with one point below the grid
    // and the other to its right, nothing is selected.
    const std::array<SelectionCase, 8> cases{{
        {"one cell", {31, 31}, {31, 31}, {1, 1, 2, 2}, 1},
        {"on a line crossing", {30, 30}, {30, 30}, {1, 1, 1, 1}, 1},
        {"reversed drag", {100, 100}, {10, 10}, {0, 0, 4, 4}, 1},
        {"in the margin", {3, 3}, {3, 3}, {0, 0, 0, 0}, 1},
        {"past the right edge", {200, 100}, {900, 100}, {7, 3, 16, 4}, 1},
        {"both points outside", {200, 350}, {420, 100}, {-1, -1, -1, -1}, 0},
        {"from below into the grid", {200, 350}, {100, 100}, {3, 3, 8, 12}, 1},
        {"left of and above the control", {-20, -20}, {31, 31}, {0, 0, 2, 2}, 1},
    }};
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case keeps the cancelled one honest: its -1 values can't be hidden
        // by an earlier selection.
        CColorGrid fresh;
        fresh.SetGridSize(12, 16);
        QSignalSpy spy(&fresh, &CColorGrid::WM_COLORGRID_ONSELECTED);
        Click(fresh, c.press, c.release);
        EXPECT_EQ(SelectionOf(fresh), c.selection);
        EXPECT_EQ(spy.count(), c.messages);
        EXPECT_EQ(fresh.BandVisible(), c.messages == 1);
        if (c.messages == 1) {
            const Selection& s = c.selection;
            // After the release the band is snapped outward to the cell lines. For "past the right
            // edge" the selection {7, 3, 16, 4} gives the band {180, 80, 405, 105}.
            const Selection band{5 + 25 * s.left, 5 + 25 * s.top, 5 + 25 * s.right,
                                 5 + 25 * s.bottom};
            EXPECT_EQ(BandOf(fresh), band);
        }
    }
}

TEST_F(ColorGridTest, BandFollowsOneButtonOnlyButReleaseAlwaysSelects) {
    // The pressed button and the buttons held during the move are separate, so a case can add a
    // second button in mid-drag without another press.
    struct DragCase {
        const char* name;
        Qt::MouseButton button;
        Qt::MouseButtons held;
        Qt::KeyboardModifiers modifiers;
        bool bandFollows;
    };
    const std::array<DragCase, 6> cases{{
        {"left", Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, true},
        {"right", Qt::RightButton, Qt::RightButton, Qt::NoModifier, true},
        {"both buttons", Qt::LeftButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier, false},
        {"with middle", Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier, false},
        {"ctrl", Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, false},
        {"shift", Qt::RightButton, Qt::RightButton, Qt::ShiftModifier, false},
    }};
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        CColorGrid fresh;
        fresh.SetGridSize(12, 16);
        QSignalSpy spy(&fresh, &CColorGrid::WM_COLORGRID_ONSELECTED);
        SendButton(&fresh, QEvent::MouseButtonPress, {40, 40}, c.button, c.button, c.modifiers);
        MoveWithButtons(&fresh, {120, 90}, c.held, c.modifiers);
        // The press alone must not show the band: in the cases with a second button or a modifier
        // it is still hidden after the move.
        EXPECT_EQ(fresh.BandVisible(), c.bandFollows);
        if (c.bandFollows) {
            // During the drag the band holds the raw points 40, 40 and 120, 90, not cell lines.
            EXPECT_EQ(BandOf(fresh), (Selection{40, 40, 120, 90}));
        }
        SendButton(&fresh, QEvent::MouseButtonRelease, {120, 90}, c.button, Qt::NoButton,
                   c.modifiers);
        // The range comes from the press and release points even where the band never followed.
        // Across, 35 / 25 rounds down to 1 and 115 / 25 = 4.6 rounds up to 5; the bottom is 85 /
        // 25 = 3.4, rounded up to 4.
        EXPECT_EQ(SelectionOf(fresh), (Selection{1, 1, 5, 4}));
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST_F(ColorGridTest, MiddleButtonSelectsNothing) {
    QSignalSpy spy(&grid, &CColorGrid::WM_COLORGRID_ONSELECTED);
    Click(grid, {40, 40}, {120, 90}, Qt::MiddleButton);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(SelectionOf(grid), (Selection{-1, -1, -1, -1}));
}

TEST_F(ColorGridTest, PageHandlesSelectionBeforeReleaseReturns) {
    int seen = 0;
    // Sender and receiver live in the same thread, so Qt runs the lambda inside the emit. The
    // selection and the band must therefore be complete before the signal goes out, and the grid
    // must not restore either after the handler has cleared them.
    QObject::connect(&grid, &CColorGrid::WM_COLORGRID_ONSELECTED, &grid, [&] {
        ++seen;
        EXPECT_TRUE(grid.BandVisible());
        grid.SetSelectedColor(0x00FF0000);
        grid.ClearSelection();
    });
    Click(grid, {31, 31}, {81, 31});
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(grid.BandVisible());
    EXPECT_EQ(SelectionOf(grid), (Selection{-1, -1, -1, -1}));
    // The drag from x = 31 to 81 covers columns [1, 4) of row 1, as 76 / 25 = 3.04 rounds up to 4.
    // Cells 1 and 3 are the ends of that range; column 4 and row 0 lie just outside it.
    EXPECT_EQ(grid.GetRow(1).GetCell(1).GetColor(), 0x00FF0000u);
    EXPECT_EQ(grid.GetRow(1).GetCell(3).GetColor(), 0x00FF0000u);
    EXPECT_EQ(grid.GetRow(1).GetCell(4).GetColor(), 0u);
    EXPECT_EQ(grid.GetRow(0).GetCell(1).GetColor(), 0u);
}

TEST_F(ColorGridTest, CrossHairCursor) {
    EXPECT_EQ(grid.cursor().shape(), Qt::CrossCursor);
}

// The zoom steps from 100% to 800% and stays at the ends; from Fit it goes to the nearest step
// with larger or smaller cells than Fit's (37-pixel cells are 150%, 50 are 200%).
TEST(GridZoomTest, StepsGoFrom100To800AndFromFitToTheNearestStep) {
    const struct {
        GridZoom zoom;
        int fitCell;
        GridZoom in;
        GridZoom out;
    } cases[] = {
        {GridZoom::Percent100, 0, GridZoom::Percent150, GridZoom::Percent100},
        {GridZoom::Percent600, 0, GridZoom::Percent800, GridZoom::Percent400},
        {GridZoom::Percent800, 0, GridZoom::Percent800, GridZoom::Percent600},
        {GridZoom::Fit, 40, GridZoom::Percent200, GridZoom::Percent150},
        {GridZoom::Fit, 50, GridZoom::Percent300, GridZoom::Percent150},
        {GridZoom::Fit, 25, GridZoom::Percent150, GridZoom::Percent100},
        {GridZoom::Fit, 250, GridZoom::Percent800, GridZoom::Percent800},
    };
    for (const auto& c : cases) {
        // Packs both inputs into one number for the failure message; the cell sizes here stay
        // below 1000, so the two parts can be read apart.
        SCOPED_TRACE(static_cast<int>(c.zoom) * 1000 + c.fitCell);
        EXPECT_EQ(ZoomIn(c.zoom, c.fitCell), c.in);
        EXPECT_EQ(ZoomOut(c.zoom, c.fitCell), c.out);
    }
    EXPECT_EQ(ZoomedCellSize(GridZoom::Percent800, {}, 12, 16, GRID_MARGIN), 200);
}

TEST(ColorGridModelTest, SetGridSizeGivesBlackCellsEvenAtTheSameSize) {
    CColorGrid grid;
    grid.SetGridSize(12, 16);
    // Colouring the cells first makes the second call observable, since a shortcut for an
    // unchanged size would leave this colour in place.
    grid.SetAllColor(0x123456);
    grid.SetGridSize(12, 16);
    ASSERT_EQ(grid.RowCount(), 12);
    ASSERT_EQ(grid.ColumnCount(), 16);
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(grid.GetRow(r).CellCount(), 16);
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(grid.GetRow(r).GetCell(c).GetColor(), 0u);
        }
    }
}

TEST(ColorGridModelTest, ReplaceColorTouchesOnlyTheOldColour) {
    CColorGrid grid;
    grid.SetGridSize(9, 16);
    // The first and the last cell of the matrix catch a loop that stops short in either direction.
    grid.GetRow(0).GetCell(0).SetColor(0xAA);
    grid.GetRow(8).GetCell(15).SetColor(0xAA);
    grid.GetRow(4).GetCell(4).SetColor(0xBB);
    grid.ReplaceColor(0xAA, 0xBB);
    EXPECT_EQ(grid.GetRow(0).GetCell(0).GetColor(), 0xBBu);
    EXPECT_EQ(grid.GetRow(8).GetCell(15).GetColor(), 0xBBu);
    EXPECT_EQ(grid.GetRow(4).GetCell(4).GetColor(), 0xBBu);
    EXPECT_EQ(grid.GetRow(4).GetCell(5).GetColor(), 0u);
}

// Counts paint events and passes each one on, so the watched widget still paints as usual.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(ColorGridModelTest, ReplaceColorWithEqualColoursDoesNotRepaint) {
    CColorGrid grid;
    grid.SetGridSize(12, 16);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    PaintCounter counter;
    grid.installEventFilter(&counter);
    // Paint events left over from showing the window are handled before the counter is reset;
    // otherwise they would be counted against ReplaceColor.
    QApplication::processEvents();
    counter.paints = 0;
    grid.ReplaceColor(0, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    grid.ReplaceColor(0, 5);
    // The counterpart shows that the filter does see repaints, so the zero above isn't just a
    // counter that never moves.
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 2000);
}

TEST(ColorGridModelTest, SetSelectedColorNeedsANonEmptySelection) {
    CColorGrid grid;
    grid.SetGridSize(12, 16);
    grid.SetSelectedColor(0x77);      // no selection yet
    Click(grid, {30, 30}, {30, 30});  // on a line: empty range [1, 1)
    grid.SetSelectedColor(0x77);
    // This click does select a cell, so the black result below depends on ClearSelection having
    // emptied the range.
    Click(grid, {31, 31}, {31, 31});
    grid.ClearSelection();
    grid.SetSelectedColor(0x77);
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 16; ++c) {
            EXPECT_EQ(grid.GetRow(r).GetCell(c).GetColor(), 0u);
        }
    }
}

TEST(ColorGridModelTest, SelectionKeptAcrossAShrinkNeverWritesPastTheMatrix) {
    CColorGrid grid;
    grid.SetGridSize(12, 16);
    Click(grid, {200, 100}, {900, 100});  // columns [7, 16), rows [3, 4)
    grid.SetGridSize(9, 8);
    grid.SetSelectedColor(0x42);
    // Of the kept columns [7, 16) only column 7 still exists in a grid 8 wide, so the fill has to
    // be cut to the matrix and not dropped.
    EXPECT_EQ(grid.GetRow(3).GetCell(7).GetColor(), 0x42u);
    EXPECT_EQ(grid.GetRow(3).GetCell(6).GetColor(), 0u);
}

TEST(ColorGridModelTest, EmptyGridIgnoresColourOperationsAndClicks) {
    CColorGrid grid;
    grid.SetGridSize(0, 0);
    QSignalSpy spy(&grid, &CColorGrid::WM_COLORGRID_ONSELECTED);
    grid.SetAllColor(1);
    grid.ReplaceColor(0, 1);
    Click(grid, {3, 3}, {3, 3});
    grid.SetSelectedColor(1);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(grid.RowCount(), 0);
    grid.grab();  // paints without cells
}

TEST(ColorGridModelTest, SetColumnCountGrowsButNeverShrinksTheCells) {
    CGridRow row;
    row.SetColumnCount(4);
    row.GetCell(3).SetColor(9);
    // ColumnCount and CellCount can differ after this, and the cells beyond the column count keep
    // their colours.
    row.SetColumnCount(2);
    EXPECT_EQ(row.ColumnCount(), 2);
    EXPECT_EQ(row.CellCount(), 4);
    EXPECT_EQ(row.GetCell(3).GetColor(), 9u);
}

TEST(ColorGridPaintTest, CellsFrameAndLines) {
    CColorGrid grid;
    grid.resize(grid.sizeHint());
    grid.SetGridSize(12, 16);
    // Colours have red in the low byte, the reverse of the usual RGB notation, so 0x0000FF is
    // painted as QColor(255, 0, 0).
    grid.GetRow(0).GetCell(0).SetColor(0x0000FF);  // red
    grid.GetRow(11).GetCell(15).SetColor(0x00FF00);
    const QImage image = Grab(&grid);
    EXPECT_EQ(PixelAt(image, 2, 2), kBackground);
    EXPECT_EQ(PixelAt(image, 17, 17), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(image, 390, 290), QColor(0, 255, 0));
    EXPECT_EQ(PixelAt(image, 40, 40), QColor(0, 0, 0));
    // The last vertical line is at 404, not at 5 + 25 * 16 = 405: the frame is drawn one pixel
    // inside, and 405 is background again. The bottom line is at 304 for the same reason.
    for (int x : {5, 30, 55, 380, 404}) {
        EXPECT_EQ(PixelAt(image, x, 100), kLine) << "x=" << x;
    }
    for (int y : {5, 30, 280, 304}) {
        EXPECT_EQ(PixelAt(image, 100, y), kLine) << "y=" << y;
    }
    EXPECT_EQ(PixelAt(image, 405, 100), kBackground);
    EXPECT_EQ(PixelAt(image, 100, 305), kBackground);
    EXPECT_EQ(PixelAt(image, 4, 100), kBackground);
}

TEST(ColorGridPaintTest, DefaultLayoutShowsFrameAndLinesWithoutCells) {
    CColorGrid grid;
    grid.resize(520, 270);
    const QImage image = Grab(&grid);
    EXPECT_EQ(PixelAt(image, 504, 100), kLine);  // right frame of 20 columns
    EXPECT_EQ(PixelAt(image, 100, 254), kLine);  // bottom frame of 10 rows
    EXPECT_EQ(PixelAt(image, 40, 40), kBackground);
}

TEST(ColorGridPaintTest, BandInvertsBackgroundAndLines) {
    CColorGrid grid;  // no cells: the band lies over the background
    grid.resize(520, 270);
    Click(grid, {31, 31}, {31, 31});
    ASSERT_EQ(BandOf(grid), (Selection{30, 30, 55, 55}));
    const QImage image = Grab(&grid);
    // Inversion takes each channel from 255: the background 168 becomes 87 and the line colour 230
    // becomes 25.
    EXPECT_EQ(PixelAt(image, 40, 40), QColor(87, 87, 87));
    EXPECT_EQ(PixelAt(image, 30, 40), QColor(25, 25, 25));
    EXPECT_EQ(PixelAt(image, 40, 30), QColor(25, 25, 25));
    EXPECT_EQ(PixelAt(image, 55, 40), kLine);  // right edge excluded
    EXPECT_EQ(PixelAt(image, 40, 55), kLine);
    EXPECT_EQ(PixelAt(image, 29, 40), kBackground);
}

TEST(ColorGridPaintTest, BandDuringADragIsClampedInsideTheFrame) {
    CColorGrid grid;
    grid.resize(grid.sizeHint());
    grid.SetGridSize(12, 16);
    // Both ends of this drag lie outside the frame lines, in the margin at 2 and at 409. They are
    // pulled to 6, just inside the first line, and to 404, the exclusive right edge, so 403 is the
    // last inverted column.
    SendButton(&grid, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    MoveWithButtons(&grid, {409, 100}, Qt::LeftButton);
    grid.grab();
    EXPECT_EQ(BandOf(grid), (Selection{6, 6, 404, 100}));  // clamped values are kept
    const QImage image = Grab(&grid);
    EXPECT_EQ(PixelAt(image, 5, 50), kLine);                  // frame left of the band
    EXPECT_EQ(PixelAt(image, 6, 50), QColor(255, 255, 255));  // black cell inverted
    EXPECT_EQ(PixelAt(image, 403, 50), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(image, 404, 50), kLine);  // x = W - 1 stays
}

TEST(ColorGridPaintTest, ReversedDragShowsTheSpannedRectangle) {
    CColorGrid grid;
    grid.resize(grid.sizeHint());
    grid.SetGridSize(12, 16);
    SendButton(&grid, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    MoveWithButtons(&grid, {40, 60}, Qt::LeftButton);
    const QImage image = Grab(&grid);
    // The band spans x [40, 100) and y [60, 100) whichever corner was pressed. The sample points
    // avoid the lines at 55 and 80, so each one shows a black cell, inverted or not.
    EXPECT_EQ(PixelAt(image, 50, 70), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(image, 99, 99), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(image, 100, 99), QColor(0, 0, 0));
    EXPECT_EQ(PixelAt(image, 39, 70), QColor(0, 0, 0));
}

TEST(ColorGridPaintTest, LinesStayOneLogicalPixelAtDoubleScale) {
    CColorGrid grid;
    grid.resize(grid.sizeHint());
    grid.SetGridSize(12, 16);
    // Twice the pixels at a ratio of 2 keeps the logical size equal to the widget's, while the
    // coordinates read below are device pixels.
    QImage image(grid.size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2.0);
    grid.render(&image);
    // The line at x = 30 covers device columns 60 and 61 and nothing else.
    EXPECT_EQ(PixelAt(image, 59, 100), QColor(0, 0, 0));
    EXPECT_EQ(PixelAt(image, 60, 100), kLine);
    EXPECT_EQ(PixelAt(image, 61, 100), kLine);
    EXPECT_EQ(PixelAt(image, 62, 100), QColor(0, 0, 0));
}

}  // namespace
}  // namespace qmx
