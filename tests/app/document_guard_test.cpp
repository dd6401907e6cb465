// Unsaved frames: the title's file name and modified mark, the Save, Discard or Cancel question
// before Exit, closing and Load Data, Save and Save As, the recent files, crash recovery, and
// the smaller window points (bar after a load, About's version, help, tooltips).
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>

#include "app_fixture.h"
#include "document_state.h"
#include "edit_menu.h"
#include "file_menu.h"
#include "frame_undo.h"
#include "help_window.h"
#include "pattern_file.h"
#include "qmx_version.h"
#include "recovery_dialog.h"
#include "recovery_file.h"
#include "search_bar.h"

namespace qmx::test {
namespace {

// Drives the main window through scripted prompts to check that unsaved frames are not lost
// without the user's word, and that files, titles and the recovery folder follow each change.
// FrameStore() is shared and outlives the window, while the helpers read and write files through
// stores of their own, so what is on disk is checked apart from what is shown. Answers and file
// names are queued before the action that asks for them. Loads and restores run as jobs, so a test
// waits for JobsDone() before it looks at the frames. Recovery writes come after a delay, so a
// test calls Flush() before it looks at the recovery folder.
class DocumentTest : public AppTest {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // A pattern file of chip type 0 whose frame 0 is all `value`.
    QString WriteFile(const QString& name, std::uint8_t value) {
        // A store of its own keeps the window's table and its modified mark out of this; a test
        // can write the file to load while its window holds other frames.
        CFrameStore store;
        std::fill(store.Frame(0, 0).begin(), store.Frame(0, 0).end(), value);
        const QString path = Path(name);
        EXPECT_TRUE(SavePatternFile(path.toStdString(), store, 0).ok());
        return path;
    }

    static int FileValue(const QString& path) {
        CFrameStore store;
        // -1 lies outside the 0 to 255 of a frame value, so a missing or unreadable file can't be
        // taken for a dark frame. One value stands for the whole frame, as the files read here are
        // filled evenly.
        if (!LoadPatternFile(path.toStdString(), store, 0).ok())
            return -1;
        return store.Frame(0, 0)[0];
    }

    // A new window over the same link, with every table dark again.
    void FreshWindow() {
        // The old window goes before the store is replaced, and the new one is built on the
        // cleared store. Without the reset the frames of the previous case would show up in the
        // next.
        form.reset();
        FrameStore() = CFrameStore();
        form = std::make_unique<CMainForm>(link.get());
    }

    // Looked up through form at each call, so it still holds after FreshWindow() has put another
    // window there.
    CFileMenu& File() const { return *form->FileMenu(); }
    QUndoStack& History() const { return form->EditMenu()->History().Stack(); }

    QTemporaryDir dir;
};

// Each row is one way out with one answer. An edited window must ask and go on only after Discard
// or a save that worked; an unedited one must go on without asking. A save dialog that is
// cancelled or given an unusable path counts as a stop, just like Cancel.
TEST_F(DocumentTest, EveryWayOutAsksAboutChangedFramesAndOnlyGoesOnWhenTheyAreSafe) {
    enum class Way { Exit, CloseWindow, LoadData };
    // The save dialog of Save: not shown, a file chosen, cancelled, or a path that cannot be saved.
    enum class SaveDialog { NotShown, Chosen, Cancelled, Refused };
    struct Case {
        Way way;
        bool edited;
        PromptAnswer answer;
        SaveDialog save;
        bool goesOn;
    };
    // For example, Exit with edits, Yes and Refused: the question is answered with Save, the save
    // to a folder fails, so the window must stay open with its frames still marked.
    const Case cases[] = {
        {Way::Exit, true, PromptAnswer::Yes, SaveDialog::Chosen, true},
        {Way::Exit, true, PromptAnswer::No, SaveDialog::NotShown, true},
        {Way::Exit, true, PromptAnswer::Cancel, SaveDialog::NotShown, false},
        {Way::Exit, true, PromptAnswer::Yes, SaveDialog::Cancelled, false},
        {Way::Exit, true, PromptAnswer::Yes, SaveDialog::Refused, false},
        {Way::Exit, false, PromptAnswer::Cancel, SaveDialog::NotShown, true},
        {Way::CloseWindow, true, PromptAnswer::Yes, SaveDialog::Chosen, true},
        {Way::CloseWindow, true, PromptAnswer::No, SaveDialog::NotShown, true},
        {Way::CloseWindow, true, PromptAnswer::Cancel, SaveDialog::NotShown, false},
        {Way::LoadData, true, PromptAnswer::Yes, SaveDialog::Chosen, true},
        {Way::LoadData, true, PromptAnswer::No, SaveDialog::NotShown, true},
        {Way::LoadData, true, PromptAnswer::Cancel, SaveDialog::NotShown, false},
        {Way::LoadData, true, PromptAnswer::Yes, SaveDialog::Refused, false},
        {Way::LoadData, false, PromptAnswer::Cancel, SaveDialog::NotShown, true},
    };
    const QString other = WriteFile("other.kovi", 5);
    int n = 0;
    for (const Case& c : cases) {
        // n is raised here, before the file name is made: the first case is traced as 0 and saves
        // to saved1.kovi. Each case so has its own file, and no earlier save can satisfy the check
        // at the end.
        SCOPED_TRACE(n++);
        FreshWindow();
        // Prompts made anew for each case: an answer or name that a case leaves unused is gone
        // before the next, and Messages()[0] is this case's own question.
        ScriptedUserPrompts answers;
        const ScopedPrompts scope(answers);
        form->show();
        if (c.edited)
            Pwm().OnAllOn();
        ASSERT_EQ(form->isWindowModified(), c.edited);
        const QString saved = Path(QStringLiteral("saved%1.kovi").arg(n));
        // Queued for the unedited rows too, with Cancel: should the window ask there by mistake,
        // it would be held back and the row would fail.
        answers.QueueMessageAnswer(c.answer);
        if (c.save == SaveDialog::Chosen)
            answers.QueueFileName(saved);
        else if (c.save == SaveDialog::Cancelled)
            answers.QueueFileName(QString());
        else if (c.save == SaveDialog::Refused)
            answers.QueueFileName(dir.path());  // a folder
        // Queued after the name for the save, because Load Data with edits first saves and only
        // then asks which file to open. In the other order the frames would be saved over
        // other.kovi.
        if (c.way == Way::LoadData)
            answers.QueueFileName(other);

        switch (c.way) {
            case Way::Exit:
                File().ExitAction()->trigger();
                break;
            case Way::CloseWindow:
                form->close();
                break;
            case Way::LoadData:
                form->OnLoadData();
                ASSERT_TRUE(JobsDone());
                break;
        }

        // Stops an edited case that was never asked, before Messages()[0] is read from an empty
        // list.
        ASSERT_FALSE(answers.Messages().empty() && c.edited);
        if (c.edited) {
            EXPECT_EQ(answers.Messages()[0].buttons, PromptButtons::SaveDiscardCancel);
        } else {
            EXPECT_TRUE(answers.Messages().empty());
        }
        if (c.way == Way::LoadData) {
            // 5 is the loaded other.kovi, 255 the frames lit by OnAllOn() and kept because the
            // load was stopped.
            EXPECT_EQ(FrameStore().Frame(0, 0)[0], c.goesOn ? 5 : (c.edited ? 255 : 0));
        } else {
            EXPECT_EQ(form->isVisible(), !c.goesOn);
        }
        // 255 shows that the edited frames were written, not the 5 loaded after them. In the rows
        // without a chosen file nothing may exist at this path, hence -1.
        EXPECT_EQ(FileValue(saved), c.save == SaveDialog::Chosen ? 255 : -1);
        // Frames the user kept stay marked as changed.
        EXPECT_TRUE(c.goesOn || form->isWindowModified());
    }
}

TEST_F(DocumentTest, TitleNamesTheFileAndMarksFramesChangedSinceTheLastSave) {
    // Qt puts the modified mark in place of [*] when it draws the title, while windowTitle() keeps
    // the placeholder. The text is therefore equal with and without changes, and the mark is
    // checked through isWindowModified(). An empty second part leaves out its separator as well.
    EXPECT_EQ(ComposeWindowTitle("Untitled", ""), "Untitled[*] - Kovi QMX40XX");
    EXPECT_EQ(ComposeWindowTitle("show.kovi", "left"), "show.kovi[*] - left - Kovi QMX40XX");

    EXPECT_EQ(form->windowTitle(), "Untitled[*] - Kovi QMX40XX");
    EXPECT_FALSE(form->isWindowModified());
    Pwm().OnAllOn();
    EXPECT_TRUE(form->isWindowModified());
    // Undone back to the frames last saved: nothing to lose.
    History().undo();
    EXPECT_FALSE(form->isWindowModified());
    History().redo();
    EXPECT_TRUE(form->isWindowModified());

    const QString path = Path("show.kovi");
    ASSERT_TRUE(File().SaveTo(path));
    EXPECT_EQ(form->windowTitle(), "show.kovi[*] - Kovi QMX40XX");
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(LogEntries().last(), "Saved 400 frames to " + path);
    // The save moved the point that counts as unchanged to the lit frames, so going back to the
    // dark ones now differs from the file, although the same step cleared the mark before the
    // save.
    History().undo();
    EXPECT_TRUE(form->isWindowModified());

    // Each chip type has a file of its own; the mark stays while any table is unsaved.
    form->ChipSelector()->setCurrentIndex(3);
    form->OnChipChanged();
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - Kovi QMX40XX");
    // The table shown now was never touched; the mark comes from chip type 0, whose last step was
    // undone after its save.
    EXPECT_TRUE(form->isWindowModified());
    form->ChipSelector()->setCurrentIndex(0);
    form->OnChipChanged();
    EXPECT_EQ(form->windowTitle(), "show.kovi[*] - Kovi QMX40XX");
    EXPECT_TRUE(form->isWindowModified());
}

// The board lights every LED of a fresh frame at connect; that is not work to ask about.
TEST_F(DocumentTest, ABoardsConnectIsNoEditToAskAbout) {
    Connect(1);
    // Makes sure that the connect did light the frame; otherwise the unmodified check below would
    // prove nothing.
    ASSERT_EQ(PwmValue(0, 0), 255);
    EXPECT_FALSE(form->isWindowModified());
    Pwm().OnAllOff();
    EXPECT_TRUE(form->isWindowModified());
}

TEST_F(DocumentTest, SaveWritesTheCurrentFileAndTheRecentListOpensFilesAgain) {
    EXPECT_EQ(File().OpenAction()->text(), "&Load Data");
    EXPECT_EQ(File().OpenAction()->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(File().SaveAction()->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(File().SaveAsAction()->shortcut(), QKeySequence("Ctrl+Shift+S"));
    const QString settingsFile = Path("settings.ini");
    // An ini file in the test's folder, so that a second CDocumentState can read the same list at
    // the end.
    File().Document().SetRecentStore(
        std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));

    // Untitled: Save asks for a file; then it writes there without asking.
    Pwm().OnAllOn();
    const QString a = Path("a.kovi");
    prompts.QueueFileName(a);
    File().SaveAction()->trigger();
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(FileValue(a), 255);
    // Changes the frames from 255 to 0, so the value in the file tells whether the second Save
    // really wrote.
    Pwm().OnAllOff();
    File().SaveAction()->trigger();
    // Still the one request from the first Save: the second used the file already named.
    EXPECT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(FileValue(a), 0);

    const QString b = WriteFile("b.kovi", 9);
    prompts.QueueFileName(b);
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    EXPECT_EQ(LogEntries().filter("Loaded 400 frames from " + b).size(), 1);
    // Newest first: a came in by being saved, b by being loaded. The menu below has the same
    // order, so its entry 1 is a.
    EXPECT_EQ(File().Document().RecentFiles(), QStringList({b, a}));
    const QList<QAction*> recent = File().RecentMenu()->actions();
    ASSERT_EQ(recent.size(), 2);
    recent[1]->trigger();  // a
    ASSERT_TRUE(JobsDone());
    // The 0 of a's second save, not the 9 of b that was shown until now.
    EXPECT_EQ(FrameStore().Frame(0, 0)[0], 0);
    EXPECT_EQ(form->windowTitle(), "a.kovi[*] - Kovi QMX40XX");

    // The list outlives the window.
    CDocumentState later;
    later.SetRecentStore(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
    // Opening a again moved it to the front without a second entry: b, a became a, b.
    EXPECT_EQ(later.RecentFiles(), QStringList({a, b}));
}

// The lines of the recovery question's list.
QStringList ListedItems(QDialog& dialog) {
    QStringList items;
    // The cast to a reference throws if some other dialog is up, so a wrong question can't pass as
    // an empty list.
    const QListWidget* list = dynamic_cast<CRecoveryDialog&>(dialog).List();
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

// Returns a copy, which stays as it is when the store changes later.
std::vector<std::uint8_t> FrameValues(int chipType, int frame) {
    const auto values = FrameStore().Frame(chipType, frame);
    return {values.begin(), values.end()};
}

// A real second process is needed here, since a recovery file counts as left over only once the
// copy that wrote it has ended. RECOVERY_CHILD is the path of that program, and READY on its
// output is the sign to go on.
TEST_F(DocumentTest, FramesOfAKilledCopyAreOfferedAtTheNextStartAndRestoredUntitled) {
    const QString folder = Path("state");
    QProcess child;
    child.start(QStringLiteral(RECOVERY_CHILD), {folder});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Added up over the calls, because each read empties the pipe and the word may arrive
            // in pieces.
            said += child.readAllStandardOutput();
            return said.contains("READY");
        },
        20000))
        << child.readAllStandardError().toStdString();

    // A copy that still runs keeps its frames to itself.
    File().EnableRecovery(folder, 10ms);
    File().OfferRecovery();
    EXPECT_EQ(prompts.ModalRuns(), 0);

    child.kill();  // SIGKILL: nothing of the copy's own clean-up runs
    // kill() returns before the process has ended; an offer made too early could still find the
    // copy running and skip its file.
    ASSERT_TRUE(child.waitForFinished());
    QStringList offered;
    prompts.SetModalHandler([&](QDialog& dialog) {
        offered = ListedItems(dialog);
        return QDialog::Accepted;  // Restore, the newest chosen
    });
    File().OfferRecovery();
    ASSERT_EQ(prompts.ModalRuns(), 1);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].endsWith(" - QMX 4034 - 1 frame changed")) << offered[0].toStdString();
    ASSERT_TRUE(JobsDone());
    // Writes the restored frames to this copy's own recovery file now, so that the folder listing
    // below doesn't depend on the delay.
    File().Recovery()->Flush();
    EXPECT_TRUE(prompts.Messages().empty());
    // The expected vector takes its length from the frame itself, so only the values are compared.
    // Frame 5 next to it must stay dark: the restore changed just the one frame.
    EXPECT_EQ(FrameValues(0, 6), std::vector<std::uint8_t>(FrameValues(0, 6).size(), 77));
    EXPECT_EQ(FrameValues(0, 5), std::vector<std::uint8_t>(FrameValues(0, 5).size(), 0));
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - Kovi QMX40XX");
    EXPECT_TRUE(form->isWindowModified());
    // Only this copy's own file is left, and it holds the restored frames.
    const QStringList files = QDir(folder).entryList({"*.kovi"}, QDir::Files);
    ASSERT_EQ(files, QStringList({QFileInfo(File().Recovery()->Path()).fileName()}));
    CFrameStore kept;
    // A recovery file can also be read as a plain pattern file, which lets the test check its
    // frames directly.
    ASSERT_TRUE(LoadPatternFile(File().Recovery()->Path().toStdString(), kept, 0).ok());
    EXPECT_EQ(kept.Frame(0, 6)[0], 77);
}

// Follows one recovery file through its life: it exists while there are unsaved frames and goes
// when they are saved, undone to the saved state or discarded at close.
TEST_F(DocumentTest, RecoveryFileFollowsChangesAndGoesWithSaveDiscardAndADeclinedOffer) {
    const QString folder = Path("state");
    // Made by hand because the left-over file has to be in it before recovery is turned on; only
    // the owner may enter it.
    QDir().mkpath(folder);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Left by a copy that is gone (no lock): declined, it is removed and nothing changes.
    CFrameStore left;
    left.Frame(0, 0)[0] = 42;
    ASSERT_TRUE(SavePatternFile((folder + "/recovery-1-1.kovi").toStdString(), left, 0).ok());
    File().EnableRecovery(folder, 10ms);
    prompts.SetModalHandler([](QDialog& dialog) {
        // The choice made in the dialog decides, not the result: Accepted is returned here too,
        // yet nothing may be restored.
        dynamic_cast<CRecoveryDialog&>(dialog).ChooseDiscard();
        return QDialog::Accepted;
    });
    File().OfferRecovery();
    ASSERT_EQ(prompts.ModalRuns(), 1);
    EXPECT_EQ(FrameStore().Frame(0, 0)[0], 0);
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_FALSE(QFile::exists(folder + "/recovery-1-1.kovi"));

    const QString own = File().Recovery()->Path();
    // Flushes first, so that a write or removal still waiting is done before the file is looked
    // for. It is polled where a change of frames has to reach the recovery file by itself.
    const auto written = [&] {
        File().Recovery()->Flush();
        return QFile::exists(own);
    };
    Pwm().OnAllOn();
    ASSERT_TRUE(QTest::qWaitFor(written, 3000));
    ASSERT_TRUE(File().SaveTo(Path("kept.kovi")));
    // No wait here: after a save, one flush must be enough to see the file gone.
    EXPECT_FALSE(written());
    Pwm().OnAllOff();
    ASSERT_TRUE(QTest::qWaitFor(written, 3000));
    // Undone back to the saved frames: nothing left to recover.
    History().undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !written(); }, 3000));
    // Brings the unsaved frames back, so that closing has something to ask about and there is a
    // recovery file to remove.
    History().redo();
    ASSERT_TRUE(QTest::qWaitFor(written, 3000));
    prompts.QueueMessageAnswer(PromptAnswer::No);  // Discard
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(written());
}

// --- Smaller points ---------------------------------------------------------------------------

TEST_F(DocumentTest, LoadDataBringsTheSliderAndFrameNumberBackToTheFirstFrame) {
    // Frames count from 0 in the code and from 1 on the label: frame 29 reads "Frame# 30", and
    // frame 0 after the load reads "Frame# 1".
    Pwm().GoToFrame(29);
    ASSERT_EQ(Pwm().Bar()->GetItem(CBrightnessForm::ITEM_LABEL).Text(), "Frame# 30");
    prompts.QueueFileName(WriteFile("one.kovi", 3));
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    EXPECT_EQ(Pwm().FrameSlider()->value(), 0);
    EXPECT_EQ(Pwm().Bar()->GetItem(CBrightnessForm::ITEM_LABEL).Text(), "Frame# 1");
    EXPECT_EQ(PwmValue(0, 0), 3);
}

TEST_F(DocumentTest, AboutShowsTheVersionTheCommandLineGives) {
    QStringList texts;
    prompts.SetModalHandler([&](QDialog& dialog) {
        // The labels are read while the dialog is up, as it may be gone once OnAbout() returns.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        return int(QDialog::Accepted);
    });
    form->OnAbout();
    EXPECT_TRUE(texts.contains(QStringLiteral("QMX40XX Version %1").arg(kVersion)))
        << texts.join('|').toStdString();
}

TEST_F(DocumentTest, F1OpensTheHelpWindow) {
    form->show();
    QTest::keyClick(form.get(), Qt::Key_F1);
    // The help window is found by its object name among the main window's children; a null result
    // means F1 opened nothing.
    const auto* help = form->findChild<QDialog*>(kHelpWindowName);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
}

TEST_F(DocumentTest, PlaybackAndBoardControlsExplainThemselves) {
    // Finds a button by its exact text, & included, and gives null if none has it. Both returns
    // are cast to QWidget* because a lambda without a stated return type needs the same type from
    // each.
    const auto button = [&](const char* text) {
        for (QPushButton* b : Pwm().findChildren<QPushButton*>()) {
            if (b->text() == text)
                return static_cast<QWidget*>(b);
        }
        return static_cast<QWidget*>(nullptr);
    };
    const std::pair<const char*, QWidget*> controls[] = {
        {"Display Interval", Pwm().IntervalSpin()},
        {"Loop at frame", Pwm().LoopEndSpin()},
        {"Playback order", Pwm().PlaybackOrderBox()},
        {"ALL ON", button("ALL &ON")},
        {"Reset", button("&Reset")},
        {"GCC", form->GccSlider()},
        {"EVB Mode", form->EvbList()},
    };
    for (const auto& [name, control] : controls) {
        // Stops at a control that wasn't found, before its tooltip is read through a null pointer;
        // the name tells which one it was.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->toolTip().isEmpty()) << name;
    }
}

}  // namespace
}  // namespace qmx::test
