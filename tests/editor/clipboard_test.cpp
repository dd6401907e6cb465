/*
 * Exercises copy, cut, paste, delete and duplicate for blocks of cells and runs of frames, through
 * keys, mouse and the clipboard itself. Pasted cells first float over the grid in the marquee and
 * reach the frame store only when committed, while pasted frames go straight into the table. Each
 * test compares three places, the stored frames, the grid and the texts written to the board, and
 * then the undo stack. The key tests need an active window, and whether the timeline or the grid
 * has the focus matters to what is copied.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <algorithm>

#include "cell_marquee.h"
#include "clipboard_actions.h"
#include "clipboard_format.h"
#include "draw_controller.h"
#include "draw_toolbar.h"
#include "editor_fixture.h"
#include "frame_actions.h"
#include "frame_timeline.h"
#include "pattern_file.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;

class ClipboardTest : public EditorTest {
protected:
    // The clipboard belongs to the whole application and would carry a block from one test into
    // the next. With a spacing of zero, uploads need no extra wait before they are compared.
    ClipboardTest() {
        QGuiApplication::clipboard()->clear();
        Pwm().Drawing()->SetUploadSpacing(0ms);
    }

    CClipboardActions& Clip() const { return Edit().Clipboard(); }
    CCellMarquee& Marquee() const { return Pwm().Drawing()->Marquee(); }
    CFrameTimeline& Timeline() const { return *Pwm().Timeline(); }

    // Takes the column first, like the cell pairs in the tests, while CellRect wants the row
    // first.
    QPoint Centre(int column, int row) const { return PwmGrid().CellRect(row, column).center(); }

    // A marquee drag from one cell to another.
    void SelectCells(int fromColumn, int fromRow, int toColumn, int toRow) {
        // The marquee stays the chosen tool afterwards, and the keys and drags that follow a
        // selection in the tests build on that.
        Pwm().Drawing()->SetTool(DrawTool::Marquee);
        QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, Centre(fromColumn, fromRow));
        QTest::mouseMove(&PwmGrid(), Centre(toColumn, toRow));
        QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, Centre(toColumn, toRow));
    }

    // The frame as it is, with the cells of `block` at (left, top).
    static Values WithBlock(Values frame, const LedBlock& block, int left, int top) {
        const ChipInfo& chip = Chip(CurrentChipType());
        // The frame was passed by value, so the caller's baseline is untouched and can be used for
        // several expectations.
        PasteCells(frame, chip.rows, chip.columns, block, left, top);
        return frame;
    }

    // The board was last sent the current frame.
    void ExpectBoardShowsCurrentFrame() {
        Settle();
        const QStringList written = WrittenTexts();
        const QStringList upload = ExpectedUpload();
        // Only the tail of the written texts is compared, since earlier uploads may come before
        // it. This check keeps the start index below from going negative.
        ASSERT_GE(written.size(), upload.size());
        EXPECT_EQ(written.mid(written.size() - upload.size()), upload);
        EXPECT_EQ(GridValues(), FrameValues(FrameStore().CurrentFrame()));
    }

    void FocusTimeline() {
        form->activateWindow();
        // Without an active window setFocus would not give the timeline the keyboard focus, and
        // the keys sent next would act on something else.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        Timeline().setFocus();
        ASSERT_TRUE(Timeline().hasFocus());
    }

    void ClickFrame(int frame, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&Timeline(), Qt::LeftButton, modifiers,
                          Timeline().SlotRect(frame).center());
    }

    static Values Table() {
        // The values are copied out, so a table taken before an operation still holds the old
        // frames afterwards.
        const auto table = FrameStore().Table(CurrentChipType());
        return {table.begin(), table.end()};
    }
    static Values Frames(const Values& table, int first, int count) {
        // Frames lie one after another in the table. With 192 LEDs each, frames 2 and 3 are the
        // values from 384 up to, but not including, 768.
        const auto per = static_cast<std::ptrdiff_t>(Chip(CurrentChipType()).ledCount());
        return {table.begin() + first * per, table.begin() + (first + count) * per};
    }
};

// Copy puts both forms on the clipboard; Paste floats the block at the same cells without
// touching the frame; arrows and a drag move it; Enter puts it in as one step that is uploaded.
TEST_F(ClipboardTest, CopiedCellsPasteAsAFloatingBlockThatMovesAndCommitsAsOneStep) {
    Connect(1);
    FillPattern(0, 0, 1);
    ShowFrame(0);
    const Values before = FrameValues(0);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    SelectCells(3, 2, 1, 1);  // dragged up and left: columns 1..3, rows 1..2
    // The rectangle is given as left, top, width and height, whichever way the drag went: columns
    // 1 to 3 and rows 1 to 2 make 3 x 2.
    ASSERT_EQ(Marquee().Selection(), (CellRect{1, 1, 3, 2}));
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const auto block = CClipboardActions::FromMimeData(data, BlockKind::Cells);
    ASSERT_TRUE(block);
    // The expected values are each cell's index plus one: row 1, column 1 is 1 * 16 + 1 = 17, so
    // 18, and row 2 starts with 34. The last two numbers are the column and row the block came
    // from. The text form below holds the same values in hexadecimal, 18 being 12.
    EXPECT_EQ(*block, (LedBlock{1, 2, 3, {18, 19, 20, 34, 35, 36}, 1, 1}));
    EXPECT_EQ(data->text(), "12 13 14\n22 23 24\n");

    const int steps = Stack().count();
    QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(Marquee().IsFloating());
    EXPECT_EQ(FrameValues(0), before);  // nothing stored while it floats
    // Two steps to the right take the block from (1, 1) to (3, 1), which is where the drag below
    // has to grab it.
    QTest::keyClick(&PwmGrid(), Qt::Key_Right);
    QTest::keyClick(&PwmGrid(), Qt::Key_Right);
    // Grabbed at its top-left cell (3, 1) and dropped one row lower.
    QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, Centre(3, 1));
    QTest::mouseMove(&PwmGrid(), Centre(3, 2));
    QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, Centre(3, 2));
    EXPECT_EQ(Marquee().FloatingAt(), (GridPoint{3, 2}));
    // The grid shows the block over the frame while the stored frame is still the old one, so the
    // two are compared with different values on purpose.
    EXPECT_EQ(GridValues(), WithBlock(before, *block, 3, 2));
    EXPECT_EQ(FrameValues(0), before);
    EXPECT_EQ(Stack().count(), steps);
    // The floating block has its own outline, and the moving cursor over it only.
    EXPECT_EQ(PwmGrid().MarqueeStyleShown(), MarqueeStyle::Floating);
    // At (3, 2) the block covers columns 3 to 5 and rows 2 to 3, so (4, 3) lies on it and (9, 9)
    // does not.
    QTest::mouseMove(&PwmGrid(), Centre(4, 3));
    EXPECT_EQ(PwmGrid().cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(&PwmGrid(), Centre(9, 9));
    EXPECT_EQ(PwmGrid().cursor().shape(), Qt::CrossCursor);

    QTest::keyClick(&PwmGrid(), Qt::Key_Return);
    EXPECT_FALSE(Marquee().IsFloating());
    EXPECT_EQ(PwmGrid().MarqueeStyleShown(), MarqueeStyle::Selection);
    EXPECT_EQ(FrameValues(0), WithBlock(before, *block, 3, 2));
    // The two arrow keys and the drag left no steps of their own, so a single undo takes the whole
    // paste back.
    EXPECT_EQ(Stack().count(), steps + 1);
    EXPECT_EQ(Stack().undoText(), "Paste");
    ExpectBoardShowsCurrentFrame();

    Stack().undo();
    EXPECT_EQ(FrameValues(0), before);
    ExpectBoardShowsCurrentFrame();
}

// Escape drops a floating block; a click outside it commits it; choosing another tool too.
TEST_F(ClipboardTest, AFloatingBlockIsDroppedByEscapeAndCommittedByAClickOutsideOrAnotherTool) {
    Connect(1);
    FillPattern(0, 0, 1);
    ShowFrame(0);
    const Values before = FrameValues(0);
    // One frame, one row and two columns, with (5, 4) as the place the block remembers. Paste lets
    // it float there, and a commit without a move writes it there.
    const LedBlock block{1, 1, 2, {200, 201}, 5, 4};
    const struct {
        const char* how;
        std::function<void()> end;
        bool committed;
    } cases[] = {
        {"Escape", [&] { QTest::keyClick(&PwmGrid(), Qt::Key_Escape); }, false},
        {"click outside", [&] { QTest::mouseClick(&PwmGrid(), Qt::LeftButton, {}, Centre(0, 0)); },
         true},
        {"another tool", [&] { Pwm().Drawing()->SetTool(DrawTool::Pencil); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The index is used because an undone step stays on the stack for redo: count would still
        // include the paste of the case before, while index goes back.
        const int steps = Stack().index();
        Pwm().Drawing()->SetTool(DrawTool::Marquee);
        QGuiApplication::clipboard()->setMimeData(
            CClipboardActions::ToMimeData(BlockKind::Cells, block));
        Clip().Paste();
        ASSERT_TRUE(Marquee().IsFloating());
        ForgetWritten();
        c.end();
        EXPECT_FALSE(Marquee().IsFloating());
        EXPECT_EQ(FrameValues(0), c.committed ? WithBlock(before, block, 5, 4) : before);
        EXPECT_EQ(Stack().index(), steps + (c.committed ? 1 : 0));
        if (c.committed) {
            ExpectBoardShowsCurrentFrame();
            Stack().undo();
        }
        // Both ways out end here, after the undo of a committed block and after Escape, and
        // neither may leave the block drawn on the grid.
        EXPECT_EQ(GridValues(), before);
    }
}

// Cut and Delete darken the selected cells as one step (Cut after copying them); undo brings
// them back.
TEST_F(ClipboardTest, CutAndDeleteDarkenTheSelectionAsOneStep) {
    Connect(1);
    // The name is also the undo text that is expected, so the Delete key has to give a step called
    // Clear.
    const struct {
        const char* name;
        QKeyCombination key;
        bool copies;
    } cases[] = {
        {"Cut", Qt::CTRL | Qt::Key_X, true},
        {"Clear", QKeyCombination(Qt::Key_Delete), false},
    };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FillPattern(0, 0, 1);
        ShowFrame(0);
        // Emptied for each case, or the block left by Cut would make it look as if Delete had
        // copied something.
        QGuiApplication::clipboard()->clear();
        const Values before = FrameValues(0);
        SelectCells(0, 0, 1, 0);
        QTest::keyClick(form.get(), c.key.key(), c.key.keyboardModifiers());
        Values expected = before;
        expected[0] = expected[1] = 0;
        EXPECT_EQ(FrameValues(0), expected);
        EXPECT_EQ(Stack().undoText(), c.name);
        ExpectBoardShowsCurrentFrame();
        const auto copied = CClipboardActions::FromMimeData(
            QGuiApplication::clipboard()->mimeData(), BlockKind::Cells);
        EXPECT_EQ(copied.has_value(), c.copies);
        Stack().undo();
        EXPECT_EQ(FrameValues(0), before);
    }
}

// Text copied from a spreadsheet (decimal, tab separated) pastes as cells at the top left.
TEST_F(ClipboardTest, SpreadsheetTextPastesAsCells) {
    Connect(1);
    ShowFrame(0);
    // Only plain text is on the clipboard here. Its numbers are read as decimal, so 10 stays 10
    // and does not become 16, unlike the hexadecimal text that Copy writes. Tabs part the columns,
    // and the last line end adds no row.
    QGuiApplication::clipboard()->setText(QStringLiteral("255\t10\r\n0\t128\r\n"));
    Clip().Paste();
    ASSERT_TRUE(Marquee().IsFloating());
    Marquee().Commit();
    const Values frame = FrameValues(0);
    const int columns = Chip(CurrentChipType()).columns;
    // The second row of the block starts one grid row further on, at index columns, so the four
    // cells read are the 2 x 2 corner.
    EXPECT_EQ((Values{frame[0], frame[1], frame[columns], frame[columns + 1]}),
              (Values{255, 10, 0, 128}));
    ExpectBoardShowsCurrentFrame();
}

// Shift+click and Ctrl+click select a run in the timeline; Copy, Paste before the current frame,
// Cut, Delete and Duplicate act on it as one step each.
TEST_F(ClipboardTest, FrameRangesCopyCutPasteDeleteAndDuplicateAsOneStepEach) {
    Connect(1);
    for (int f = 0; f < FRAME_COUNT; ++f)
        FillPattern(0, f, f);
    ShowFrame(0);
    FocusTimeline();
    ClickFrame(2);
    ClickFrame(4, Qt::ShiftModifier);
    // A range is its first frame and a count: frames 2 to 4 are {2, 3}. Ctrl+click on 6 stretches
    // the run to 2 to 6 and does not add a single frame.
    EXPECT_EQ(Timeline().SelectedRange(), (FrameRange{2, 3}));
    ClickFrame(6, Qt::ControlModifier);
    EXPECT_EQ(Timeline().SelectedRange(), (FrameRange{2, 5}));
    ClickFrame(3, Qt::ShiftModifier);  // from the frame last clicked without a key
    ASSERT_EQ(Timeline().SelectedRange(), (FrameRange{2, 2}));

    const Values original = Table();
    const Values run = Frames(original, 2, 2);
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    const auto copied = CClipboardActions::FromMimeData(QGuiApplication::clipboard()->mimeData(),
                                                        BlockKind::Frames);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->frames, 2);
    EXPECT_EQ(copied->values, run);

    // Builds the table expected after `count` frames at `first` give way to `inserted`. The result
    // is cut or filled with zeros to the old size: pasting two frames at 10 pushes the last two
    // out, and deleting two at 2 leaves two dark ones at the end. The 192 is the LED count of a
    // frame of this chip.
    const auto afterOp = [&](const Values& table, int first, int count, const Values& inserted) {
        Values expected(table.begin(), table.begin() + first * 192);
        expected.insert(expected.end(), inserted.begin(), inserted.end());
        expected.insert(expected.end(), table.begin() + (first + count) * 192, table.end());
        expected.resize(table.size(), 0);
        return expected;
    };
    const struct {
        const char* step;
        std::function<void()> run;
        Values expected;
        int current;
        FrameRange selected;
    } cases[] = {
        {"Paste frames",
         [&] {
             // The plain click gives up the run 2 to 3 and makes 10 the current frame, so the
             // paste goes in before frame 10.
             ClickFrame(10);
             QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
         },
         afterOp(original, 10, 0, run),
         10,
         {10, 2}},
        {"Cut frames",
         [&] { QTest::keyClick(form.get(), Qt::Key_X, Qt::ControlModifier); },
         afterOp(original, 2, 2, {}),
         2,
         {2, 1}},
        {"Delete frames",
         [&] { QTest::keyClick(form.get(), Qt::Key_Delete); },
         afterOp(original, 2, 2, {}),
         2,
         {2, 1}},
        {"Duplicate frames",
         [&] { Edit().FrameActions().Action(FrameSequenceOp::Duplicate)->trigger(); },
         afterOp(original, 4, 0, run),
         4,
         {4, 2}},
    };
    // The paste case comes first because it uses the run copied above. The cases after it may
    // change the clipboard, as none of them reads it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ClickFrame(2);
        ClickFrame(3, Qt::ShiftModifier);
        ForgetWritten();
        const int steps = Stack().index();
        c.run();
        EXPECT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().undoText(), c.step);
        EXPECT_TRUE(Table() == c.expected);
        EXPECT_EQ(FrameStore().CurrentFrame(), c.current);
        EXPECT_EQ(Timeline().SelectedRange(), c.selected);
        ExpectBoardShowsCurrentFrame();
        Stack().undo();
        // Undo has to bring back the frames that were pushed off the end as well, and the next
        // case starts from this same table.
        EXPECT_TRUE(Table() == original);
    }
}

// Frames and cells copied before a Load Data paste their own values into the loaded file.
TEST_F(ClipboardTest, FramesAndCellsCopiedBeforeALoadDataPasteIntoTheLoadedFile) {
    Connect(1);
    FillPattern(0, 1, 50);
    ShowFrame(1);
    const Values copiedFrame = FrameValues(1);
    FocusTimeline();
    ClickFrame(1);
    Clip().Copy();

    QTemporaryDir dir;
    const QString path = dir.filePath("other.kovi");
    CFrameStore file;
    // The three frames of the file hold 7, 8 and 9 throughout, so a frame that has moved can be
    // recognised by its value.
    for (int f = 0; f < 3; ++f) {
        auto values = file.Frame(0, f);
        std::fill(values.begin(), values.end(), static_cast<std::uint8_t>(f + 7));
    }
    ASSERT_TRUE(SavePatternFile(path.toStdString(), file, 0).ok());
    // The file name is queued first because OnLoadData asks for it, and JobsDone then waits for
    // the load before the store is compared.
    prompts.QueueFileName(path);
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    ASSERT_TRUE(std::ranges::equal(FrameStore().Table(0), file.Table(0)));

    FocusTimeline();
    ClickFrame(2);
    Clip().Paste();
    EXPECT_EQ(FrameValues(2), copiedFrame);
    EXPECT_EQ(FrameValues(3), Values(192, 9));  // the loaded frame 2, one later

    // Cells: the top-left 2 x 2 of the copied frame, into the loaded frame 0.
    auto* cells = new QMimeData;
    // The block is encoded straight from the values kept from before the load, since the frame it
    // came from has been replaced in the store.
    cells->setData(QString::fromLatin1(kCellsMimeType.data()), [&] {
        const auto bytes =
            EncodeBlock(BlockKind::Cells, CopyCells(copiedFrame, 12, 16, {0, 0, 2, 2}));
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }());
    // The clipboard takes ownership of the mime object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(cells);
    ClickFrame(0);
    // Clicking a frame works on the timeline. The focus is moved to the grid before the cells are
    // pasted.
    PwmGrid().setFocus();
    Clip().Paste();
    Marquee().Commit();
    EXPECT_EQ(FrameValues(0),
              WithBlock(Values(192, 7), CopyCells(copiedFrame, 12, 16, {0, 0, 2, 2}), 0, 0));
    ExpectBoardShowsCurrentFrame();
}

}  // namespace
}  // namespace qmx::test
