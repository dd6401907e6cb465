// Unsaved frames of every chip table: a chip change (a board's report or the chip selector) keeps
// each table's file and modified mark, the question at close names every unsaved table, Save
// saves each to its own file, the recovery file holds them all and a restore gives each back
// under its file's name. The playback timing of a pattern file comes back with the file after a
// restart, and the board's greeting waits for the recovery question.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "app_fixture.h"
#include "document_state.h"
#include "edit_menu.h"
#include "file_menu.h"
#include "frame_undo.h"
#include "pattern_file.h"
#include "recovery_dialog.h"
#include "recovery_file.h"
#include "recovery_format.h"

namespace qmx::test {
namespace {

constexpr int k4034 = 0;
constexpr int k4021 = 4;
constexpr int k4021Arrangement = k4021 + 1;

std::vector<std::uint8_t> Table(int chipType) {
    const auto table = FrameStore().Table(chipType);
    return {table.begin(), table.end()};
}

std::string FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A file name may hold anything a path can: the header keeps it on its line and gives it back
// whole; a header line naming no absolute path names no file.
TEST(RecoveryHeaderFile, APathWithLineEndsAndCommentEndsComesBackWhole) {
    const QString path = QStringLiteral("/tmp/a */ b\n\r%41 \u00e9.kovi");
    const QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("r.kovi")).toStdString();
    std::ofstream(file, std::ios::binary)
        << FormatRecoveryFile(CFrameStore(), {{k4034, 2, path}, {k4021, 3, {}}});
    const auto header = ReadRecoveryHeader(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->file, path);
    ASSERT_EQ(header->more.size(), 1u);
    EXPECT_EQ(header->more[0].chipType, k4021);
    EXPECT_EQ(header->more[0].changedFrames, 3);
    const RecoveryTablesRead further = ReadFurtherRecoveryTables(file);
    EXPECT_TRUE(further.ok) << further.message;
    ASSERT_EQ(further.tables.size(), 1u);

    std::string relative = FormatRecoveryFile(CFrameStore(), {{k4034, 2, path}});
    relative.replace(relative.find("/tmp/"), 5, "tmp/");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << relative;
    ASSERT_TRUE(ReadRecoveryHeader(file));
    EXPECT_TRUE(ReadRecoveryHeader(file)->file.isEmpty());
}

class ChipTablesTest : public AppTest {
protected:
    ChipTablesTest() {
        folder = dir.filePath(QStringLiteral("state"));
        QDir().mkpath(folder);
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        UseSettings();
        File().EnableRecovery(folder, 10ms);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    CFileMenu& File() const { return *form->FileMenu(); }
    CDocumentState& Document() const { return File().Document(); }

    // The settings file read afresh, as a new start reads it.
    void UseSettings() {
        Document().SetRecentStore(
            std::make_unique<QSettings>(Path(QStringLiteral("qmx40xx.ini")), QSettings::IniFormat));
    }

    // Frame `frame` of the shown table all `value`, as one drawing step.
    void Draw(int frame, std::uint8_t value) {
        const auto perFrame =
            static_cast<std::size_t>(CFrameStore::Shape(CurrentChipType()).valuesPerFrame);
        form->EditMenu()->History().Apply(QStringLiteral("Draw"), frame,
                                          std::vector<std::uint8_t>(perFrame, value), frame);
    }

    void ShowChip(int chipType) {
        form->ChipSelector()->setCurrentIndex(chipType);
        form->OnChipChanged();
    }

    // The unsaved frames written to the recovery file.
    void KeepForRecovery() {
        QTest::qWait(40);
        File().Recovery()->Flush();
    }

    // The window ends without its clean-up (a crash); a new one starts on the same settings and
    // state folder.
    void CrashAndStartAgain() {
        form.reset();
        FrameStore() = CFrameStore();
        SetCurrentChipType(0);
        form = std::make_unique<CMainForm>(link.get());
        form->PwmPage()->SetPeriodUnit(2ms);
        UseSettings();
        File().EnableRecovery(folder, 10ms);
    }

    // Offers the left-over files and restores the newest.
    QStringList OfferAndRestore() {
        QStringList items;
        prompts.SetModalHandler([&](QDialog& dialog) {
            auto& question = dynamic_cast<CRecoveryDialog&>(dialog);
            for (int row = 0; row < question.List()->count(); ++row)
                items << question.List()->item(row)->text();
            question.ChooseRestore(0);
            return dialog.result();
        });
        File().OfferRecovery();
        EXPECT_TRUE(JobsDone());
        return items;
    }

    // Closes the window with answer to the question; the question's text, or nothing.
    QString CloseAnswering(PromptAnswer answer, bool& closed) {
        const std::size_t before = prompts.Messages().size();
        prompts.QueueMessageAnswer(answer);
        closed = form->close();
        return prompts.Messages().size() > before ? prompts.Messages().back().text : QString();
    }

    enum class Change { BoardReports, ChipSelector };
    void GuardThroughCloseRecoveryAndSave(Change change);

    QTemporaryDir dir;
    QString folder;
};

// 4034 frames of anim.kovi edited, then the 4021 shown (change) and edited.
void ChipTablesTest::GuardThroughCloseRecoveryAndSave(Change change) {
    const QString anim = Path(QStringLiteral("anim.kovi"));
    ASSERT_TRUE(File().SaveTo(anim));
    Draw(3, 40);
    EXPECT_EQ(form->windowTitle(), "anim.kovi[*] - Kovi QMX40XX");
    if (change == Change::BoardReports)
        Connect(k4021Arrangement);
    else
        ShowChip(k4021);
    ASSERT_EQ(CurrentChipType(), k4021);
    // The 4034 frames are still unsaved while the 4021's are shown.
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_FALSE(Document().IsModified(k4021));
    Draw(2, 21);
    EXPECT_TRUE(form->windowTitle().startsWith("Untitled[*] - "))
        << form->windowTitle().toStdString();
    EXPECT_TRUE(form->isWindowModified());
    const std::vector<std::uint8_t> frames4034 = Table(k4034);
    const std::vector<std::uint8_t> frames4021 = Table(k4021);

    // Close asks and names both tables; Cancel keeps the window.
    bool closed = true;
    EXPECT_EQ(CloseAnswering(PromptAnswer::Cancel, closed),
              "4021 frames and 4034 frames in anim.kovi are not saved.\n"
              "Save the changes before closing?");
    EXPECT_FALSE(closed);

    // The recovery file holds both tables; after a crash the restore gives both back, each under
    // its file's name and still unsaved.
    KeepForRecovery();
    CrashAndStartAgain();
    const QStringList offered = OfferAndRestore();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].endsWith(" - QMX 4021 - 1 frame changed; QMX 4034 - 1 frame changed"))
        << offered[0].toStdString();
    EXPECT_EQ(Table(k4034), frames4034);
    EXPECT_EQ(Table(k4021), frames4021);
    EXPECT_EQ(CurrentChipType(), k4021);
    EXPECT_EQ(Document().FilePath(k4034), anim);
    EXPECT_TRUE(Document().IsModified(k4034));
    EXPECT_TRUE(Document().IsModified(k4021));
    ShowChip(k4034);
    EXPECT_TRUE(form->windowTitle().startsWith("anim.kovi[*] - "))
        << form->windowTitle().toStdString();
    EXPECT_TRUE(form->isWindowModified());

    // Save from the question: each table to its own file, a name asked for the untitled one.
    const QString other = Path(QStringLiteral("other.kovi"));
    prompts.QueueFileName(other);
    EXPECT_EQ(CloseAnswering(PromptAnswer::Yes, closed),
              "4034 frames in anim.kovi and 4021 frames are not saved.\n"
              "Save the changes before closing?");
    EXPECT_TRUE(closed);
    ASSERT_FALSE(prompts.FileRequests().empty());
    EXPECT_EQ(prompts.FileRequests().back().request.caption, "Save the QMX 4021 frames");
    CFrameStore saved;
    ASSERT_TRUE(LoadPatternFile(anim.toStdString(), saved, k4034).ok());
    ASSERT_TRUE(LoadPatternFile(other.toStdString(), saved, k4021).ok());
    EXPECT_EQ(std::vector<std::uint8_t>(saved.Table(k4034).begin(), saved.Table(k4034).end()),
              frames4034);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.Table(k4021).begin(), saved.Table(k4021).end()),
              frames4021);
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(ChipTablesTest, ABoardReportingAnotherChipKeepsEveryTableGuarded) {
    GuardThroughCloseRecoveryAndSave(Change::BoardReports);
}

TEST_F(ChipTablesTest, TheChipSelectorKeepsEveryTableGuarded) {
    GuardThroughCloseRecoveryAndSave(Change::ChipSelector);
}

TEST_F(ChipTablesTest, TimingComesBackWithItsFileAfterARestartAndAfterACrash) {
    const QString anim = Path(QStringLiteral("anim.kovi"));
    Pwm().IntervalSpin()->setValue(3);
    Pwm().LoopEndSpin()->setValue(23);
    Pwm().PlaybackOrderBox()->setCurrentIndex(CBrightnessForm::ORDER_PING_PONG);
    Draw(0, 9);
    ASSERT_TRUE(File().SaveTo(anim));
    // The pattern file is as it always was: no timing in it.
    EXPECT_EQ(FileBytes(anim), FormatPatternFile(FrameStore(), k4034));
    // Changed after the save, kept without another save.
    Pwm().LoopEndSpin()->setValue(24);

    auto expectTiming = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Pwm().IntervalSpin()->value(), 3);
        EXPECT_EQ(Pwm().LoopEndSpin()->value(), 24);
        EXPECT_EQ(Pwm().PlaybackOrderBox()->currentIndex(), CBrightnessForm::ORDER_PING_PONG);
    };
    // Another chip's untitled table has the usual timing; back on the file's table it returns.
    ShowChip(k4021);
    EXPECT_EQ(Pwm().LoopEndSpin()->value(), CBrightnessForm::LAST_FRAME);
    ShowChip(k4034);
    expectTiming("chip change");

    CrashAndStartAgain();
    EXPECT_EQ(Pwm().IntervalSpin()->value(), CBrightnessForm::DEFAULT_INTERVAL);
    prompts.QueueFileName(anim);
    form->OnLoadData();
    ASSERT_TRUE(JobsDone());
    expectTiming("Load Data");

    CrashAndStartAgain();
    File().OpenRecent(anim);
    ASSERT_TRUE(JobsDone());
    expectTiming("Open Recent");

    // Unsaved frames of the file come back from a crash under its name, with its timing.
    Draw(5, 50);
    KeepForRecovery();
    CrashAndStartAgain();
    ASSERT_EQ(OfferAndRestore().size(), 1);
    expectTiming("recovery");
    EXPECT_EQ(form->windowTitle(), "anim.kovi[*] - Kovi QMX40XX");
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(FrameStore().Frame(k4034, 5)[0], 50);
}

TEST_F(ChipTablesTest, TheBoardIsNotLitWhileTheRecoveryQuestionIsOpen) {
    CFrameStore left;
    left.Frame(k4034, 1)[0] = 7;
    std::ofstream((folder + QStringLiteral("/recovery-1-1.kovi")).toStdString(), std::ios::binary)
        << FormatRecoveryFile(left, k4034, 1);
    const QString allOn = QStringLiteral("%1 00").arg(CMD_ALL_ON, 2, 16, QLatin1Char('0'));
    QStringList sentDuringQuestion;
    prompts.SetModalHandler([&](QDialog& dialog) {
        AddBoard();
        form->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return WrittenTexts().contains("01 01"); }, 2000));
        Answer(1);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return form->Status() == ConnectStatus::Connected; }, 2000));
        Settle();
        sentDuringQuestion = WrittenTexts();
        dynamic_cast<CRecoveryDialog&>(dialog).ChooseRestore(0);
        return dialog.result();
    });
    File().OfferRecovery();
    EXPECT_FALSE(sentDuringQuestion.contains(allOn)) << sentDuringQuestion.join(", ").toStdString();
    ASSERT_TRUE(JobsDone());
    Settle();
    EXPECT_TRUE(WrittenTexts().contains(allOn)) << WrittenTexts().join(", ").toStdString();
    // The restored frames are kept as they came back: the greeting is no edit of them.
    EXPECT_EQ(FrameStore().Frame(k4034, 1)[0], 7);
    EXPECT_TRUE(form->isWindowModified());
}

// At start the window holds the greeting before it searches: a board answering before the offer
// waits for it too, and with nothing left over the greeting follows the offer.
TEST_F(ChipTablesTest, ABoardAnsweringBeforeTheOfferWaitsForIt) {
    const QString allOn = QStringLiteral("%1 00").arg(CMD_ALL_ON, 2, 16, QLatin1Char('0'));
    File().HoldUntilRecoveryOffered();
    AddBoard();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return WrittenTexts().contains("01 01"); }, 2000));
    Answer(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::Connected; }, 2000));
    Settle();
    EXPECT_FALSE(WrittenTexts().contains(allOn)) << WrittenTexts().join(", ").toStdString();
    File().OfferRecovery();
    EXPECT_EQ(prompts.ModalRuns(), 0);
    Settle();
    EXPECT_TRUE(WrittenTexts().contains(allOn)) << WrittenTexts().join(", ").toStdString();
    EXPECT_FALSE(form->isWindowModified());
}

// A board in use decides the chip shown; the other chips' tables are restored in their places.
TEST_F(ChipTablesTest, ARestoreUnderABoardOfAnotherChipPutsTheTableInItsOwnPlace) {
    Connect(1);
    CFrameStore left;
    left.Frame(1, 0)[0] = 5;
    std::ofstream((folder + QStringLiteral("/recovery-2-1.kovi")).toStdString(), std::ios::binary)
        << FormatRecoveryFile(left, 1, 2);
    const std::vector<std::uint8_t> frames4034 = Table(k4034);
    OfferAndRestore();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(CurrentChipType(), k4034);
    EXPECT_EQ(Table(k4034), frames4034);
    EXPECT_EQ(FrameStore().Frame(1, 0)[0], 5);
    EXPECT_TRUE(Document().IsModified(1));
    EXPECT_TRUE(form->isWindowModified());
}

}  // namespace
}  // namespace qmx::test
