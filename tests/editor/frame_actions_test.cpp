/*
 * Runs the frame sequence actions and the frame timeline inside the whole editor form. The action
 * tests work out the expected table by running the same operation on a copy of the store's table,
 * then trigger the action and compare table, undo stack and uploaded frame. The timeline tests go
 * the other way, from mouse, keys, slider or edit to what the strip reports or paints. They share
 * the fixture's connection, frame store and undo stack, so patterns are filled and a frame is
 * shown before a step count or table is noted.
 */
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "editor_fixture.h"
#include "frame_actions.h"
#include "frame_sequence.h"
#include "frame_timeline.h"

namespace qmx::test {
namespace {

class FrameActionsTest : public EditorTest {
protected:
    // Every frame of chip type 0 different from every other, so a shift shows everywhere.
    static void FillEveryFrame() {
        for (int f = 0; f < FRAME_COUNT; ++f)
            FillPattern(0, f, f);
    }
};

Values Table() {
    // Returns a copy, so a table noted before an action keeps its values while the store changes.
    const auto table = FrameStore().Table(CurrentChipType());
    return {table.begin(), table.end()};
}

TEST_F(FrameActionsTest, EachActionIsOneStepThatUndoRestoresWhole) {
    Connect(1);  // 12 x 16
    const FrameSequenceOp ops[] = {FrameSequenceOp::Insert, FrameSequenceOp::Duplicate,
                                   FrameSequenceOp::Delete, FrameSequenceOp::MoveEarlier,
                                   FrameSequenceOp::MoveLater};
    for (FrameSequenceOp op : ops) {
        const auto name = FrameSequenceOpName(op);
        SCOPED_TRACE(std::string(name));
        FillEveryFrame();
        ShowFrame(5);
        const Values before = Table();
        Values expected = before;
        // 192 is 12 x 16, the values of one frame. The assertion stops the test if the operation
        // reports no change, since the comparisons below would then prove nothing.
        ASSERT_TRUE(ApplyFrameSequenceOp(op, expected, 192, 5));
        // Read after the fill and the frame change, so the difference of one below counts just the
        // action.
        const int steps = Stack().index();

        Edit().FrameActions().Action(op)->trigger();
        EXPECT_EQ(Table(), expected);
        EXPECT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().undoText(), QString::fromLatin1(name.data(), int(name.size())));
        ExpectShownAndUploaded(FrameAfterOp(op, 5));

        // Leaves the edited frame, so that undo itself has to bring it back into view.
        ShowFrame(30);
        Stack().undo();
        EXPECT_EQ(Table(), before);  // every shifted frame back, up to the last one
        ExpectShownAndUploaded(FrameAfterOp(op, 5));
        Stack().redo();
        EXPECT_EQ(Table(), expected);
    }
}

TEST_F(FrameActionsTest, ActionsThatChangeNothingAddNoStepAndSendNothing) {
    Connect(1);
    FillEveryFrame();
    const struct {
        FrameSequenceOp op;
        int at;
    } cases[] = {
        {FrameSequenceOp::MoveEarlier, 0},
        {FrameSequenceOp::MoveLater, 399},
        {FrameSequenceOp::Duplicate, 399},
    };
    // Frame 0 has nothing before it to swap with. 399 is the last frame, so neither a move later
    // nor a copy behind it has a place to go.
    for (const auto& c : cases) {
        ShowFrame(c.at);
        const int steps = Stack().index();
        Edit().FrameActions().Action(c.op)->trigger();
        EXPECT_EQ(Stack().index(), steps);
        Settle();
        EXPECT_TRUE(WrittenTexts().isEmpty());
    }
}

TEST_F(FrameActionsTest, ShortcutsAreDistinctAndButtonsSitBesideTheTimeline) {
    QList<QKeySequence> keys;
    for (QAction* action : form->findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            EXPECT_FALSE(keys.contains(key)) << key.toString().toStdString();
            keys << key;
        }
    }
    // Matching on the default action shows that the button triggers the very action the tests
    // above check.
    const auto buttons = Pwm().findChildren<QToolButton*>();
    for (FrameSequenceOp op : {FrameSequenceOp::Insert, FrameSequenceOp::Delete}) {
        QAction* action = Edit().FrameActions().Action(op);
        EXPECT_FALSE(action->shortcut().isEmpty());
        EXPECT_TRUE(std::ranges::any_of(
            buttons, [&](QToolButton* b) { return b->defaultAction() == action; }));
    }
}

TEST_F(FrameActionsTest, TimelineClickAndKeysGoToTheFrameAndUploadIt) {
    Connect(1);
    CFrameTimeline& timeline = *Pwm().Timeline();
    FillPattern(0, 3, 40);
    // Starts on another frame, so the click on slot 3 is a real change.
    ShowFrame(0);
    QTest::mouseClick(&timeline, Qt::LeftButton, {}, timeline.SlotRect(3).center());
    ExpectShownAndUploaded(3);
    EXPECT_EQ(timeline.CurrentFrame(), 3);

    timeline.setFocus();
    QTest::keyClick(&timeline, Qt::Key_Right);
    ExpectShownAndUploaded(4);
    QTest::keyClick(&timeline, Qt::Key_End);
    ExpectShownAndUploaded(399);
    EXPECT_EQ(timeline.LastVisibleFrame(), 399);  // scrolled to follow

    // The slider and the navigation bar move the strip too.
    Pwm().FrameSlider()->setValue(120);
    EXPECT_EQ(timeline.CurrentFrame(), 120);
    // Together the two bounds say that frame 120 is in view, wherever in the strip it lies.
    EXPECT_GE(timeline.LastVisibleFrame(), 120);
    EXPECT_LE(timeline.FirstVisibleFrame(), 120);
}

TEST_F(FrameActionsTest, TimelineShowsEditsUndoAndTheLoopEnd) {
    Connect(1);
    CFrameTimeline& timeline = *Pwm().Timeline();
    ShowFrame(2);
    // The middle of LED (0, 0) in frame 2's picture.
    const QRect slot = timeline.SlotRect(2);
    const QPoint led(slot.left() + CFrameTimeline::kSlotPadding + 1,
                     CFrameTimeline::kSlotPadding + 1);
    // Grabs the widget anew on each call, so each reading shows the strip as painted at that
    // moment. The level is read from the blue channel.
    const auto blueAt = [&] { return QColor(timeline.grab().toImage().pixel(led)).blue(); };
    EXPECT_EQ(blueAt(), 0);
    Pwm().AllOnButton()->click();
    EXPECT_EQ(blueAt(), 255);
    Stack().undo();
    EXPECT_EQ(blueAt(), 0);
    Pwm().LoopEndSpin()->setValue(40);
    EXPECT_EQ(timeline.LoopEnd(), 40);
}

}  // namespace
}  // namespace qmx::test
