/*
 * Drives the ABM page with simulated mouse and button input and checks that undo and redo bring
 * back modes and parameters and write the mode table again. Assign answers the modal dialog and
 * drags over grid cells, State captures what the page holds, and ExpectRestoredAndSent compares
 * such a capture with the page, the mode table and the written texts. The written texts pile up
 * until ForgetWritten, so a step's own output has to be settled and dropped before the next upload
 * can be compared exactly.
 */
#include <QComboBox>
#include <QPushButton>

#include "abm_loop_time_box.h"
#include "abm_undo.h"
#include "abms_form.h"
#include "abms_setting.h"
#include "color_label.h"
#include "editor_fixture.h"

#include <QRadioButton>

namespace qmx::test {
namespace {

class AbmUndoTest : public EditorTest {
protected:
    // Connected to a 4034 (12 x 16) with the ABM page shown.
    void ShowAbmPage() {
        Connect(1);
        form->Tabs()->setCurrentIndex(1);
        Settle();
        ForgetWritten();
    }

    CABMSForm& Page() const { return *form->AbmPage(); }
    QUndoStack& AbmStack() const { return Edit().AbmHistory().Stack(); }

    // Cells [left, right) x [top, bottom) get ABM `mode` through the ABMS Setting dialog.
    void Assign(int mode, int left, int top, int right, int bottom) {
        // The handler has to be in place before the drag, because the dialog that the drag opens
        // is modal and is answered through it.
        prompts.SetModalHandler([mode](QDialog& dialog) {
            static_cast<CABMSSetting&>(dialog).ModeButton(mode)->setChecked(true);
            return int(QDialog::Accepted);
        });
        CColorGrid& grid = *Page().Grid();
        QTest::mousePress(&grid, Qt::LeftButton, {},
                          QPoint(GRID_MARGIN + left * GRID_CELL_WIDTH + 1,
                                 GRID_MARGIN + top * GRID_CELL_HEIGHT + 1));
        QTest::mouseRelease(
            &grid, Qt::LeftButton, {},
            QPoint(GRID_MARGIN + right * GRID_CELL_WIDTH, GRID_MARGIN + bottom * GRID_CELL_HEIGHT));
        Settle();
    }

    AbmPageState State() const { return CAbmHistory::Capture(Page()); }

    // The page shows `state`, the mode table holds its modes and was sent, nothing else.
    void ExpectRestoredAndSent(const AbmPageState& state) {
        EXPECT_EQ(State(), state);
        const auto table = ModeTables().Table(0);
        // The assertion leaves this helper at the first wrong cell, so one bad table gives one
        // failure and the upload is not compared as well.
        for (std::size_t i = 0; i < state.modes.size(); ++i)
            ASSERT_EQ(table[i], state.modes[i]) << i;
        Settle();
        EXPECT_EQ(WrittenTexts(), ExpectedUpload(DATA_CODE_ABM_MODE));
        ForgetWritten();
    }
};

TEST_F(AbmUndoTest, AssignmentsAndResetAreUndoneAndRedoneWithTheTableSent) {
    ShowAbmPage();
    const AbmPageState start = State();
    Assign(1, 0, 0, 4, 2);
    const AbmPageState one = State();
    Assign(2, 2, 0, 6, 3);
    const AbmPageState two = State();
    EXPECT_EQ(two.modes[2], 2);
    EXPECT_EQ(two.modes[0], 1);
    // These two edits push no step: the stack holds 3 below, for two assignments and the reset.
    // Undoing an assignment therefore changes the modes only, and the later expectations pair
    // older modes with edited.parameters.
    Page().ParameterList(0, CABMSForm::COLUMN_T1)->setCurrentIndex(5);
    Page().LoopTimeBox(2)->setValue(9);
    const AbmPageState edited = State();
    Page().ResetButton()->click();
    const AbmPageState reset = State();
    EXPECT_EQ(reset.modes, std::vector<int>(192, 0));
    ASSERT_EQ(AbmStack().count(), 3);
    EXPECT_EQ(Edit().UndoAction()->text(), "&Undo Reset");
    Settle();
    ForgetWritten();

    AbmStack().undo();  // Reset: modes and parameters come back, no reset command again
    ExpectRestoredAndSent(edited);
    AbmStack().undo();
    EXPECT_EQ(Edit().UndoAction()->text(), "&Undo Assign mode");
    ExpectRestoredAndSent(AbmPageState{one.modes, edited.parameters});
    AbmStack().undo();
    ExpectRestoredAndSent(AbmPageState{start.modes, edited.parameters});
    // The first redo sends a table too. Its output is dropped here so that the check after the
    // second redo sees exactly one upload.
    AbmStack().redo();
    Settle();
    ForgetWritten();
    AbmStack().redo();
    ExpectRestoredAndSent(AbmPageState{two.modes, edited.parameters});
    AbmStack().redo();
    ExpectRestoredAndSent(reset);
}

TEST_F(AbmUndoTest, UndoKeepsTheAbmColoursChosenSince) {
    ShowAbmPage();
    Assign(1, 0, 0, 2, 1);
    prompts.QueueColor(0x123456);
    Page().ChangeAbmColor(0);
    Assign(3, 0, 0, 1, 1);
    AbmStack().undo();
    // Cell 0 went from mode 1 to mode 3 and back, so undo has to paint it with the colour mode 1
    // has now, not the one it had when first assigned.
    EXPECT_EQ(Page().Grid()->GetRow(0).GetCell(0).GetColor(), 0x123456u);
    EXPECT_EQ(Page().Grid()->GetRow(0).GetCell(1).GetColor(), 0x123456u);
}

TEST_F(AbmUndoTest, EachPageHasItsOwnHistoryAndAChipChoiceEmptiesTheAbmOne) {
    ShowAbmPage();
    Assign(1, 0, 0, 2, 1);
    EXPECT_EQ(Edit().UndoAction()->text(), "&Undo Assign mode");
    form->Tabs()->setCurrentIndex(0);
    EXPECT_EQ(Edit().UndoAction()->text(), "&Undo ALL ON");  // the board's answer switched all on
    form->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(AbmStack().count(), 1);
    link->ForceReadiness(false);  // the chip selector is only changed while not connected
    form->OnChipChanged();
    EXPECT_EQ(AbmStack().count(), 0);
    // Cancel in the ABMS Setting dialog adds no step.
    form->Tabs()->setCurrentIndex(1);
    prompts.SetModalHandler([](QDialog&) { return int(QDialog::Rejected); });
    QTest::mousePress(Page().Grid(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(Page().Grid(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(AbmStack().count(), 0);
}

}  // namespace
}  // namespace qmx::test
