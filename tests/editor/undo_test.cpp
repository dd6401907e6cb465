/*
 * Drives the editor window through page edits, file loads and chip changes, and checks the undo
 * history against the frame values. The usual pattern is to note the values, make an edit, then
 * undo and redo it and compare. Undo must also show the frame it changed and upload it to the
 * board. The fixture supplies the window, the board connection and the scripted answers to
 * dialogs, which have to be set before the action that asks for them.
 */
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "editor_fixture.h"
#include "pattern_file.h"

namespace qmx::test {
namespace {

// The name is also the text expected on the undo stack and in the Undo and Redo menu entries.
struct PageEdit {
    const char* name;
    std::function<void()> run;
};

// Selects LED (1, 1) with the mouse and chooses PWM value 7 in 256 steps.
void ChooseValueSeven(ScriptedUserPrompts& prompts, CColorGrid& grid) {
    // The handler goes in before the mouse events, because the dialog they open is answered by it.
    // The cast relies on that dialog being a CDlgSetting.
    prompts.SetModalHandler([](QDialog& dialog) {
        auto& setting = static_cast<CDlgSetting&>(dialog);
        setting.ValueEdit()->setText("7");
        return int(QDialog::Accepted);
    });
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(31, 31));
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(31, 31));
}

using UndoTest = EditorTest;

TEST_F(UndoTest, EveryPageEditIsUndoneAndRedoneWithItsFrameShownAndUploaded) {
    Connect(1);  // 4034, 12 x 16
    const PageEdit edits[] = {
        {"ALL ON", [this] { Pwm().AllOnButton()->click(); }},
        {"ALL OFF", [this] { Pwm().AllOffButton()->click(); }},
        {"Move up", [this] { Pwm().MoveUp(); }},
        {"Move down", [this] { Pwm().MoveDown(); }},
        {"Move Left", [this] { Pwm().MoveLeft(); }},
        {"Move Right", [this] { Pwm().MoveRight(); }},
        {"LED Setting", [this] { ChooseValueSeven(prompts, PwmGrid()); }},
        {"Paste",
         [this] {
             // The two frames were filled from different values, so the paste really changes frame
             // 3. Going between frames and copying must add no step, as exactly one is expected.
             Pwm().GoToFrame(2);
             Pwm().OnNavigation(CBrightnessForm::ITEM_COPY);
             Pwm().GoToFrame(3);
             Pwm().OnNavigation(CBrightnessForm::ITEM_PASTE);
         }},
    };
    for (const PageEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // The previous edit ends redone, so both frames are filled afresh to give each edit the
        // same start. The steps are counted after this, which leaves only the edit itself to be
        // counted.
        FillPattern(0, 2, 50);
        FillPattern(0, 3, 1);
        ShowFrame(3);
        const Values before = FrameValues(3);
        const int steps = Stack().count();
        edit.run();
        const Values after = FrameValues(3);
        // An edit without effect adds no step and would make the undo checks below meaningless.
        ASSERT_NE(after, before);
        ASSERT_EQ(Stack().count(), steps + 1);
        EXPECT_EQ(Stack().undoText(), QString::fromLatin1(edit.name));
        EXPECT_EQ(Edit().UndoAction()->text(), QStringLiteral("&Undo %1").arg(edit.name));

        // Another frame is shown first, so that undo has to bring frame 3 back into view itself.
        // The same is done before redo.
        ShowFrame(10);
        Stack().undo();
        EXPECT_EQ(FrameValues(3), before);
        ExpectShownAndUploaded(3);
        EXPECT_EQ(Edit().RedoAction()->text(), QStringLiteral("&Redo %1").arg(edit.name));

        ShowFrame(10);
        Stack().redo();
        EXPECT_EQ(FrameValues(3), after);
        ExpectShownAndUploaded(3);
    }
}

TEST_F(UndoTest, KeysAndMenuActionsUndoAndRedo) {
    Connect(1);
    FillPattern(0, 0, 1);
    ShowFrame(0);
    const Values before = FrameValues(0);
    Pwm().MoveUp();
    const Values after = FrameValues(0);
    // Shortcuts reach only the active window, so the key clicks below depend on this.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    EXPECT_EQ(Edit().UndoAction()->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FrameValues(0), before);
    QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(FrameValues(0), after);
    Edit().UndoAction()->trigger();
    EXPECT_EQ(FrameValues(0), before);
    // Ctrl+Shift+Z must redo just as Ctrl+Y does.
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(FrameValues(0), after);
    EXPECT_FALSE(Edit().RedoAction()->isEnabled());
}

TEST_F(UndoTest, AnEditThatChangesNothingAddsNoStep) {
    Connect(1);
    Pwm().OnAllOff();
    // Counted after the first ALL OFF, which may itself add a step. From here the frame is dark,
    // and pasting it onto itself changes nothing either.
    const int steps = Stack().count();
    Pwm().OnAllOff();
    Pwm().MoveUp();  // an all-dark frame stays dark
    Pwm().OnNavigation(CBrightnessForm::ITEM_COPY);
    Pwm().OnNavigation(CBrightnessForm::ITEM_PASTE);
    EXPECT_EQ(Stack().count(), steps);
}

TEST_F(UndoTest, LoadDataIsOneStepOverTheWholeTable) {
    Connect(1);
    QTemporaryDir dir;
    const QString path = dir.filePath("pattern.kovi");
    CFrameStore file;
    for (int f : {0, 5, 399}) {
        // Frames 0, 5 and 399 are filled with 1, 3 and 200, which covers both ends of the table.
        auto values = file.Frame(0, f);
        std::fill(values.begin(), values.end(), static_cast<std::uint8_t>(f / 2 + 1));
    }
    ASSERT_TRUE(SavePatternFile(path.toStdString(), file, 0).ok());
    // Frame 5 is filled in both the editor and the file, frame 7 only in the editor, so the load
    // has to replace values as well as clear them.
    FillPattern(0, 5, 100);
    FillPattern(0, 7, 3);
    // A copy is needed, since the load changes the table itself.
    const std::vector<std::uint8_t> before(FrameStore().Table(0).begin(),
                                           FrameStore().Table(0).end());
    ShowFrame(9);

    prompts.QueueFileName(path);
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    ASSERT_TRUE(std::ranges::equal(FrameStore().Table(0), file.Table(0)));
    EXPECT_EQ(Stack().undoText(), "Load Data");
    ShowFrame(9);
    Stack().undo();
    EXPECT_TRUE(std::ranges::equal(FrameStore().Table(0), before));
    ExpectShownAndUploaded(0);
    Stack().redo();
    EXPECT_TRUE(std::ranges::equal(FrameStore().Table(0), file.Table(0)));
    ExpectShownAndUploaded(0);

    // A cancelled load or one refused by its checks adds no step.
    const int steps = Stack().count();
    // No file name is queued, so this load counts as cancelled. The next one gets a name but finds
    // no such file.
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    prompts.QueueFileName(dir.filePath("missing.kovi"));
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    EXPECT_EQ(Stack().count(), steps);
}

TEST_F(UndoTest, AnotherChipTypeEmptiesTheHistory) {
    form->show();  // no board: the chip selector is open
    FillPattern(0, 0, 1);
    Pwm().GoToFrame(0);
    Pwm().MoveUp();
    ASSERT_EQ(Stack().count(), 1);
    form->ChipSelector()->setCurrentIndex(0);
    form->OnChipChanged();  // the same chip again keeps it
    EXPECT_EQ(Stack().count(), 1);
    // The history belongs to one chip type, so its steps are dropped when the type changes, and it
    // takes on the new type even while empty.
    form->ChipSelector()->setCurrentIndex(3);
    form->OnChipChanged();
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_FALSE(Edit().UndoAction()->isEnabled());
    EXPECT_EQ(Edit().History().ChipType(), 3);
}

TEST_F(UndoTest, UndoFollowsThePwmPageOnly) {
    form->show();
    // Leaves one step to undo, so the action can be disabled below only because of the page, not
    // for want of a step.
    Pwm().OnAllOn();
    EXPECT_TRUE(Edit().UndoAction()->isEnabled());
    form->Tabs()->setCurrentIndex(1);  // ABM page
    EXPECT_FALSE(Edit().UndoAction()->isEnabled());
    EXPECT_FALSE(Edit().ToolAction(FrameTool::Invert)->isEnabled());
    EXPECT_FALSE(Edit().ImportAction()->isEnabled());
    // The header export stays available on the ABM page, unlike the actions that change frames.
    EXPECT_TRUE(Edit().ExportHeaderAction()->isEnabled());
    form->Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(Edit().UndoAction()->isEnabled());
    // A board mode other than GUI locks the pages, and the edits with them.
    form->Tabs()->setEnabled(false);
    EXPECT_FALSE(Edit().UndoAction()->isEnabled());
    EXPECT_FALSE(Edit().FillAction()->isEnabled());
    form->Tabs()->setEnabled(true);
    EXPECT_TRUE(Edit().FillAction()->isEnabled());
}

}  // namespace
}  // namespace qmx::test
