/*
 * Draws on the PWM grid with simulated strokes and checks that each tool changes the stored frame,
 * the grid, the undo stack and the uploads together. The tool bar chooses the tool and the
 * brightness, the drawing controller turns press, move and release into one step, and uploads are
 * held back to keep a spacing. Expected frames are computed with the drawing functions of the
 * model on a copy. The later tests cover selections, the onion skin, which is painted but never
 * stored, and the rate of uploads.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "cell_marquee.h"
#include "draw_controller.h"
#include "draw_toolbar.h"
#include "drawing.h"
#include "editor_fixture.h"
#include "playback_controller.h"

namespace qmx::test {
namespace {

// Centre of a cell of the grid, in the grid's pixels.
QPoint Centre(GridPoint cell) {
    // x counts columns and y counts rows. Aiming at the middle of a cell keeps the point clear of
    // the borders between cells.
    return {GRID_MARGIN + GRID_CELL_WIDTH * cell.x + GRID_CELL_WIDTH / 2,
            GRID_MARGIN + GRID_CELL_HEIGHT * cell.y + GRID_CELL_HEIGHT / 2};
}

class DrawToolsTest : public EditorTest {
protected:
    CDrawController& Drawing() const { return *Pwm().Drawing(); }
    CDrawToolBar& Tools() const { return *Pwm().DrawTools(); }

    // Goes through the action of the tool bar and not the controller's setter, so the path a user
    // takes is tested too.
    void Choose(DrawTool tool) { Tools().ToolAction(tool)->trigger(); }

    // Press on `from`, move over `through` with the button held, release on the last of them.
    void Stroke(GridPoint from, std::vector<GridPoint> through, Qt::MouseButton button) {
        // An empty `through` makes this a click, with press and release in the same cell.
        QTest::mousePress(&PwmGrid(), button, {}, Centre(from));
        for (const GridPoint& cell : through)
            QTest::mouseMove(&PwmGrid(), Centre(cell));
        QTest::mouseRelease(&PwmGrid(), button, {},
                            Centre(through.empty() ? from : through.back()));
    }

    // Lets an upload held back to keep uploads apart go out, and the link write it.
    void SettleUploads() {
        // Settle alone could return while the last upload is still being held back, so the spacing
        // is waited out first, with 20 ms to spare.
        QTest::qWait(static_cast<int>(CDrawController::kUploadSpacing.count()) + 20);
        Settle();
    }

    // The uploads (first segments of frame data) written since the last ForgetWritten.
    int Uploads() const {
        return static_cast<int>(WrittenTexts().filter(QRegularExpression("^09 01")).size());
    }
};

TEST_F(DrawToolsTest, SelectIsTheDefaultAndTheOtherToolsDrawInsteadOfSelecting) {
    Connect(1);
    EXPECT_EQ(Drawing().Tool(), DrawTool::Select);
    EXPECT_TRUE(Tools().ToolAction(DrawTool::Select)->isChecked());
    EXPECT_EQ(PwmGrid().MouseMode(), GridMouseMode::Select);

    prompts.SetModalHandler([](QDialog&) { return int(QDialog::Rejected); });
    Choose(DrawTool::Pencil);
    Stroke({1, 1}, {{3, 1}}, Qt::LeftButton);
    // The same drag is made twice in this test. With the pencil it opens no dialog and leaves no
    // selection, and with Select it opens exactly one.
    EXPECT_EQ(prompts.ModalRuns(), 0);
    EXPECT_EQ(PwmGrid().SelectionLeft(), -1);

    Choose(DrawTool::Select);
    EXPECT_EQ(PwmGrid().MouseMode(), GridMouseMode::Select);
    Stroke({1, 1}, {{3, 1}}, Qt::LeftButton);
    EXPECT_EQ(prompts.ModalRuns(), 1);  // the LED Setting dialog, as always
}

// A tool chosen while a button is held on the grid: the release belongs to neither tool, so it
// opens no LED Setting and draws nothing; a stroke that was going on is kept as one step.
TEST_F(DrawToolsTest, AToolChosenWhileAButtonIsHeldEndsTheStrokeAndSwallowsTheRelease) {
    Connect(1);
    ShowFrame(0);
    prompts.SetModalHandler([](QDialog&) { return int(QDialog::Accepted); });
    Drawing().SetBrightness(7);
    Choose(DrawTool::Pencil);
    const int steps = Stack().index();
    QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, Centre({0, 0}));
    QTest::mouseMove(&PwmGrid(), Centre({3, 0}));
    Choose(DrawTool::Select);
    // Choosing a tool ends the stroke at once, before the button is released, and keeps what was
    // drawn as a step.
    EXPECT_EQ(Stack().index(), steps + 1);
    QTest::mouseMove(&PwmGrid(), Centre({6, 0}));
    QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, Centre({6, 0}));
    EXPECT_EQ(prompts.ModalRuns(), 0);
    EXPECT_FALSE(PwmGrid().BandVisible());
    // Cells 0 to 3 were drawn with 7 before the tool changed. Cell 4 still has the 255 it got at
    // connection, because the move to column 6 came after the change.
    EXPECT_EQ(FrameValues(0)[3], 7);
    EXPECT_EQ(FrameValues(0)[4], 255);

    // Now the other way round: Select is dragging a band when a drawing tool is chosen. The band
    // goes at once, and the release neither opens the dialog nor draws a rectangle.
    QTest::mousePress(&PwmGrid(), Qt::RightButton, {}, Centre({8, 8}));
    QTest::mouseMove(&PwmGrid(), Centre({9, 9}));
    Choose(DrawTool::Rectangle);
    EXPECT_FALSE(PwmGrid().BandVisible());
    QTest::mouseRelease(&PwmGrid(), Qt::RightButton, {}, Centre({9, 9}));
    EXPECT_EQ(prompts.ModalRuns(), 0);
    EXPECT_EQ(Stack().index(), steps + 1);
    // Only the one release is swallowed. If the grid stayed in that state, this stroke would add
    // no step.
    Stroke({1, 5}, {{2, 6}}, Qt::LeftButton);  // the next stroke draws as usual
    EXPECT_EQ(Stack().index(), steps + 2);
}

// An undo while the button is held puts back the frame before the last step: the stroke ends
// there, adds no step of its own, and the rest of the drag draws nothing.
TEST_F(DrawToolsTest, UndoDuringAStrokeEndsItWithoutAStep) {
    Connect(1);
    ShowFrame(0);
    for (DrawTool tool : {DrawTool::Pencil, DrawTool::FilledRectangle}) {
        Pwm().MoveUp();  // a step to undo: row 11 goes dark
        const Values moved = FrameValues(0);
        // Taken after MoveUp, so the undo in the middle of the stroke is expected to lead to steps
        // - 1.
        const int steps = Stack().index();
        Choose(tool);
        Drawing().SetBrightness(3);
        QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, Centre({0, 0}));
        QTest::mouseMove(&PwmGrid(), Centre({4, 0}));
        // This takes back MoveUp, not the cells drawn so far. Those were never a step, and they
        // have to vanish with it.
        Stack().undo();
        const Values undone = FrameValues(0);
        EXPECT_NE(undone, moved);
        QTest::mouseMove(&PwmGrid(), Centre({8, 3}));
        QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, Centre({8, 3}));
        EXPECT_EQ(FrameValues(0), undone);
        EXPECT_EQ(GridValues(), undone);
        EXPECT_EQ(Stack().index(), steps - 1);
        // Redo works only because the stroke pushed nothing: a new step on the stack would have
        // thrown away the undone MoveUp.
        Stack().redo();
        EXPECT_EQ(FrameValues(0), moved);
    }
}

// `via` is the cell where the drag pauses. The pencil draws through it, while for the shapes and
// the gradient it only gives a preview to look at. `name` is also the undo text expected.
struct ToolCase {
    DrawTool tool;
    const char* name;
    Qt::MouseButton button;
    GridPoint from;
    GridPoint via;
    GridPoint to;
};

// Each stroke on a frame holding a rectangle outline of 77, with brightness 200: the frame
// afterwards is what the model's drawing gives, in one undo step, and the board gets it.
TEST_F(DrawToolsTest, EveryToolDrawsTheModelsShapeAsOneUndoStepAndUploadsIt) {
    Connect(1);  // 4034, 12 x 16
    Drawing().SetBrightness(200);
    // The first ellipse is dragged by way of (20, 20), beyond the 16 columns and 12 rows, and its
    // result still has to depend on the start and end cells alone.
    const ToolCase cases[] = {
        {DrawTool::Pencil, "Pencil", Qt::LeftButton, {1, 1}, {6, 3}, {6, 9}},
        {DrawTool::Pencil, "Pencil", Qt::RightButton, {2, 1}, {2, 5}, {9, 5}},
        {DrawTool::Line, "Line", Qt::LeftButton, {0, 11}, {3, 3}, {15, 0}},
        {DrawTool::Rectangle, "Rectangle", Qt::LeftButton, {12, 10}, {0, 0}, {4, 3}},
        {DrawTool::FilledRectangle, "Filled rectangle", Qt::RightButton, {1, 1}, {3, 3}, {5, 5}},
        {DrawTool::Ellipse, "Ellipse", Qt::LeftButton, {0, 0}, {20, 20}, {15, 11}},
        {DrawTool::FilledEllipse, "Filled ellipse", Qt::LeftButton, {14, 2}, {1, 1}, {3, 10}},
        {DrawTool::Fill, "Fill", Qt::LeftButton, {4, 4}, {4, 4}, {4, 4}},
        {DrawTool::Fill, "Fill", Qt::RightButton, {2, 2}, {2, 2}, {2, 2}},
        {DrawTool::Gradient, "Gradient", Qt::LeftButton, {0, 0}, {2, 2}, {15, 0}},
        {DrawTool::Gradient, "Gradient", Qt::RightButton, {3, 11}, {2, 2}, {3, 0}},
    };
    const FrameShape shape = CFrameStore::Shape(0);
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.button == Qt::RightButton ? " right" : " left"));
        // `frame` is a view into the store, so filling it and drawing on it change frame 3
        // directly and add no step. ShowFrame has to follow for the grid to show it.
        auto frame = FrameStore().Frame(0, 3);
        std::fill(frame.begin(), frame.end(), 0);
        // The outline gives Fill something to stop at: from (4, 4) it fills the inside, and from
        // (2, 2) it starts on the outline and replaces the 77s.
        DrawRectangle({frame, shape.rows, shape.columns}, {2, 2}, {9, 7}, 77, false);
        ShowFrame(3);
        const Values before = FrameValues(3);
        const int steps = Stack().index();
        Choose(c.tool);

        // The right button draws with 0, whatever brightness is set.
        const std::uint8_t value = c.button == Qt::RightButton ? 0 : 200;
        Values expected = before;
        const DrawTarget target{std::span(expected), shape.rows, shape.columns};
        // The pencil's path is two joined lines, from start to via and from via to end, so a fast
        // mouse leaves no gaps between the cells it reports.
        if (c.tool == DrawTool::Pencil) {
            DrawLine(target, c.from, c.via, value);
            DrawLine(target, c.via, c.to, value);
        } else if (c.tool == DrawTool::Fill) {
            FloodFill(target, c.from, value);
        } else {
            // The index is the tool's distance from Line, so FilledRectangle gives 2. This needs
            // the enumerators of DrawTool from Line to FilledEllipse to follow one another in this
            // order; moving one would pick the wrong shape without an error.
            const DrawShape shapes[] = {DrawShape::Line, DrawShape::Rectangle,
                                        DrawShape::FilledRectangle, DrawShape::Ellipse,
                                        DrawShape::FilledEllipse};
            const auto s =
                c.tool == DrawTool::Gradient
                    ? DrawShape::Gradient
                    : shapes[static_cast<int>(c.tool) - static_cast<int>(DrawTool::Line)];
            const bool left = c.button == Qt::LeftButton;
            // The fourth value is the one drawn, or the start of a gradient, and the fifth is the
            // gradient's far end. The left button runs from 200 to 0 and the right one from 0 to
            // 200.
            ApplyDrawing(target, {s, c.from, c.to, static_cast<std::uint8_t>(left ? 200 : 0),
                                  static_cast<std::uint8_t>(left ? 0 : 200)});
        }

        QTest::mousePress(&PwmGrid(), c.button, {}, Centre(c.from));
        QTest::mouseMove(&PwmGrid(), Centre(c.via));
        // Pencil and Fill are left out because they have no preview stage.
        if (c.tool != DrawTool::Pencil && c.tool != DrawTool::Fill) {
            // A preview on the grid only: nothing stored, nothing sent.
            EXPECT_NE(GridValues(), before);
            EXPECT_EQ(FrameValues(3), before);
            Settle();
            EXPECT_EQ(Uploads(), 0);
        }
        QTest::mouseMove(&PwmGrid(), Centre(c.to));
        QTest::mouseRelease(&PwmGrid(), c.button, {}, Centre(c.to));

        EXPECT_EQ(FrameValues(3), expected);
        EXPECT_EQ(GridValues(), expected);
        ASSERT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().undoText(), QString::fromLatin1(c.name));
        // The usual spacing is in force in this test, so the final upload may go out some time
        // after the release.
        SettleUploads();
        const QStringList written = WrittenTexts();
        ASSERT_GE(written.size(), ExpectedUpload().size());
        EXPECT_EQ(written.mid(written.size() - ExpectedUpload().size()), ExpectedUpload());

        Stack().undo();
        // This also covers the shape tools' preview: what undo brings back is the frame from
        // before the press.
        EXPECT_EQ(FrameValues(3), before);
    }
}

TEST_F(DrawToolsTest, EyedropperAndPaletteSetTheBrightnessTheSwatchShows) {
    Connect(1);
    // Row 2, column 3 at 16 columns a row is index 35. The click below names the same cell as {3,
    // 2}, column first.
    FrameStore().Frame(0, 0)[2 * 16 + 3] = 123;
    ShowFrame(0);
    const int steps = Stack().count();
    Choose(DrawTool::Eyedropper);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // Set to another value before each click, or the 123 taken with the left button would let
        // the right one pass without doing anything.
        Drawing().SetBrightness(9);
        Stroke({3, 2}, {}, button);
        EXPECT_EQ(Drawing().Brightness(), 123);
    }
    EXPECT_EQ(Tools().Swatch()->Text(), "123");
    EXPECT_EQ(Tools().BrightnessSpin()->value(), 123);
    // Column 20 lies past the last one, 15, so the click hits no LED and the brightness stays as
    // it was.
    Stroke({20, 2}, {}, Qt::LeftButton);  // beside the LEDs: nothing taken
    EXPECT_EQ(Drawing().Brightness(), 123);
    EXPECT_EQ(Stack().count(), steps);
    Settle();
    EXPECT_EQ(Uploads(), 0);

    std::vector<int> values;
    for (QToolButton* button : Tools().PaletteButtons()) {
        // Each click has to reach the controller and the swatch, and the values collected give the
        // palette in the order of its buttons.
        button->click();
        values.push_back(Drawing().Brightness());
        EXPECT_EQ(Tools().Swatch()->Text(), QString::number(values.back()));
        EXPECT_EQ(Tools().Swatch()->Pwm(), values.back());
    }
    EXPECT_EQ(values, (std::vector<int>{0, 1, 35, 65, 90, 125, 165, 180, 217, 255}));
    Tools().BrightnessSpin()->setValue(42);
    EXPECT_EQ(Drawing().Brightness(), 42);
}

TEST_F(DrawToolsTest, KeysChooseToolsOnThePwmPageOnlyAndClashWithNoOtherShortcut) {
    Connect(1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        QKeyCombination key;
        DrawTool tool;
    } keys[] = {
        {Qt::Key_P, DrawTool::Pencil},    {Qt::Key_L, DrawTool::Line},
        {Qt::Key_R, DrawTool::Rectangle}, {Qt::SHIFT | Qt::Key_R, DrawTool::FilledRectangle},
        {Qt::Key_E, DrawTool::Ellipse},   {Qt::SHIFT | Qt::Key_E, DrawTool::FilledEllipse},
        {Qt::Key_F, DrawTool::Fill},      {Qt::Key_G, DrawTool::Gradient},
        {Qt::Key_M, DrawTool::Marquee},   {Qt::Key_I, DrawTool::Eyedropper},
        {Qt::Key_S, DrawTool::Select},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        // The keys go to the window and not to the grid, so the shortcuts are shown to work
        // wherever on the page the focus is.
        QTest::keyClick(form.get(), k.key.key(), k.key.keyboardModifiers());
        EXPECT_EQ(Drawing().Tool(), k.tool);
        EXPECT_TRUE(Tools().ToolAction(k.tool)->isChecked());
        // Two enabled actions with the same key in one window make the shortcut ambiguous in Qt,
        // and then neither is triggered. So the keys of the other actions in the form are compared
        // as well.
        for (QAction* other : form->findChildren<QAction*>()) {
            const bool same = other->shortcuts().contains(QKeySequence(k.key));
            EXPECT_TRUE(!same || other == Tools().ToolAction(k.tool))
                << other->text().toStdString();
        }
    }
    // Digits typed into the brightness box stay there.
    Tools().BrightnessSpin()->setFocus();
    // With the old text selected the digits replace it; otherwise they would be typed next to it.
    Tools().BrightnessSpin()->selectAll();
    QTest::keyClicks(Tools().BrightnessSpin(), "12");
    EXPECT_EQ(Drawing().Brightness(), 12);

    form->Tabs()->setCurrentIndex(1);
    // The last key in the table chose Select, so a P that still worked on this page would show up
    // as Pencil.
    QTest::keyClick(form.get(), Qt::Key_P);
    EXPECT_EQ(Drawing().Tool(), DrawTool::Select);
}

TEST_F(DrawToolsTest, PerceivedPercentIsShownAndPickedWhilePwmValuesAreStored) {
    Connect(1);
    ShowFrame(0);
    Tools().PerceivedCheck()->setChecked(true);
    EXPECT_EQ(Tools().BrightnessSpin()->maximum(), 100);
    EXPECT_EQ(Tools().BrightnessSpin()->value(), 100);  // 255
    Tools().BrightnessSpin()->setValue(50);
    // The percentage does not follow the PWM value in a straight line: 50 % is 55 of 255, and PWM
    // 1 already counts as 8 % in the palette below.
    EXPECT_EQ(Drawing().Brightness(), 55);
    EXPECT_EQ(Tools().Swatch()->Text(), "50 %");
    QStringList palette;
    for (QToolButton* button : Tools().PaletteButtons())
        palette << button->text();
    EXPECT_EQ(palette.join(' '), "0 8 41 54 62 72 82 85 93 100");  // of 0 1 35 65 90 125 ...

    Choose(DrawTool::Pencil);
    Stroke({0, 0}, {}, Qt::LeftButton);
    // The stored value is the PWM 55, not the 50 shown. The check box changes what is displayed
    // and typed, not the data.
    EXPECT_EQ(FrameStore().Frame(0, 0)[0], 55);
    Tools().BrightnessSpin()->setValue(7);  // shares PWM 1 with 6 and 9: stays as typed
    EXPECT_EQ(Tools().BrightnessSpin()->value(), 7);
    EXPECT_EQ(Drawing().Brightness(), 1);

    Tools().PerceivedCheck()->setChecked(false);
    EXPECT_EQ(Tools().BrightnessSpin()->maximum(), 255);
    // Back in PWM units the box shows the 1 that was stored, so the typed 7 does not come back as
    // a PWM value.
    EXPECT_EQ(Tools().BrightnessSpin()->value(), 1);
    EXPECT_EQ(Tools().Swatch()->Text(), "1");
}

// A marquee selection limits every drawing tool to its cells, also strokes that start outside
// it; Escape, or a click outside it with Select, clears it and the tools reach the whole frame.
TEST_F(DrawToolsTest, ASelectionLimitsTheDrawingToolsToItsCells) {
    Connect(1);
    // A view into the store, so the loops below see what each stroke has changed without fetching
    // the frame again.
    auto frame = FrameStore().Frame(0, 0);
    std::fill(frame.begin(), frame.end(), 0);  // lit at connection
    ShowFrame(0);
    prompts.SetModalHandler([](QDialog&) { return int(QDialog::Rejected); });
    const CellRect selection{2, 1, 4, 3};
    // The drag from (2, 1) to (5, 3) includes both end cells, which makes 4 columns and 3 rows.
    // The assertion ends only this lambda, not the test.
    const auto select = [&] {
        Choose(DrawTool::Marquee);
        Stroke({2, 1}, {{5, 3}}, Qt::LeftButton);
        ASSERT_EQ(Drawing().Marquee().Selection(), selection);
    };
    const auto inside = [&](int column, int row) {
        return column >= selection.left && column < selection.left + selection.width &&
               row >= selection.top && row < selection.top + selection.height;
    };
    // One stroke starts inside the selection, one begins outside and ends outside on the other
    // side, one runs straight across, and one covers the selection and more.
    const struct {
        DrawTool tool;
        GridPoint from;
        std::vector<GridPoint> through;
    } strokes[] = {
        {DrawTool::Fill, {3, 2}, {}},
        {DrawTool::Gradient, {9, 2}, {{0, 2}}},
        {DrawTool::Pencil, {0, 2}, {{9, 2}}},
        {DrawTool::FilledRectangle, {0, 0}, {{9, 9}}},
    };
    // Selected once for all four strokes: the selection has to outlast the change of tool and the
    // undo after each.
    select();
    for (const auto& s : strokes) {
        SCOPED_TRACE(static_cast<int>(s.tool));
        Choose(s.tool);
        Stroke(s.from, s.through, Qt::LeftButton);
        int changed = 0;
        for (int r = 0; r < 12; ++r) {
            for (int c = 0; c < 16; ++c) {
                // The frame was dark before the stroke, so a cell that is not 0 must have been
                // drawn by it.
                if (frame[static_cast<std::size_t>(r * 16 + c)] == 0)
                    continue;
                ++changed;
                EXPECT_TRUE(inside(c, r)) << c << "," << r;
            }
        }
        // Without this a tool that drew nothing at all would pass, since no cell would lie outside
        // the selection.
        EXPECT_GT(changed, 0);
        EXPECT_EQ(GridValues(), FrameValues(0));
        Stack().undo();
    }

    const struct {
        const char* how;
        std::function<void()> clear;
    } clears[] = {
        {"Escape", [&] { QTest::keyClick(&PwmGrid(), Qt::Key_Escape); }},
        {"Select outside",
         [&] {
             Choose(DrawTool::Select);
             QTest::mouseClick(&PwmGrid(), Qt::LeftButton, {}, Centre({10, 8}));
         }},
    };
    for (const auto& c : clears) {
        SCOPED_TRACE(c.how);
        select();
        Choose(DrawTool::Fill);
        // Escape is a key of the grid here, so the grid is given the focus before the selection is
        // cleared.
        PwmGrid().setFocus();
        c.clear();
        EXPECT_FALSE(Drawing().Marquee().Selection());
        Choose(DrawTool::Fill);
        Stroke({0, 0}, {}, Qt::LeftButton);
        // The fill starts at (0, 0), outside the former selection, and has to reach all 12 x 16 =
        // 192 cells, which shows that the limit is gone.
        EXPECT_EQ(FrameValues(0), Values(192, 255));
        Stack().undo();
    }
}

TEST_F(DrawToolsTest, OnionSkinShowsThePreviousFrameFaintlyAndNeitherStoresNorSendsIt) {
    Connect(1);
    auto previous = FrameStore().Frame(0, 0);
    std::fill(previous.begin(), previous.end(), 0);  // lit at connection
    previous[1 * 16 + 2] = 255;
    ShowFrame(1);
    // Reads the pixel from a picture of the painted widget, because the onion skin is there only
    // on the screen and not in the values of the grid.
    auto pixel = [this](GridPoint cell) {
        return PwmGrid().grab().toImage().pixelColor(Centre(cell));
    };
    EXPECT_EQ(pixel({2, 1}), QColor(Qt::black));

    Tools().OnionSkinCheck()->setChecked(true);
    const QColor faint = pixel({2, 1});
    // A fully lit LED is painted with blue 255 and a dark one with 0, so the neighbour has to show
    // clearly between the two.
    EXPECT_GT(faint.blue(), 40);
    EXPECT_LT(faint.blue(), 200);
    EXPECT_EQ(pixel({3, 1}), QColor(Qt::black));
    EXPECT_EQ(FrameValues(1), Values(192, 0));
    Settle();
    // Turning the onion skin on must not write anything to the board, even though the grid is
    // painted anew.
    EXPECT_TRUE(WrittenTexts().isEmpty());

    // A lit LED of the current frame hides it; frame 0 has none before it.
    Choose(DrawTool::Pencil);
    Drawing().SetBrightness(255);
    Stroke({2, 1}, {}, Qt::LeftButton);
    EXPECT_EQ(pixel({2, 1}), QColor(Qt::blue));
    ShowFrame(0);
    // Frame 0 has no frame before it, so the underlay is gone although the box is still checked,
    // and it returns with frame 1.
    EXPECT_FALSE(PwmGrid().HasUnderlay());
    ShowFrame(1);
    EXPECT_TRUE(PwmGrid().HasUnderlay());
    Tools().OnionSkinCheck()->setChecked(false);
    EXPECT_FALSE(PwmGrid().HasUnderlay());
}

// The onion skin shows the previous frame, the next or the brighter of both, as strongly as set,
// and hides while the page plays.
TEST_F(DrawToolsTest, OnionSkinShowsEitherNeighbourAtItsStrengthAndHidesWhilePlaying) {
    Connect(1);
    for (int f = 0; f < 3; ++f) {
        auto values = FrameStore().Frame(0, f);
        std::fill(values.begin(), values.end(), 0);
    }
    FrameStore().Frame(0, 0)[1 * 16 + 2] = 255;  // (2, 1) lit before
    FrameStore().Frame(0, 2)[3 * 16 + 4] = 255;  // (4, 3) lit after
    ShowFrame(1);
    const auto blue = [this](GridPoint cell) {
        return PwmGrid().grab().toImage().pixelColor(Centre(cell)).blue();
    };
    Tools().OnionSkinCheck()->setChecked(true);
    const struct {
        OnionFrames frames;
        bool before;
        bool after;
    } cases[] = {
        {OnionFrames::Previous, true, false},
        {OnionFrames::Next, false, true},
        {OnionFrames::Both, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.frames));
        // The entry is found by the value stored with it, so the order and wording of the list may
        // change without breaking this.
        Tools().OnionFramesBox()->setCurrentIndex(
            Tools().OnionFramesBox()->findData(static_cast<int>(c.frames)));
        EXPECT_EQ(blue({2, 1}) > 0, c.before);
        EXPECT_EQ(blue({4, 3}) > 0, c.after);
    }
    Tools().OnionStrengthSpin()->setValue(10);
    const int faint = blue({2, 1});
    Tools().OnionStrengthSpin()->setValue(90);
    // The last case left both neighbours on, so (2, 1) still comes from frame 0. Going from 10 to
    // 90 has to add more than 100 to its blue.
    EXPECT_GT(blue({2, 1}), faint + 100);

    // Playing from frame 0, whose next frame is there to show: hidden, and back at the stop.
    Pwm().Playback()->PlayStop(63);
    ASSERT_TRUE(Pwm().IsPlaying());
    EXPECT_FALSE(PwmGrid().HasUnderlay());
    Pwm().Playback()->Stop();
    // The box was never unchecked, so stopping has to bring the underlay back by itself.
    EXPECT_TRUE(PwmGrid().HasUnderlay());
}

// Uploads of a stroke are spaced; the last state is sent after the release however fast the
// stroke went.
TEST_F(DrawToolsTest, PencilStrokeUploadsAtMostOncePerSpacingAndEndsWithTheLastState) {
    Connect(1);
    ShowFrame(0);
    constexpr int kSpacing = 200;
    Drawing().SetUploadSpacing(std::chrono::milliseconds(kSpacing));
    Drawing().SetBrightness(90);
    Choose(DrawTool::Pencil);
    QElapsedTimer clock;
    clock.start();
    // The path runs down the diagonal to (11, 11), jumps to (12, 0) because 12 % 12 is 0, and ends
    // at (15, 3).
    std::vector<GridPoint> path;
    for (int x = 1; x < 16; ++x)
        path.push_back({x, x % 12});
    Stroke({0, 0}, path, Qt::LeftButton);
    const qint64 strokeTime = clock.elapsed();
    Settle();
    // One upload goes out at once, one for each full spacing, and one more is allowed for timing:
    // a stroke of 450 ms may give 1 + 2 + 1 = 4.
    EXPECT_LE(Uploads(), 1 + strokeTime / kSpacing + 1);
    // The last state may still be waiting for its turn after the release, so a whole spacing is
    // waited out before it is looked for.
    QTest::qWait(kSpacing + 50);
    Settle();
    // The clock has kept running through the wait, so the limit has grown too: at 700 ms it is 2 +
    // 3 = 5.
    EXPECT_LE(Uploads(), 2 + clock.elapsed() / kSpacing);
    EXPECT_GE(Uploads(), 2);  // the first cell at once, the rest once the spacing has passed
    const QStringList written = WrittenTexts();
    EXPECT_EQ(written.mid(written.size() - ExpectedUpload().size()), ExpectedUpload());
    // (11, 11) is the lowest cell of the diagonal, at index 187. Its value shows that the stroke
    // was stored and not merely sent.
    EXPECT_EQ(FrameValues(0)[11 * 16 + 11], 90);
}

}  // namespace
}  // namespace qmx::test
