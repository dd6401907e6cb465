/*
 * Drives the ABM page as a user would, with mouse, keys and buttons, and compares the reports
 * written to the device, the colours in the grid and the stored LED modes. Selecting cells opens
 * the setting dialog, which a scripted handler answers; the chosen mode then colours the cells and
 * goes into the mode table. Tests call Settle to let pending work finish before they look at
 * reports, and ForgetWritten to drop what the preparation sent.
 */
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

#include "abm_loop_time_box.h"
#include "abms_form.h"
#include "color_label.h"
#include "page_fixture.h"

namespace qmx::test {
namespace {

// The command byte 0c, then seven bytes for each of the three ABMs. In a group T1 comes first, T4
// fourth, the start and stop choices fifth and sixth, and the loop time last.
constexpr const char* kDefaultStart =
    "0c 02 00 02 02 00 01 02 02 00 02 02 00 01 02 02 00 02 02 00 01 02";

// Adds to the page fixture the steps these tests share. Cells are named by row and column from 0,
// as are the modes in the table.
class AbmPageTest : public PageTest {
protected:
    // Connected to a 4034 (12 x 16) with the ABM page shown and its first table sent.
    void ShowAbmPage() {
        Connect(1);
        form->Tabs()->setCurrentIndex(1);
        Settle();
        ForgetWritten();
    }

    CABMSForm& Page() const { return *form->AbmPage(); }
    CColorGrid& Grid() const { return *Page().Grid(); }

    // Selects cells [left, right) x [top, bottom) with the mouse.
    void Select(int left, int top, int right, int bottom) {
        // The press lies one pixel inside the first cell and the release on the far edge of the
        // last, so right and bottom are excluded: (0, 0, 2, 1) selects columns 0 and 1 of row 0.
        const QPoint press(GRID_MARGIN + left * GRID_CELL_WIDTH + 1,
                           GRID_MARGIN + top * GRID_CELL_HEIGHT + 1);
        const QPoint release(GRID_MARGIN + right * GRID_CELL_WIDTH,
                             GRID_MARGIN + bottom * GRID_CELL_HEIGHT);
        QTest::mousePress(&Grid(), Qt::LeftButton, {}, press);
        QTest::mouseRelease(&Grid(), Qt::LeftButton, {}, release);
        Settle();
    }

    // The ABMS Setting dialog answers every selection with OK on this mode.
    void AnswerMode(int mode) {
        // The handler stays installed until it is replaced, so it captures the mode by value. The
        // cast assumes that the dialog opened is the setting dialog.
        prompts.SetModalHandler([mode](QDialog& dialog) {
            static_cast<CABMSSetting&>(dialog).ModeButton(mode)->setChecked(true);
            return int(QDialog::Accepted);
        });
    }

    ColorRef Cell(int row, int column) const {
        return Grid().GetRow(row).GetCell(column).GetColor();
    }
    // Modes lie row after row, 16 to a row, so row 11, column 15 is index 191, the last of 192.
    int Mode(int row, int column) const { return ModeTables().Table(0)[row * 16 + column]; }
};

TEST_F(AbmPageTest, StartSendsTheParameterBlockOfTheControls) {
    struct Case {
        const char* name;
        std::function<void(CABMSForm&)> setUp;
        const char* expected;
    };
    // Types the text with keys instead of calling setValue, so the box's own handling of partial
    // and invalid input takes part.
    const auto typeLoop = [](CABMSForm& page, int abm, const QString& text) {
        AbmLoopTimeBox* box = page.LoopTimeBox(abm);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    };
    const Case cases[] = {
        {"defaults", [](CABMSForm&) {}, kDefaultStart},
        {"after Clear", [](CABMSForm& page) { page.ClearButton()->click(); },
         "0c"
         " 00 00 00 00 00 01 00 00 00 00 00 00 01 00 00 00 00 00 00 01 00"},
        {"loop times 10 and 255",
         [&](CABMSForm& page) {
             typeLoop(page, 0, "10");
             typeLoop(page, 2, "255");
         },
         "0c 02 00 02 02 00 01 0A 02 00 02 02 00 01 02 02 00 02 02 00 01 FF"},
        {"no number gives the last valid position",
         [&](CABMSForm& page) {
             // Typing 7 and pressing Up gives 8, and emptying the box afterwards still sends 08.
             // In the untouched boxes 9x is not taken as 9, nor is 300 cut to 255; both send their
             // former 2.
             typeLoop(page, 0, "7");
             QTest::keyClick(page.LoopTimeBox(0), Qt::Key_Up);
             typeLoop(page, 0, "");
             typeLoop(page, 1, "9x");
             typeLoop(page, 2, "300");
         },
         "0c 02 00 02 02 00 01 08 02 00 02 02 00 01 02 02 00 02 02 00 01 02"},
        {"longest times and the other phases",
         [](CABMSForm& page) {
             // Each choice goes out as its list index: in the second group T1 becomes 07, T4 09,
             // start 03 and stop 00.
             page.ParameterList(1, CABMSForm::COLUMN_T1)->setCurrentIndex(7);
             page.ParameterList(1, CABMSForm::COLUMN_T4)->setCurrentIndex(9);
             page.ParameterList(1, CABMSForm::COLUMN_START)->setCurrentIndex(3);
             page.ParameterList(1, CABMSForm::COLUMN_STOP)->setCurrentIndex(0);
         },
         "0c 02 00 02 02 00 01 02 07 00 02 09 03 00 02 02 00 02 02 00 01 02"},
    };
    ShowAbmPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same page, so each begins from the defaults. Reset sends a command of
        // its own, which is forgotten before Start is clicked.
        Page().ResetButton()->click();
        Settle();
        c.setUp(Page());
        Settle();
        ForgetWritten();
        Page().StartButton()->click();
        Settle();
        ASSERT_EQ(WrittenReports().size(), 1u);
        EXPECT_EQ(WrittenReports()[0], ReportOf(c.expected));
    }
}

TEST_F(AbmPageTest, ParameterListsHoldTheirItemsAndStopIsSorted) {
    // A page built on its own, without the main form or a board, so these are the values it starts
    // with.
    const CABMSForm page;
    const QComboBox* stop = page.ParameterList(0, CABMSForm::COLUMN_STOP);
    ASSERT_EQ(stop->count(), 2);
    EXPECT_EQ(stop->itemText(0), "End of T1");
    EXPECT_EQ(stop->itemText(1), "End of T3");
    // Sorting puts End of T3 at index 1, the stop byte 01 in the default block; another order
    // would change what the same text sends.
    EXPECT_EQ(stop->currentIndex(), 1);
    EXPECT_EQ(page.ParameterList(2, CABMSForm::COLUMN_T1)->count(), 8);
    EXPECT_EQ(page.ParameterList(2, CABMSForm::COLUMN_T1)->currentText(), "0.84 s");
    EXPECT_EQ(page.ParameterList(2, CABMSForm::COLUMN_T4)->count(), 10);
    EXPECT_EQ(page.ParameterList(2, CABMSForm::COLUMN_T4)->itemText(9), "107.52 s");
    EXPECT_EQ(page.ParameterList(1, CABMSForm::COLUMN_START)->itemText(3), "T4");
    EXPECT_EQ(page.LoopTimeBox(1)->value(), 2);
    EXPECT_EQ(page.LoopTimeBox(1)->maximum(), 255);
    EXPECT_EQ(page.ColorLabel(0)->GetColor(), 0x0000FFu);
    EXPECT_EQ(page.ColorLabel(1)->GetColor(), 0x00FF00u);
    EXPECT_EQ(page.ColorLabel(2)->GetColor(), 0xFF0000u);
}

TEST_F(AbmPageTest, ClearAndResetSendTheirCommandsOnly) {
    ShowAbmPage();
    AnswerMode(2);
    Select(0, 0, 2, 2);
    // Differs from both the 0 that Clear sets and the 2 that Reset sets, so each button's effect
    // can be seen.
    Page().LoopTimeBox(0)->setValue(9);
    ForgetWritten();

    Page().ClearButton()->click();
    Settle();
    EXPECT_EQ(WrittenTexts(), QStringList({"0e 00"}));
    EXPECT_EQ(Cell(0, 0), 0x00FF00u);  // Clear leaves the grid
    EXPECT_EQ(Page().LoopTimeBox(0)->value(), 0);
    EXPECT_EQ(Page().ParameterList(0, CABMSForm::COLUMN_T1)->currentIndex(), 0);

    Page().ResetButton()->click();
    Settle();
    // Reports add up here, as nothing is forgotten between the clicks: Clear sent 0e 00, and Reset
    // added just 0d 00.
    EXPECT_EQ(WrittenTexts(), QStringList({"0e 00", "0d 00"}));
    EXPECT_EQ(Cell(0, 0), 0u);
    EXPECT_EQ(Mode(0, 0), LED_MODE_ABM2);  // the table waits for the next send
    EXPECT_EQ(Page().LoopTimeBox(0)->value(), 2);
    EXPECT_EQ(Page().ParameterList(0, CABMSForm::COLUMN_T1)->currentIndex(), 2);
}

TEST_F(AbmPageTest, ColourEqualToAnotherAbmIsRefusedWithItsMessage) {
    struct Case {
        int abm;
        int other;
        const char* text;
        const char* caption;
    };
    // All six ordered pairs of the three ABMs, since the message and caption name the one being
    // changed first.
    const Case cases[] = {
        {0, 1, "Color of ABMS1 cannot be same as ABMS2.", "Change ABMS1 color"},
        {0, 2, "Color of ABMS1 cannot be same as ABMS3.", "Change ABMS1 color"},
        {1, 0, "Color of ABMS2 cannot be same as ABMS1.", "Change ABMS2 color"},
        {1, 2, "Color of ABMS2 cannot be same as ABMS3.", "Change ABMS2 color"},
        {2, 0, "Color of ABMS3 cannot be same as ABMS1.", "Change ABMS3 color"},
        {2, 1, "Color of ABMS3 cannot be same as ABMS2.", "Change ABMS3 color"},
    };
    ShowAbmPage();
    AnswerMode(1);
    Select(0, 0, 1, 1);
    ForgetWritten();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = prompts.Messages().size();
        const ColorRef old = Page().ColorLabel(c.abm)->GetColor();
        prompts.QueueColor(Page().ColorLabel(c.other)->GetColor());
        QTest::mouseClick(Page().ColorLabel(c.abm), Qt::LeftButton);
        ASSERT_EQ(prompts.Messages().size(), before + 1);
        // The colour dialog was opened with the label's current colour.
        EXPECT_EQ(prompts.ColorRequests().back(), old);
        const auto& message = prompts.Messages().back();
        EXPECT_EQ(message.text, c.text);
        EXPECT_EQ(message.caption, c.caption);
        EXPECT_EQ(message.icon, PromptIcon::None);
        EXPECT_EQ(message.buttons, PromptButtons::Ok);
        EXPECT_EQ(Page().ColorLabel(c.abm)->GetColor(), old);
    }
    // The LED assigned to ABM1 keeps its colour through the two refused changes of that ABM.
    EXPECT_EQ(Cell(0, 0), 0x0000FFu);
    Settle();
    EXPECT_TRUE(WrittenReports().empty());
}

TEST_F(AbmPageTest, RecolouringAnAbmKeepsTheModesOfItsLeds) {
    ShowAbmPage();
    AnswerMode(1);
    Select(0, 0, 2, 1);  // row 0, columns 0 and 1
    AnswerMode(3);
    Select(0, 1, 1, 2);  // row 1, column 0
    ForgetWritten();

    prompts.QueueColor(0x00FFFF);
    QTest::mouseClick(Page().ColorLabel(0), Qt::LeftButton);
    EXPECT_EQ(Page().ColorLabel(0)->GetColor(), 0x00FFFFu);
    // Both LEDs of ABM1 follow its new colour, while the ABM3 LED and an untouched cell keep
    // theirs.
    EXPECT_EQ(Cell(0, 0), 0x00FFFFu);
    EXPECT_EQ(Cell(0, 1), 0x00FFFFu);
    EXPECT_EQ(Cell(1, 0), 0xFF0000u);
    EXPECT_EQ(Cell(0, 2), 0u);
    EXPECT_EQ(Mode(0, 0), LED_MODE_ABM1);
    EXPECT_EQ(Mode(0, 1), LED_MODE_ABM1);
    EXPECT_EQ(Mode(1, 0), LED_MODE_ABM3);
    EXPECT_EQ(Mode(0, 2), LED_MODE_PWM);

    // The same colour again changes nothing; cancelling the dialog neither.
    prompts.QueueColor(0x00FFFF);
    QTest::mouseClick(Page().ColorLabel(0), Qt::LeftButton);
    // An empty optional stands for a cancelled colour dialog.
    prompts.QueueColor(std::nullopt);
    QTest::mouseClick(Page().ColorLabel(0), Qt::LeftButton);
    EXPECT_EQ(Page().ColorLabel(0)->GetColor(), 0x00FFFFu);
    EXPECT_TRUE(prompts.Messages().empty());
    Settle();
    EXPECT_TRUE(WrittenReports().empty());  // colours are not sent
}

TEST_F(AbmPageTest, BlackAbmTakesEveryPwmLed) {
    ShowAbmPage();
    AnswerMode(3);
    Select(0, 0, 1, 1);
    // PWM cells are black too, so once ABM2 takes black they can no longer be told from its own
    // and count as ABM2 LEDs. The ABM3 cell has another colour and keeps its mode.
    prompts.QueueColor(0x000000);
    QTest::mouseClick(Page().ColorLabel(1), Qt::LeftButton);
    EXPECT_EQ(Page().ColorLabel(1)->GetColor(), 0u);
    EXPECT_EQ(Mode(0, 0), LED_MODE_ABM3);
    EXPECT_EQ(Mode(0, 1), LED_MODE_ABM2);
    EXPECT_EQ(Mode(11, 15), LED_MODE_ABM2);

    // Black is now taken: another ABM cannot have it.
    prompts.QueueColor(0x000000);
    QTest::mouseClick(Page().ColorLabel(0), Qt::LeftButton);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "Color of ABMS1 cannot be same as ABMS2.");

    // A new colour for ABM-2 takes the former PWM LEDs along.
    prompts.QueueColor(0x808080);
    QTest::mouseClick(Page().ColorLabel(1), Qt::LeftButton);
    EXPECT_EQ(Cell(11, 15), 0x808080u);
    EXPECT_EQ(Cell(0, 0), 0xFF0000u);
    EXPECT_EQ(Mode(11, 15), LED_MODE_ABM2);
}

TEST_F(AbmPageTest, WholeMatrixAsAbm3GoesOutAsFourSegmentsOfThrees) {
    ShowAbmPage();
    AnswerMode(3);
    Select(0, 0, 16, 12);
    EXPECT_EQ(prompts.ModalRuns(), 1);
    EXPECT_EQ(Grid().SelectionLeft(), -1);  // the selection is cleared
    const std::vector<Bytes> reports = WrittenReports();
    ASSERT_EQ(reports.size(), 4u);
    const std::uint8_t sequence[] = {0x01, 0x02, 0x03, 0xff};
    // The 192 values go out 62 to a report: three full ones make 186 and the last carries 6. The
    // final segment is numbered 0xff instead of 4.
    const std::size_t threes[] = {62, 62, 62, 6};
    for (std::size_t n = 0; n < reports.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(reports[n][1], 0x0b);
        EXPECT_EQ(reports[n][2], sequence[n]);
        // Values start at byte 3, after the command and sequence bytes; those past the sixth in
        // the last report must be 0.
        for (std::size_t i = 0; i < 62; ++i) {
            EXPECT_EQ(reports[n][3 + i], i < threes[n] ? 3 : 0) << "value " << i;
        }
    }
}

TEST_F(AbmPageTest, CancelInTheSettingDialogChangesAndSendsNothing) {
    ShowAbmPage();
    AnswerMode(2);
    Select(3, 3, 5, 5);
    ForgetWritten();
    // Chooses another mode and then rejects the dialog, so a page that read the button without
    // checking the result would be caught.
    prompts.SetModalHandler([](QDialog& dialog) {
        static_cast<CABMSSetting&>(dialog).ModeButton(1)->setChecked(true);
        return int(QDialog::Rejected);
    });
    Select(0, 0, 16, 12);
    EXPECT_EQ(Grid().SelectionLeft(), -1);
    EXPECT_EQ(Cell(0, 0), 0u);
    EXPECT_EQ(Cell(3, 3), 0x00FF00u);
    EXPECT_TRUE(WrittenReports().empty());
    // A rejected choice does not replace the mode confirmed for the first selection.
    EXPECT_EQ(CABMSSetting::LastConfirmedMode(), 2);
}

TEST_F(AbmPageTest, ChipChangeBlackensTheGridAndTheTabSendsAnAllPwmTable) {
    ShowAbmPage();
    AnswerMode(3);
    Select(0, 0, 16, 12);
    ASSERT_EQ(Mode(5, 5), LED_MODE_ABM3);
    link->ForceReadiness(false);  // the chip selector is only changed while not connected
    form->ChipSelector()->setCurrentIndex(1);
    form->OnChipChanged();
    // Going back to the first chip shows that its old table of threes does not come back.
    form->ChipSelector()->setCurrentIndex(0);
    form->OnChipChanged();
    link->ForceReadiness(true);
    Settle();
    ForgetWritten();
    form->Tabs()->setCurrentIndex(1);
    Settle();
    const std::vector<Bytes> reports = WrittenReports();
    ASSERT_EQ(reports.size(), 4u);
    for (const Bytes& report : reports) {
        EXPECT_EQ(report[1], 0x0b);
        // The first three bytes are skipped because the command and sequence bytes are not 0.
        EXPECT_TRUE(std::all_of(report.begin() + 3, report.end(), [](auto b) { return b == 0; }));
    }
}

TEST_F(AbmPageTest, WithoutBoardEachSegmentIsRefusedInTheLog) {
    form->show();
    Settle();
    const QString refusal = QStringLiteral("No device found or device have been closed.");
    // Counts earlier refusals first, so that the check covers just the four segments sent by
    // opening the tab.
    const qsizetype before = LogEntries().filter(refusal).size();
    form->Tabs()->setCurrentIndex(1);
    Settle();
    EXPECT_EQ(LogEntries().filter(refusal).size(), before + 4);
}

TEST_F(AbmPageTest, EnterAndEscapeKeepThePageOpen) {
    ShowAbmPage();
    QSpinBox* box = Page().LoopTimeBox(1);
    box->setFocus();
    // The keys go to a spin box, a list and the page itself, because a Qt widget that ignores a
    // key passes it on to its parent, where it could close the page.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(box, key);
        QTest::keyClick(Page().ParameterList(0, 0), key);
        QTest::keyClick(&Page(), key);
    }
    EXPECT_TRUE(Page().isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Tabs()->currentIndex(), 1);
}

TEST(AbmsSettingDialog, RemembersTheLastConfirmedModeForTheRun) {
    // The remembered mode is shared by all dialogs in the process, so a choice confirmed in an
    // earlier test would otherwise decide which button starts checked.
    CABMSSetting::ResetRemembered();
    {
        CABMSSetting first;
        EXPECT_EQ(first.windowTitle(), "ABMS Setting");
        EXPECT_TRUE(first.ModeButton(0)->isChecked());
        EXPECT_EQ(first.ModeButton(0)->text(), "PWM control mode");
        first.ModeButton(2)->setChecked(true);
        first.OkButton()->click();
        EXPECT_EQ(first.result(), QDialog::Accepted);
        EXPECT_EQ(first.Result(), 2);
    }
    {
        CABMSSetting second;
        EXPECT_TRUE(second.ModeButton(2)->isChecked());
        EXPECT_EQ(second.ModeButton(2)->text(), "Select Auto Breath Mode 2 (ABMS-2)");
        second.ModeButton(3)->setChecked(true);
        // Cancelling drops the 3 just chosen, so the third dialog opens on 2 again.
        second.CancelButton()->click();
        EXPECT_EQ(second.result(), QDialog::Rejected);
    }
    {
        CABMSSetting third;
        EXPECT_TRUE(third.ModeButton(2)->isChecked());
        third.OkButton()->click();
        EXPECT_EQ(third.Result(), 2);
    }
    EXPECT_EQ(CABMSSetting::LastConfirmedMode(), 2);
    // Leaves no remembered mode behind for tests that run later in the same process.
    CABMSSetting::ResetRemembered();
}

}  // namespace
}  // namespace qmx::test
