#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include "abms_form.h"
#include "cell_marquee.h"
#include "draw_controller.h"
#include "editor_fixture.h"
#include "grid_view.h"
#include "grid_zoom.h"
#include "search_bar.h"
#include "view_zoom.h"

namespace qmx::test {
namespace {

class ZoomTest : public EditorTest {
protected:
    CViewZoom& View() const { return *form->findChild<CViewZoom*>(); }

    // The selection the page's dialog was opened with, as left, top, right, bottom.
    QRect SelectionAtDialog(CColorGrid& grid, QPoint fromCell, QPoint toCell) {
        QRect seen;
        prompts.SetModalHandler([&](QDialog&) {
            seen = QRect(QPoint(grid.SelectionLeft(), grid.SelectionTop()),
                         QPoint(grid.SelectionRight(), grid.SelectionBottom()));
            return int(QDialog::Rejected);
        });
        // Pressed just inside the first cell's top-left corner, released on the last cell's
        // bottom-right pixel.
        QTest::mousePress(&grid, Qt::LeftButton, {},
                          grid.CellRect(fromCell.y(), fromCell.x()).topLeft() + QPoint(1, 1));
        QTest::mouseMove(&grid, grid.CellRect(toCell.y(), toCell.x()).bottomRight());
        QTest::mouseRelease(&grid, Qt::LeftButton, {},
                            grid.CellRect(toCell.y(), toCell.x()).bottomRight());
        return seen;
    }
};

// At every zoom the cells, a Select drag with its dialog (PWM and ABM grid), a marquee drag and
// a pencil dot all land on the cells under the pointer.
TEST_F(ZoomTest, EveryMouseActionHitsTheCellUnderThePointerAtEachZoom) {
    Connect(1);
    form->resize(1600, 990);
    const struct {
        GridZoom zoom;
        int cell;  // 0: larger than at 100%
    } zooms[] = {
        {GridZoom::Percent100, 25},  {GridZoom::Percent150, 37}, {GridZoom::Percent200, 50},
        {GridZoom::Percent800, 200}, {GridZoom::Fit, 0},
    };
    CColorGrid& abmGrid = *form->AbmPage()->Grid();
    for (const auto& z : zooms) {
        SCOPED_TRACE(static_cast<int>(z.zoom));
        View().ZoomAction(z.zoom)->trigger();
        form->Tabs()->setCurrentIndex(0);
        QTest::qWait(30);  // the layout settles at the new size
        if (z.cell != 0)
            EXPECT_EQ(PwmGrid().CellSize(), z.cell);
        else
            EXPECT_GT(PwmGrid().CellSize(), 25);
        for (const QPoint cell : {QPoint(0, 0), QPoint(15, 11), QPoint(7, 4)}) {
            const QRect rect = PwmGrid().CellRect(cell.y(), cell.x());
            EXPECT_EQ(PwmGrid().CellAt(rect.topLeft()), cell);
            EXPECT_EQ(PwmGrid().CellAt(rect.bottomRight()), cell);
        }

        Pwm().Drawing()->SetTool(DrawTool::Select);
        EXPECT_EQ(SelectionAtDialog(PwmGrid(), {3, 2}, {5, 4}), QRect(QPoint(3, 2), QPoint(6, 5)));

        Pwm().Drawing()->SetTool(DrawTool::Marquee);
        QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, PwmGrid().CellRect(1, 2).center());
        QTest::mouseMove(&PwmGrid(), PwmGrid().CellRect(3, 9).center());
        QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, PwmGrid().CellRect(3, 9).center());
        EXPECT_EQ(Pwm().Drawing()->Marquee().Selection(), (CellRect{2, 1, 8, 3}));
        QTest::keyClick(&PwmGrid(), Qt::Key_Escape);  // the selection would limit the pencil

        Pwm().OnAllOff();
        Pwm().Drawing()->SetTool(DrawTool::Pencil);
        QTest::mouseClick(&PwmGrid(), Qt::LeftButton, {}, PwmGrid().CellRect(6, 5).topLeft());
        EXPECT_EQ(PwmValue(6, 5), Pwm().Drawing()->Brightness());
        EXPECT_EQ(PwmValue(6, 4), 0);

        form->Tabs()->setCurrentIndex(1);
        QTest::qWait(30);
        if (z.cell != 0)
            EXPECT_EQ(abmGrid.CellSize(), z.cell);
        else
            EXPECT_GT(abmGrid.CellSize(), 25);
        EXPECT_EQ(SelectionAtDialog(abmGrid, {10, 7}, {15, 11}),
                  QRect(QPoint(10, 7), QPoint(16, 12)));
    }
}

// Fit in a 1600 x 990 window gives the room to the grid: its cells grow while the navigation bar
// keeps the height it has at 100%.
TEST_F(ZoomTest, FitGivesALargeWindowsRoomToTheGrid) {
    Connect(1);
    form->resize(1600, 990);
    QTest::qWait(30);
    const int barHeight = Pwm().Bar()->height();
    View().ZoomAction(GridZoom::Fit)->trigger();
    QTest::qWait(30);
    EXPECT_GT(PwmGrid().CellSize(), 30);
    // The cells are as large as the grid's room allows: one cell more would not fit.
    const int larger = PwmGrid().CellSize() + 1;
    EXPECT_TRUE(PwmGrid().width() < 2 * GRID_MARGIN + 16 * larger ||
                PwmGrid().height() < 2 * GRID_MARGIN + 12 * larger);
    EXPECT_LE(Pwm().Bar()->height(), barHeight);
    EXPECT_GE(PwmGrid().width(), 2 * GRID_MARGIN + 16 * PwmGrid().CellSize());
    EXPECT_GE(PwmGrid().height(), 2 * GRID_MARGIN + 12 * PwmGrid().CellSize());

    View().ZoomAction(GridZoom::Percent100)->trigger();
    QTest::qWait(30);
    EXPECT_EQ(PwmGrid().CellSize(), GRID_CELL_WIDTH);
    EXPECT_EQ(PwmGrid().size(), PwmGrid().minimumSizeHint());
}

TEST_F(ZoomTest, KeysStepTheZoomAndControlZeroResetsIt) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        Qt::Key key;
        GridZoom expected;
    } steps[] = {
        {Qt::Key_Plus, GridZoom::Percent150},  {Qt::Key_Plus, GridZoom::Percent200},
        {Qt::Key_Plus, GridZoom::Percent300},  {Qt::Key_Minus, GridZoom::Percent200},
        {Qt::Key_Minus, GridZoom::Percent150}, {Qt::Key_0, GridZoom::Percent100},
        {Qt::Key_Minus, GridZoom::Percent100}, {Qt::Key_Equal, GridZoom::Percent150},
    };
    for (const auto& step : steps) {
        QTest::keyClick(form.get(), step.key, Qt::ControlModifier);
        EXPECT_EQ(View().Zoom(), step.expected) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(PwmGrid().Zoom(), step.expected);
    }
}

// The window keeps its size at every step up to 800% and back, at Fit and at 100%; the larger
// grid scrolls in its view instead.
TEST_F(ZoomTest, ZoomingKeepsTheWindowSizeAndTheGridScrollsInItsView) {
    Connect(1);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(30);
    const QSize size = form->size();
    CGridView& view = *Pwm().GridView();
    const GridZoom steps[] = {GridZoom::Percent150, GridZoom::Percent200, GridZoom::Percent300,
                              GridZoom::Percent400, GridZoom::Percent600, GridZoom::Percent800,
                              GridZoom::Fit,        GridZoom::Percent800, GridZoom::Percent100};
    for (const GridZoom zoom : steps) {
        SCOPED_TRACE(static_cast<int>(zoom));
        View().ZoomAction(zoom)->trigger();
        QTest::qWait(10);
        EXPECT_EQ(form->size(), size);
        EXPECT_LE(view.width(), form->width());
        if (zoom == GridZoom::Percent800) {
            EXPECT_GE(PwmGrid().CellSize(), 100);
            ASSERT_GT(view.horizontalScrollBar()->maximum(), 0);
            ASSERT_GT(view.verticalScrollBar()->maximum(), 0);
            view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            // The grid's bottom-right corner is in sight, its top-left out of it.
            const QPoint corner = PwmGrid().mapTo(view.viewport(), PwmGrid().rect().bottomRight());
            EXPECT_TRUE(view.viewport()->rect().contains(corner));
            EXPECT_LT(PwmGrid().mapTo(view.viewport(), QPoint(0, 0)).x(), 0);
        }
    }
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

// Ctrl+wheel zooms about the pointer: the cell under it stays under it. The middle button drags
// the view along with the pointer.
TEST_F(ZoomTest, ControlWheelZoomsAboutThePointerAndTheMiddleButtonDragsTheView) {
    Connect(1);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    View().ZoomAction(GridZoom::Percent400)->trigger();
    QTest::qWait(10);
    CGridView& view = *Pwm().GridView();
    const QPoint cell(6, 5);
    const QPoint at = view.viewport()->rect().center();
    // Scroll the cell under the middle of the view, then wheel there.
    const QPoint inGrid = PwmGrid().CellRect(cell.y(), cell.x()).center();
    view.horizontalScrollBar()->setValue(PwmGrid().mapTo(view.widget(), inGrid).x() - at.x());
    view.verticalScrollBar()->setValue(PwmGrid().mapTo(view.widget(), inGrid).y() - at.y());
    const auto cellAt = [&](QPoint viewportPoint) {
        return PwmGrid().CellAt(PwmGrid().mapFrom(view.viewport(), viewportPoint));
    };
    ASSERT_EQ(cellAt(at), cell);
    for (const int delta : {120, 120, -120}) {
        const QPoint local = PwmGrid().mapFrom(view.viewport(), at);
        QWheelEvent wheel(local, PwmGrid().mapToGlobal(local), {}, {0, delta}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&PwmGrid(), &wheel);
        EXPECT_EQ(cellAt(at), cell) << delta;
    }
    EXPECT_EQ(View().Zoom(), GridZoom::Percent600);
    EXPECT_EQ(form->AbmPage()->Grid()->Zoom(), GridZoom::Percent600);

    const int x = view.horizontalScrollBar()->value();
    const int y = view.verticalScrollBar()->value();
    QTest::mousePress(&PwmGrid(), Qt::MiddleButton, {}, PwmGrid().mapFrom(view.viewport(), at));
    QTest::mouseMove(&PwmGrid(), PwmGrid().mapFrom(view.viewport(), at + QPoint(40, 30)));
    QTest::mouseRelease(&PwmGrid(), Qt::MiddleButton, {},
                        PwmGrid().mapFrom(view.viewport(), at + QPoint(40, 30)));
    EXPECT_EQ(view.horizontalScrollBar()->value(), x - 40);
    EXPECT_EQ(view.verticalScrollBar()->value(), y - 30);
}

}  // namespace
}  // namespace qmx::test
