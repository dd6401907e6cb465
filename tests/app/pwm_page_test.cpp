/*
 * Exercises the PWM page and the pattern file menu, comparing three views of a frame: the values
 * in FrameStore, the cells of the grid, and the reports written to the fake board. Values put
 * straight into the store reach the grid when the frame is shown again, which is why tests rewind
 * or navigate after such an edit. Playback is mostly ticked by hand under a 10 s period unit, with
 * Settle before a tick when a board is connected. Loading runs as a background job, so its results
 * are read after JobsDone.
 */
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "pattern_file.h"
#include "search_bar.h"

namespace qmx::test {
namespace {

// A frame whose LED r x columns + c holds (r * 16 + c) & 0xFF, to see where rows and columns go.
void FillPattern(int chipType, int frame) {
    const ChipInfo& chip = Chip(chipType);
    auto values = FrameStore().Frame(chipType, frame);
    for (int r = 0; r < chip.rows; ++r) {
        for (int c = 0; c < chip.columns; ++c) {
            // The index uses the chip's own column count, while the value steps by 16 per row on
            // every chip. The + 1 keeps LED (0, 0) from being 0, so a vacated cell can be told
            // from a moved one; the largest value on a 12 x 16 chip is 11 * 16 + 15 + 1 = 192,
            // which fits a byte.
            values[static_cast<std::size_t>(r * chip.columns + c)] =
                static_cast<std::uint8_t>(r * 16 + c + 1);
        }
    }
}

TEST_F(AppTest, MovesShiftWithoutWrapAroundAndUpload) {
    Connect(5);  // 4021, 9 x 16
    FillPattern(4, 0);
    // Shows frame 0 again so that the grid takes the pattern; the upload this causes is then
    // settled and forgotten, leaving the moves alone in the count.
    Pwm().RewindFrames();
    Settle();
    ForgetWritten();
    Pwm().MoveUp();
    EXPECT_EQ(PwmValue(0, 3), 1 * 16 + 3 + 1);  // row 1 moved into row 0
    EXPECT_EQ(PwmValue(8, 3), 0);               // row 8 vacated
    // A move queued before the previous upload has started replaces it (the newest frame wins);
    // letting it go first keeps both on the wire.
    Settle();
    Pwm().MoveRight();
    EXPECT_EQ(PwmValue(0, 0), 0);                 // column 0 vacated
    EXPECT_EQ(PwmValue(0, 15), 1 * 16 + 14 + 1);  // column 15 dropped, 14 moved in
    EXPECT_EQ(FrameStore().Frame(4, 0)[15], 1 * 16 + 14 + 1);
    Settle();
    // The 144 LEDs of this chip take three reports, where the 192 of a 12 x 16 chip take four.
    EXPECT_EQ(WrittenTexts().size(), 6);  // two uploads of three segments
}

TEST_F(AppTest, MoveUpOfTheTopRowOnlyStoresZeros) {
    Connect(1);
    Pwm().OnAllOff();
    // LED 5 is in row 0, so moving up pushes it out; it must not come back in at the bottom row.
    FrameStore().Frame(0, 0)[5] = 200;
    Pwm().RewindFrames();
    Pwm().MoveUp();
    for (std::uint8_t v : FrameStore().Frame(0, 0))
        ASSERT_EQ(v, 0);
}

TEST_F(AppTest, NavigationStopsAtTheEndsAndLabelsFramesFromOne) {
    Connect(1);
    CSearchBar& bar = *Pwm().Bar();
    // Already at frame 0, so there is nowhere to go and nothing may be uploaded.
    Pwm().OnNavigation(CBrightnessForm::ITEM_PREVIOUS);
    Settle();
    EXPECT_TRUE(WrittenTexts().isEmpty());
    Pwm().OnNavigation(CBrightnessForm::ITEM_LAST);
    EXPECT_EQ(FrameStore().CurrentFrame(), 399);
    // The store counts 400 frames from 0 and the label from 1, so frame 399 reads 400.
    EXPECT_EQ(bar.GetItem(0).Text(), "Frame# 400");
    EXPECT_EQ(Pwm().FrameSlider()->value(), 399);
    Settle();
    ForgetWritten();
    Pwm().OnNavigation(CBrightnessForm::ITEM_NEXT);
    Settle();
    EXPECT_TRUE(WrittenTexts().isEmpty());
    Pwm().OnNavigation(CBrightnessForm::ITEM_PREVIOUS);
    EXPECT_EQ(bar.GetItem(0).Text(), "Frame# 399");
    Pwm().OnNavigation(CBrightnessForm::ITEM_FIRST);
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    Pwm().FrameSlider()->setValue(57);
    EXPECT_EQ(FrameStore().CurrentFrame(), 57);
    EXPECT_EQ(bar.GetItem(0).Text(), "Frame# 58");
}

TEST_F(AppTest, ResetDarkensOnlyTheGridAllOffClearsTheFrame) {
    Connect(1);
    FrameStore().Frame(0, 0)[0] = 77;
    Pwm().RewindFrames();
    Pwm().OnReset();
    EXPECT_EQ(PwmValue(0, 0), 0);
    // Going to the next frame and back reloads the grid from the store, which shows whether the
    // stored frame was changed: 77 survives the reset, but not OnAllOff below.
    Pwm().OnNavigation(CBrightnessForm::ITEM_NEXT);
    Pwm().OnNavigation(CBrightnessForm::ITEM_PREVIOUS);
    EXPECT_EQ(PwmValue(0, 0), 77);
    Pwm().OnAllOff();
    Pwm().OnNavigation(CBrightnessForm::ITEM_NEXT);
    Pwm().OnNavigation(CBrightnessForm::ITEM_PREVIOUS);
    EXPECT_EQ(PwmValue(0, 0), 0);
    Settle();
    EXPECT_TRUE(WrittenTexts().contains("08 00"));  // a lone code byte, zeros after it
}

TEST_F(AppTest, PasteIsDisabledUntilCopyAndPastesTheSourceAsItIsThen) {
    Connect(1);
    CSearchBar& bar = *Pwm().Bar();
    EXPECT_FALSE(bar.GetItem(CBrightnessForm::ITEM_PASTE).IsEnabled());
    Pwm().FrameSlider()->setValue(7);
    // Calls the handler directly, past the disabled item, so the handler itself has to ignore a
    // paste with no copy source (-1).
    Pwm().OnNavigation(CBrightnessForm::ITEM_PASTE);
    EXPECT_EQ(FrameStore().CopySource(), -1);

    Pwm().FrameSlider()->setValue(3);
    Pwm().OnNavigation(CBrightnessForm::ITEM_COPY);
    EXPECT_TRUE(bar.GetItem(CBrightnessForm::ITEM_PASTE).IsEnabled());
    FrameStore().Frame(0, 3)[9] = 99;  // edited after the copy: the paste takes the new content
    Pwm().FrameSlider()->setValue(7);
    Settle();
    ForgetWritten();
    Pwm().OnNavigation(CBrightnessForm::ITEM_PASTE);
    EXPECT_EQ(FrameStore().Frame(0, 7)[9], 99);
    EXPECT_EQ(PwmValue(0, 9), 99);
    EXPECT_EQ(bar.GetItem(0).Text(), "Frame# 8");
    Settle();
    EXPECT_EQ(WrittenTexts().size(), 4);
}

TEST_F(AppTest, LedSettingChoiceOnASelectionIsStoredAndUploaded) {
    Connect(1);
    // The handler takes the place of the running dialog: it sets the fields as a user would and
    // returns the dialog's result. The cast relies on a grid selection opening a CDlgSetting.
    prompts.SetModalHandler([](QDialog& dialog) {
        auto& setting = static_cast<CDlgSetting&>(dialog);
        setting.Steps8Button()->click();
        setting.ValueEdit()->setText("2");
        return int(QDialog::Accepted);
    });
    // Point (31, 31) lies in the cell at row 1, column 1; press and release on the same point
    // select that one cell.
    QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, QPoint(31, 31));
    QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, QPoint(31, 31));
    EXPECT_EQ(PwmValue(1, 1), 65);  // 8 steps, position 2
    // Row 1 x 16 columns + column 1 is LED 17 of the frame.
    EXPECT_EQ(FrameStore().Frame(0, 0)[16 + 1], 65);
    EXPECT_EQ(PwmGrid().SelectionLeft(), -1);
    Settle();
    ASSERT_EQ(WrittenTexts().size(), 4);
    EXPECT_TRUE(WrittenTexts()[0].startsWith("09 01"));
    EXPECT_TRUE(WrittenTexts()[3].startsWith("09 ff"));
}

TEST_F(AppTest, LedSettingOpensOwnedByTheMainWindowAndCentredOverIt) {
    form->show();
    // Each pass ends with the dialog dragged away, so the second shows that the place is worked
    // out anew from the window and not remembered.
    for (const QPoint place : {QPoint(0, 0), QPoint(60, 40)}) {
        form->move(place);
        QWidget* owner = nullptr;
        QRect shown;
        prompts.SetModalHandler([&](QDialog& dialog) {
            owner = dialog.parentWidget();
            // The dialog is shown for real, because its place and the size of its frame are read
            // from the shown window.
            dialog.show();
            shown = dialog.frameGeometry();
            dialog.move(dialog.pos() + QPoint(200, 100));  // the user drags it away
            return int(QDialog::Rejected);
        });
        QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, QPoint(31, 31));
        QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, QPoint(31, 31));
        EXPECT_EQ(owner, form.get());
        // Centred over the main window, then kept inside the screen (the main window is wider
        // than the test's screen).
        QRect expected(QPoint(), shown.size());
        expected.moveCenter(form->frameGeometry().center());
        const QRect screen = form->screen()->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1: on a screen spanning 0 to 799, a
        // dialog 300 wide may start at 500 at most. Taking the maximum with the screen's left edge
        // last keeps the left side visible even if the dialog is wider than the screen.
        expected.moveLeft(std::max(
            screen.left(), std::min(expected.left(), screen.right() - expected.width() + 1)));
        expected.moveTop(std::max(
            screen.top(), std::min(expected.top(), screen.bottom() - expected.height() + 1)));
        const QPoint offset = shown.topLeft() - expected.topLeft();
        // The two offsets are added together, and up to 2 pixels are allowed for rounding in the
        // centring.
        EXPECT_LE(offset.manhattanLength(), 2)
            << "placed off by " << offset.x() << ", " << offset.y() << " at " << place.x();
    }
}

TEST_F(AppTest, CancelInTheLedSettingChangesAndSendsNothing) {
    Connect(1);
    prompts.SetModalHandler([](QDialog&) { return int(QDialog::Rejected); });
    QTest::mousePress(&PwmGrid(), Qt::LeftButton, {}, QPoint(31, 31));
    // Released elsewhere, so this is a drag over several cells; they must keep the 255 set on
    // connecting, and the selection must still be dropped.
    QTest::mouseRelease(&PwmGrid(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(PwmValue(1, 1), 255);
    EXPECT_EQ(PwmGrid().SelectionLeft(), -1);
    Settle();
    EXPECT_TRUE(WrittenTexts().isEmpty());
}

TEST_F(AppTest, PlaybackFollowsTheLoopEndAndStopsOnRequest) {
    Connect(1);
    // Starts away from frame 0 to show that Play rewinds before the first tick.
    Pwm().FrameSlider()->setValue(37);
    Pwm().LoopEndSpin()->setValue(2);
    Pwm().SetPeriodUnit(std::chrono::seconds(10));  // the test ticks by hand
    Pwm().OnPlayStop();
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    EXPECT_FALSE(Pwm().Bar()->GetItem(CBrightnessForm::ITEM_NEXT).IsEnabled());
    std::vector<int> seen;
    // A tick waits until the link has written the previous frame; these come when it has.
    for (int i = 0; i < 4; ++i) {
        Settle();
        Pwm().OnTick();
        seen.push_back(FrameStore().CurrentFrame());
    }
    // The loop end is exclusive: with 2, frames 0 and 1 take turns.
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
    Settle();
    Pwm().OnTick();
    // StopPlayback leaves the current frame alone, whereas stopping through OnPlayStop goes back
    // to frame 0.
    Pwm().StopPlayback();
    EXPECT_FALSE(Pwm().IsPlaying());
    EXPECT_EQ(FrameStore().CurrentFrame(), 1);  // stays where it was
    EXPECT_TRUE(Pwm().Bar()->GetItem(CBrightnessForm::ITEM_NEXT).IsEnabled());
    EXPECT_EQ(Pwm().Bar()->GetItem(CBrightnessForm::ITEM_PLAY).Bitmap(), 323);
}

TEST_F(AppTest, PlaybackPeriodIsTheIntervalTimesTheUnitAndZeroCountsAs64) {
    Pwm().IntervalSpin()->setValue(0);
    // OnPlayStop toggles, so each pair of calls starts and stops a playback, and the period is
    // read while it runs. The fixture's unit is 2 ms: an interval of 0 gives 64 * 2 = 128 ms, and
    // 6 gives 12 ms.
    Pwm().OnPlayStop();
    EXPECT_EQ(Pwm().PlaybackPeriodMs(), 64 * 2);
    Pwm().OnPlayStop();
    Pwm().IntervalSpin()->setValue(6);
    Pwm().OnPlayStop();
    EXPECT_EQ(Pwm().PlaybackPeriodMs(), 6 * 2);
    Pwm().OnPlayStop();
}

TEST_F(AppTest, PlaybackReturnsToTheStartOnceTheLoopEndIsPassed) {
    // No board is connected here, so the ticks have no link to wait for and need no Settle.
    Pwm().LoopEndSpin()->setValue(5);
    Pwm().SetPeriodUnit(std::chrono::seconds(10));  // the test ticks by hand
    Pwm().OnPlayStop();
    Pwm().FrameSlider()->setValue(300);  // moved beyond the loop end by the user
    // From frame 300 with a loop end of 5, the tick has to go to 0 and not on to 301.
    Pwm().OnTick();
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    // A loop end of 0 leaves no frame to advance to, so playback stays on frame 0.
    Pwm().LoopEndSpin()->setValue(0);
    Pwm().OnTick();
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    Pwm().OnPlayStop();
}

TEST_F(AppTest, TimerDrivenPlaybackShowsFramesInOrder) {
    Connect(1);
    Pwm().LoopEndSpin()->setValue(3);
    Pwm().IntervalSpin()->setValue(5);
    Pwm().OnPlayStop();
    std::vector<int> seen;
    (void)QTest::qWaitFor(
        [&] {
            const int f = FrameStore().CurrentFrame();
            // The condition is polled more often than frames change, so a frame is noted when it
            // differs from the last one noted.
            if (seen.empty() || seen.back() != f)
                seen.push_back(f);
            return seen.size() >= 7;
        },
        3000);
    Pwm().OnPlayStop();
    // The result of the wait was discarded; a timeout shows up here as too few frames.
    ASSERT_GE(seen.size(), 7u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 3);
}

TEST_F(AppTest, IntervalEditClampsTypedNumbers) {
    QLineEdit* edit = Pwm().IntervalSpin()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // The selected text is replaced by the typing, and 99 is brought down to the maximum of 63.
    QTest::keyClicks(edit, "99");
    EXPECT_EQ(Pwm().IntervalSpin()->value(), 63);
    edit->selectAll();
    // An emptied field counts as 0.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Pwm().IntervalSpin()->value(), 0);
}

class PatternMenuTest : public AppTest {
protected:
    // The name is the same for all tests of a run. The constructor creates the directory and the
    // destructor removes it with its contents, so no file passes from one test to the next.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("qmx-app-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    PatternMenuTest() { std::filesystem::create_directories(dir); }
    ~PatternMenuTest() override { std::filesystem::remove_all(dir); }
    QString Path(const char* name) const { return QString::fromStdString((dir / name).string()); }
    void Write(const char* name, const std::string& content) {
        // Binary mode keeps the \r\n of the contents as written. The temporary stream closes at
        // the end of this statement, so the file is complete before it is loaded.
        std::ofstream(dir / name, std::ios::binary) << content;
    }
};

TEST_F(PatternMenuTest, SaveAndLoadRoundTripThroughTheDialogs) {
    FillPattern(0, 12);
    // A queued name answers the next file dialog, so it has to be queued before the action that
    // opens one.
    prompts.QueueFileName(Path("round.kovi"));
    form->OnSaveData();
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].request.initialName, "QMX40XX Config");
    EXPECT_TRUE(prompts.FileRequests()[0].save);
    // A copy, because the store is replaced below before the comparison.
    const std::vector<std::uint8_t> saved(FrameStore().Frame(0, 12).begin(),
                                          FrameStore().Frame(0, 12).end());
    // Clears the frames and moves to frame 30, so the load has to bring back the data and rewind
    // as well.
    FrameStore() = CFrameStore();
    FrameStore().SetCurrentFrame(30);
    prompts.QueueFileName(Path("round.kovi"));
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    // The frames were cleared since the save: only the question about them (answered Discard).
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].buttons, PromptButtons::SaveDiscardCancel);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), FrameStore().Frame(0, 12).begin()));
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);  // rewound
    const QStringList entries = LogEntries();
    EXPECT_LT(entries.lastIndexOf("Loading data..."), entries.lastIndexOf("Data loaded."));
    EXPECT_EQ(entries.last(), "Data loaded.");
}

TEST_F(PatternMenuTest, EachLoadFailureShowsItsMessageAndKeepsTheTable) {
    struct Case {
        const char* content;
        const char* message;
    };
    // The cases get further into the file one by one: no version line, a version that differs by
    // its capital V alone, a right version with no chip line, and a chip other than the selected
    // one.
    const Case cases[] = {
        {"", "Configuration file does not match, load data failure!"},
        {"/* Version# V1.00 */\r\n",
         "Configuration file version number does not match, load data failure!"},
        {"/* Version# v1.00 */\r\n",
         "Configuration file chip type does not match, load data failure!"},
        {"/* Version# v1.00 */\r\n/* Chip QMX 4048 */\r\n0x01,\r\n",
         "Configuration file chip type does not match, load data failure!"},
    };
    FrameStore().Frame(0, 0)[0] = 42;
    for (const Case& c : cases) {
        Write("bad.kovi", c.content);
        prompts.QueueFileName(Path("bad.kovi"));
        form->OnLoadData();
        ASSERT_TRUE(JobsDone());
        ASSERT_FALSE(prompts.Messages().empty());
        // Messages pile up over the loop, and a question about unsaved frames may come before the
        // failure, so the last one is compared.
        EXPECT_EQ(prompts.Messages().back().text, c.message);
        EXPECT_EQ(prompts.Messages().back().caption, "Load data");
        EXPECT_EQ(FrameStore().Frame(0, 0)[0], 42);
    }
    // This file was not written, so opening it fails; the message has to name it.
    prompts.QueueFileName(Path("missing.kovi"));
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    EXPECT_TRUE(prompts.Messages().back().text.contains("missing.kovi"));
    EXPECT_EQ(FrameStore().Frame(0, 0)[0], 42);
}

TEST_F(PatternMenuTest, TheFileIsReadOffThisThreadAndRefusedIfAnotherChipIsChosenMeanwhile) {
    FillPattern(0, 3);
    prompts.QueueFileName(Path("chip0.kovi"));
    form->OnSaveData();
    // Empties the store so that anything the refused load wrote would show as a non-zero value.
    FrameStore() = CFrameStore();
    prompts.QueueFileName(Path("chip0.kovi"));
    form->OnLoadData();
    // The reading has begun; nothing has reached the table, and "Data loaded." comes at its end.
    EXPECT_TRUE(form->Jobs().Busy());
    EXPECT_EQ(LogEntries().last(), "Loading data...");
    // The chip changes while the job is still under way, so the file fits the chip selected at the
    // start but not the one selected when the data arrives.
    form->ChipSelector()->setCurrentIndex(3);
    form->OnChipChanged();
    ASSERT_TRUE(JobsDone());
    // The question about the frames cleared since the save (answered Discard), then the refusal.
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].buttons, PromptButtons::SaveDiscardCancel);
    EXPECT_EQ(prompts.Messages()[1].text,
              "Configuration file chip type does not match, load data failure!");
    // Neither the table of the file's chip nor that of the newly chosen one may have been touched.
    EXPECT_TRUE(std::ranges::all_of(FrameStore().Table(0), [](auto v) { return v == 0; }));
    EXPECT_TRUE(std::ranges::all_of(FrameStore().Table(3), [](auto v) { return v == 0; }));
    EXPECT_EQ(LogEntries().last(), "Data loaded.");
}

TEST_F(PatternMenuTest, WaitCursorComesAfterTheFileDialogAndGoesAtTheEnd) {
    // Notes the cursor while the user picks the file.
    struct CursorAtDialog : ScriptedUserPrompts {
        QString GetOpenFileName(const FileDialogRequest& request) override {
            waitCursorOverDialog = QApplication::overrideCursor() != nullptr;
            return ScriptedUserPrompts::GetOpenFileName(request);
        }
        // Starts as true, and is set so again before each load, so a dialog that did not open
        // fails the check too.
        bool waitCursorOverDialog = true;
    } watch;
    // Declared after watch, so it is destroyed first and the prompts stop using watch before watch
    // goes away.
    const ScopedPrompts use(watch);
    FillPattern(0, 12);
    watch.QueueFileName(Path("cursor.kovi"));
    form->OnSaveData();
    // Three ways to end: a good file, a file that cannot be opened, and a cancelled dialog, for
    // which no name is queued.
    for (const char* name : {"cursor.kovi", "missing.kovi", ""}) {
        if (*name != '\0')
            watch.QueueFileName(Path(name));
        watch.waitCursorOverDialog = true;
        form->OnLoadData();
        EXPECT_FALSE(watch.waitCursorOverDialog) << name;
        if (*name != '\0') {
            EXPECT_NE(QApplication::overrideCursor(), nullptr) << name;  // while the file is read
        }
        ASSERT_TRUE(JobsDone());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << name;
    }
}

TEST_F(PatternMenuTest, CancelledDialogsReadAndWriteNothing) {
    // With no name queued, both dialogs answer as if the user had cancelled.
    form->OnSaveData();
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    EXPECT_TRUE(prompts.Messages().empty());
    // The closing log line comes even when no file was chosen, so it does not prove that data
    // arrived.
    EXPECT_EQ(LogEntries().last(), "Data loaded.");
}

}  // namespace
}  // namespace qmx::test
