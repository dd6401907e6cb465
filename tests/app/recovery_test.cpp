// Crash recovery as the window offers it, and the file names and settings around it: stray
// writes of killed copies, thousands of left-over files, restores that cannot apply, a state
// folder that goes away, the recent list read from a damaged or unwritable settings file, and
// file names that would break the title or a log line.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "document_state.h"
#include "edit_menu.h"
#include "file_menu.h"
#include "frame_undo.h"
#include "left_over_recovery.h"
#include "lock_file.h"
#include "pattern_file.h"
#include "recovery_dialog.h"
#include "recovery_file.h"
#include "recovery_format.h"
#include "shown_file_name.h"

namespace qmx::test {
namespace {

namespace fs = std::filesystem;

// The iterator over /proc/self/fd holds a descriptor of its own while it counts, so each result is
// one too high; only differences between two calls mean anything.
int OpenDescriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// The unnamed stream is closed at the end of the statement, so the text is complete on disk before
// the next step reads it. An existing file is replaced.
void WriteText(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// A recovery file of chip type chipType whose frame 0 is all value.
std::string RecoveryText(int chipType, std::uint8_t value, int changed) {
    // A local store, so building the text leaves the frames of the window under test as they are.
    CFrameStore store;
    std::fill(store.Frame(chipType, 0).begin(), store.Frame(chipType, 0).end(), value);
    // The number of changed frames is taken as given and not counted from the store: a caller may
    // pass 3 although only frame 0 was filled.
    return FormatRecoveryFile(store, chipType, changed);
}

// Copies the values, so a table taken before a restore still holds the old ones when it is
// compared afterwards.
std::vector<std::uint8_t> Table(int chipType) {
    const auto table = FrameStore().Table(chipType);
    return {table.begin(), table.end()};
}

// Gives each test its own state folder inside a temporary folder. The folder is one level down so
// that a test can remove and make it again without losing the other files it wrote.
class RecoveryTest : public AppTest {
protected:
    RecoveryTest() {
        folder = dir.filePath(QStringLiteral("state"));
        QDir().mkpath(folder);
        // mkpath leaves the mode to the umask; setting it gives 0700 on every machine.
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    CFileMenu& File() const { return *form->FileMenu(); }
    QString In(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // Offers the left-over files; the question's list, and the answer given by answer.
    QStringList Offer(const std::function<void(CRecoveryDialog&)>& answer) {
        // Filled while the question is open and before answer runs, so it shows what the user
        // would see. It stays empty when no question was asked.
        QStringList items;
        prompts.SetModalHandler([&](QDialog& dialog) {
            // A cast to a reference throws for any other dialog, so an unexpected question fails
            // the test and is not answered by mistake.
            auto& question = dynamic_cast<CRecoveryDialog&>(dialog);
            for (int row = 0; row < question.List()->count(); ++row)
                items << question.List()->item(row)->text();
            answer(question);
            // Whatever answer chose on the question has set its result, which is handed back as
            // the outcome of the modal run.
            return dialog.result();
        });
        File().OfferRecovery();
        // A restore goes on as a job after the question closes; callers may check frames and files
        // only once no job is busy.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Jobs().Busy(); }, 10000));
        return items;
    }

    // Changes frame 0 to all value and lets the recovery write end and report.
    void ChangeAndKeep(std::uint8_t value) {
        // The size follows the current chip type, as the values must fill exactly one frame of it.
        const auto perFrame =
            static_cast<std::size_t>(CFrameStore::Shape(CurrentChipType()).valuesPerFrame);
        form->EditMenu()->History().Apply(QStringLiteral("Draw"), 0,
                                          std::vector<std::uint8_t>(perFrame, value), 0);
        // Runs the event loop for four times the 10ms these tests give EnableRecovery, so that the
        // timed write can begin. Flush then sees it through, and the second wait lets its result
        // reach the log and the status note.
        QTest::qWait(40);
        File().Recovery()->Flush();
        QTest::qWait(20);
    }

    // Returns as soon as one entry contains part, and says nothing of how many do. A test that
    // wants a line once counts the entries itself afterwards.
    bool Logged(const QString& part, int ms = 3000) {
        return QTest::qWaitFor([&] { return !LogEntries().filter(part).isEmpty(); }, ms);
    }

    QTemporaryDir dir;
    QString folder;
};

TEST(ShownFileName, EscapesWhatWouldBreakATitleOrALogLine) {
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("plain é.kovi"), QStringLiteral("plain é.kovi")},
        {QStringLiteral("two\nlines.kovi"), QStringLiteral("two\\nlines.kovi")},
        {QStringLiteral("cr\r tab\t.kovi"), QStringLiteral("cr\\r tab\\t.kovi")},
        {QStringLiteral("\x1b[31mred.kovi"), QStringLiteral("\\x1b[31mred.kovi")},
        {QStringLiteral("del\x7f c1\u0085.kovi"), QStringLiteral("del\\x7f c1\\x85.kovi")},
        {QStringLiteral("sep\u2028par\u2029.kovi"), QStringLiteral("sep\\u2028par\\u2029.kovi")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownFileName(c.name), c.shown) << c.name.toStdString();
}

TEST_F(RecoveryTest, AFileNameWithALineFeedKeepsTheTitleAndTheLogLineWhole) {
    const QString path = dir.filePath(QStringLiteral("two\nlines.kovi"));
    ASSERT_TRUE(File().SaveTo(path));
    // windowTitle() returns the [*] placeholder as it was set; Qt puts an asterisk there only
    // while the window is modified.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("two\\nlines.kovi[*] - Kovi QMX40XX"));
    EXPECT_TRUE(Logged(QStringLiteral("Saved 400 frames to %1/two\\nlines.kovi").arg(dir.path())));
    // The filter uses only the end of the name, so a second entry holding the part after a raw
    // line feed would be counted too.
    EXPECT_TRUE(LogEntries().filter(QStringLiteral("lines.kovi")).size() == 1);
}

TEST_F(RecoveryTest, RecentFilesKeepOnlyExistingAbsolutePathsAndAStoreNotWrittenIsSaidOnce) {
    const QString kept = dir.filePath(QStringLiteral("kept.kovi"));
    WriteText(kept, "x");
    const QString ini = dir.filePath(QStringLiteral("qmx40xx.ini"));
    // Six entries, of which one may stay: a relative path, a missing file, the kept file, a
    // folder, a bare number, and the kept file again as a duplicate.
    WriteText(ini, "[General]\nrecentFiles=relative.kovi, /no/such/file.kovi, " +
                       kept.toStdString() + ", " + dir.path().toStdString() + ", 42, " +
                       kept.toStdString() + "\n");
    File().Document().SetRecentStore(std::make_unique<QSettings>(ini, QSettings::IniFormat));
    EXPECT_EQ(File().Document().RecentFiles(), QStringList({kept}));

    // A settings file whose folder is a file cannot be written.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // A path below a plain file cannot be opened by anyone, whereas permission bits would not stop
    // a test run as root.
    WriteText(blocker, "");
    const QString unwritable = blocker + QStringLiteral("/qmx40xx.ini");
    File().Document().SetRecentStore(std::make_unique<QSettings>(unwritable, QSettings::IniFormat));
    File().Document().AddRecent(kept);
    // The second add fails to be stored just like the first. It must neither repeat the log line
    // nor list the path twice.
    File().Document().AddRecent(kept);
    const QString line =
        QStringLiteral("The list of recent files cannot be kept: %1 cannot be written")
            .arg(unwritable);
    ASSERT_TRUE(Logged(line));
    // Gives a second log line time to arrive; counting right after the first would miss it.
    Settle();
    EXPECT_EQ(LogEntries().filter(line).size(), 1);
    EXPECT_EQ(File().Document().RecentFiles(), QStringList({kept}));
}

TEST_F(RecoveryTest, AStrayWriteOfAKilledCopyIsOfferedWhenWholeAndRemovedOtherwise) {
    const std::string whole = RecoveryText(0, 9, 3);
    WriteText(In(".recovery-11-1.kovi.0123456789ab.tmp"), whole);
    // Half of the text stands for a write cut short by the kill. No lock is held for it, so it is
    // removed and logged.
    WriteText(In(".recovery-12-1.kovi.0123456789ab.tmp"), whole.substr(0, whole.size() / 2));
    // A copy still writing: its lock is held.
    WriteText(In(".recovery-13-1.kovi.0123456789ab.tmp"), whole.substr(0, 100));
    // The lock's name is that of the stray write without the leading dot and everything from .kovi
    // on, which is how a write in progress is told from an abandoned one.
    LockFile running(In("recovery-13-1.lock").toStdString());
    ASSERT_EQ(running.TryLock("running"), LockFileState::Taken);

    File().EnableRecovery(folder, 10ms);
    const QStringList offered = Offer([](CRecoveryDialog& question) { question.ChooseRestore(0); });
    ASSERT_EQ(offered.size(), 1);
    // Only the end is compared, because the entry starts with a time. The 3 is the count written
    // by RecoveryText, not the one frame that differs.
    EXPECT_TRUE(offered[0].endsWith(QStringLiteral(" - QMX 4034 - 3 frames changed")))
        << offered[0].toStdString();
    EXPECT_EQ(FrameStore().Frame(0, 0)[0], 9);
    // Restored frames are still unsaved, so the window must count as modified.
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_FALSE(QFile::exists(In(".recovery-12-1.kovi.0123456789ab.tmp")));
    EXPECT_TRUE(QFile::exists(In(".recovery-13-1.kovi.0123456789ab.tmp")));
    EXPECT_TRUE(Logged(QStringLiteral("Removed %1: a write of unsaved frames that did not complete")
                           .arg(In(".recovery-12-1.kovi.0123456789ab.tmp"))));
    // Once kept in this copy's own file, the restored one goes.
    File().Recovery()->Flush();
    // Both names are checked: the one the write would have had when finished, and its temporary
    // one.
    EXPECT_FALSE(QFile::exists(In("recovery-11-1.kovi")));
    EXPECT_FALSE(QFile::exists(In(".recovery-11-1.kovi.0123456789ab.tmp")));
    const auto header = ReadRecoveryHeader(File().Recovery()->Path().toStdString());
    ASSERT_TRUE(header.has_value());
    // The count comes from the restored file and must survive being written again by this copy.
    EXPECT_EQ(header->changedFrames, 3);
    struct stat info {};
    ASSERT_EQ(::stat(File().Recovery()->Path().toLocal8Bit().constData(), &info), 0);
    // The mask drops the file type and leaves the permission bits: readable and writable by the
    // owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(RecoveryTest, ThousandsOfLeftOverFilesCostNoDescriptorEachAndOneQuestionListsTheNewest) {
    constexpr int kFiles = 3000;
    // Cutting each file to 200 characters keeps 3000 of them at 600,000 bytes in all.
    const std::string text = RecoveryText(0, 1, 1).substr(0, 200);  // offered all the same
    for (int n = 0; n < kFiles; ++n) {
        const QString name = QStringLiteral("recovery-%1-1").arg(n + 100);
        WriteText(In(name + ".kovi"), text);
        // The lock file exists but nobody holds it, as after a copy that was killed.
        WriteText(In(name + ".lock"), "gone");
        // File n was written n seconds after the first.
        const timespec times[2] = {{1700000000 + n, 0}, {1700000000 + n, 0}};
        // Explicit times make the order independent of how fast the loop runs: the newest is n =
        // 2999, named recovery-3099-1.
        ASSERT_EQ(::utimensat(AT_FDCWD, In(name + ".kovi").toLocal8Bit().constData(), times, 0), 0);
    }
    File().EnableRecovery(folder, 10ms);
    // Taken after EnableRecovery, so descriptors this copy holds for its own recovery are in both
    // counts.
    const int before = OpenDescriptors();
    int during = 0;
    QStringList offered;
    prompts.SetModalHandler([&](QDialog& dialog) {
        during = OpenDescriptors();
        const QListWidget* list = dynamic_cast<CRecoveryDialog&>(dialog).List();
        for (int row = 0; row < list->count(); ++row)
            offered << list->item(row)->text();
        return QDialog::Rejected;  // Later
    });
    File().OfferRecovery();
    ASSERT_EQ(prompts.ModalRuns(), 1);
    // The offered files' locks and little else.
    EXPECT_LE(during - before, CFileMenu::kOfferLimit + 2);
    // Once the question is answered, no lock of an offered file may stay open.
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_EQ(offered.size(), CFileMenu::kOfferLimit);
    for (int row = 0; row < CFileMenu::kOfferLimit; ++row) {
        // Row 0 is the newest file, 2999 seconds after the first, and each row below is one second
        // older.
        const QDateTime written = QDateTime::fromSecsSinceEpoch(1700000000 + kFiles - 1 - row);
        EXPECT_TRUE(offered[row].startsWith(QLocale().toString(written, QLocale::ShortFormat)))
            << offered[row].toStdString();
    }
    // The rest are named in one log line, newest first, and left as they are.
    const QString rest = QStringLiteral("%1 more files of unsaved frames in %2 are not offered")
                             .arg(kFiles - CFileMenu::kOfferLimit)
                             .arg(folder);
    ASSERT_TRUE(Logged(rest));
    // The first file left out is the one right after the last offered row. With a limit of 20,
    // say, rows end at n = 2980, so the line would begin with n = 2979, recovery-3079-1.
    EXPECT_TRUE(LogEntries().filter(rest)[0].contains(
        QStringLiteral(": recovery-%1-1.kovi, recovery-%2-1.kovi, ")
            .arg(kFiles - CFileMenu::kOfferLimit - 1 + 100)
            .arg(kFiles - CFileMenu::kOfferLimit - 2 + 100)));
    // All 3000 are still there, and this copy has added none, since no frame was changed.
    EXPECT_EQ(QDir(folder).entryList({"recovery-*.kovi"}, QDir::Files).size(), kFiles);
}

TEST_F(RecoveryTest, ARestoreThatCannotApplySaysWhyAndKeepsTheFile) {
    Connect(1);  // a board of the QMX 4034: the chip cannot change
    const struct {
        QString file;
        std::function<void(const QString&)> make;
        QString why;
    } cases[] = {
        // Behind whole check lines, a line longer than any pattern file has (sparse).
        {In("recovery-21-1.kovi"),
         [](const QString& file) {
             WriteText(file, RecoveryText(0, 5, 2).substr(0, 100));
             // The added 20 MiB read as zero bytes without a line feed, so they form one endless
             // line while taking hardly any disk space.
             fs::resize_file(file.toStdString(), 20u << 20);
         },
         QString::fromLatin1(kMsgFileDoesNotMatch.data())},
    };
    File().EnableRecovery(folder, 10ms);
    // Both chip types are compared, since a restore that fails halfway could have touched the
    // table of either.
    const std::vector<std::uint8_t> frames0 = Table(0);
    const std::vector<std::uint8_t> frames1 = Table(1);
    for (const auto& c : cases) {
        c.make(c.file);
        // Messages pile up over the cases, so each case looks for exactly one more than before.
        const std::size_t before = prompts.Messages().size();
        Offer([](CRecoveryDialog& question) { question.ChooseRestore(0); });
        ASSERT_EQ(prompts.Messages().size(), before + 1) << c.why.toStdString();
        const auto& message = prompts.Messages().back();
        EXPECT_EQ(message.caption, QStringLiteral("Recover unsaved frames"));
        EXPECT_TRUE(message.text.contains(c.why)) << message.text.toStdString();
        EXPECT_TRUE(Logged(QStringLiteral("Cannot restore the unsaved frames of %1: %2; the file "
                                          "is kept")
                               .arg(c.file, c.why)));
        EXPECT_TRUE(QFile::exists(c.file));
        EXPECT_EQ(Table(0), frames0);
        EXPECT_EQ(Table(1), frames1);
        // Otherwise the next case would find this file in its list too, and row 0 might not be its
        // own.
        QFile::remove(c.file);
    }
}

TEST_F(RecoveryTest, AStateFolderThatGoesAwayIsSaidOnceUntilAWriteSucceedsAgain) {
    File().EnableRecovery(folder, 10ms);
    // Recovery must work first, so that the failure below can only come from the missing folder.
    ASSERT_TRUE(File().Recovery()->Ready());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QString failed = QStringLiteral(
                               "Unsaved frames could not be kept for recovery in %1: "
                               "No such file or directory")
                               .arg(File().Recovery()->Path());
    // Each value differs from the last, so each round really changes the frame and has something
    // to write. Three failures must give one line.
    for (std::uint8_t value : {1, 2, 3})
        ChangeAndKeep(value);
    ASSERT_TRUE(Logged(failed));
    EXPECT_EQ(LogEntries().filter(failed).size(), 1);
    EXPECT_EQ(form->StatusNote(), QStringLiteral("Unsaved frames are not being kept for "
                                                 "recovery: No such file or directory"));

    ASSERT_TRUE(QDir().mkdir(folder));
    // The same owner-only mode as in the constructor, which mkdir alone does not promise.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // One write that succeeds ends the failed state: it is logged, the status note is cleared and
    // the file is back at the same path.
    ChangeAndKeep(4);
    EXPECT_TRUE(Logged(QStringLiteral("Unsaved frames are kept for recovery again in %1")
                           .arg(File().Recovery()->Path())));
    EXPECT_TRUE(form->StatusNote().isEmpty());
    EXPECT_TRUE(QFile::exists(File().Recovery()->Path()));
}

}  // namespace
}  // namespace qmx::test
