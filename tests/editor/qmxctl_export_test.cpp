// qmxctl's export sub-commands give what the tool's Edit menu gives.
#include <gtest/gtest.h>

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <map>

#include "c_header_export.h"
#include "decoded_gif.h"
#include "frame_picture.h"
#include "frame_store.h"
#include "pattern_file.h"

namespace qmx {
namespace {

// A status of -1 stands for a run that gave no exit code: it timed out, never started or crashed.
// The tests expect 0, 1 or 2, so such a run fails their checks.
struct ProgramRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built tool to its end and gathers its exit code and both output streams. It blocks, so
// a test that must act during an export starts its own QProcess.
ProgramRun Qmxctl(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(QMXCTL_PROGRAM), args);
    ProgramRun run;
    // A hung tool is killed after 20 seconds, and the second wait lets it end before the QProcess
    // is destroyed. The run returned then still has status -1 and empty output.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // Qt defines exitCode() only for a normal exit, so a crash is mapped to -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Each test gets its own folder holding p.kovi, and keeps the store it was saved from, so the
// expected output is worked out from the same values. Chip type 3 in the code is --chip 4065 on
// the command line.
class QmxctlExport : public ::testing::Test {
protected:
    QmxctlExport() {
        for (int f = 0; f < 3; ++f) {
            // Each frame gets a ramp of its own slope, so frames that were swapped or repeated
            // would show. The cast wraps at 256: index 100 in frame 2 gives 300, stored as 44.
            auto values = store.Frame(3, f);
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<std::uint8_t>(i * (f + 1));
        }
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // hence EXPECT here.
        EXPECT_TRUE(SavePatternFile(pattern.toStdString(), store, 3).ok());
    }

    // The folder is declared before the path because members are initialised in this order and the
    // path is built from the folder.
    QTemporaryDir dir;
    QString pattern = dir.filePath("p.kovi");
    CFrameStore store;
};

TEST_F(QmxctlExport, CHeaderOnStandardOutputOrIntoAFile) {
    const ProgramRun run = Qmxctl({"export-c", "--chip", "4065", pattern, "--frames", "3"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), FormatCHeader(store, 3, 3));

    const QString out = dir.filePath("f.h");
    ASSERT_EQ(Qmxctl({"export-c", "--chip", "4065", pattern, "--out", out}).status, 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Without --frames the export covers all 400 frames, not only the three filled by the fixture.
    EXPECT_EQ(file.readAll().toStdString(), FormatCHeader(store, 3, 400));
}

TEST_F(QmxctlExport, PicturesBesideTheOverview) {
    const QString sheet = dir.filePath("show.png");
    const ProgramRun run =
        Qmxctl({"export-png", "--chip", "4065", pattern, "--frames", "2", "--out", sheet});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(dir.filePath("show-001.png")), RenderFramePicture(store.Frame(3, 1), 12, 12));
    // Frame pictures are numbered from 000, so two frames end at show-001.png.
    EXPECT_FALSE(QFile::exists(dir.filePath("show-002.png")));
    const QImage overview(sheet);
    // Each frame takes 12 cells of 25 pixels plus 10 more, which is 310. Two frames side by side
    // make a sheet of 620 x 310.
    EXPECT_EQ(overview.size(), QSize(2 * (10 + 12 * 25), 10 + 12 * 25));
}

TEST_F(QmxctlExport, AnimatedGifAtTheIntervalAndCellSizeAskedFor) {
    const QString out = dir.filePath("show.gif");
    const ProgramRun run = Qmxctl({"export-gif", "--chip", "4065", pattern, "--frames", "3",
                                   "--interval", "2", "--cell", "7", "--out", out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto gif = test::DecodeGif(file.readAll());
    // The loop below indexes three frames, so a wrong count has to stop the test here.
    ASSERT_EQ(gif.frames.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(gif.frames[f], RenderFramePicture(store.Frame(3, f), 12, 12, 7)) << f;
        // The interval is not given in milliseconds: a value of 2 must come out as a delay of 60
        // ms on each frame.
        EXPECT_EQ(gif.delaysMs[f], 60) << f;
    }
}

TEST_F(QmxctlExport, PicturesInTheLedLookOrOnePixelPerLed) {
    const QString sheet = dir.filePath("led.png");
    ASSERT_EQ(Qmxctl({"export-png", "--chip", "4065", pattern, "--frames", "1", "--look", "led",
                      "--cell", "9", "--out", sheet})
                  .status,
              0);
    // A PNG may load in another pixel format, and QImage finds images of different formats
    // unequal, so the picture is converted before it is compared.
    EXPECT_EQ(QImage(dir.filePath("led-000.png")).convertToFormat(QImage::Format_RGB32),
              RenderFramePicture(store.Frame(3, 0), 12, 12, PictureStyle{PictureLook::Led, 9}));
    const QString out = dir.filePath("tiny.gif");
    ASSERT_EQ(Qmxctl({"export-gif", "--chip", "4065", pattern, "--frames", "2", "--pixel-per-led",
                      "--out", out})
                  .status,
              0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto gif = test::DecodeGif(file.readAll());
    ASSERT_EQ(gif.frames.size(), 2u);
    // Neither --look nor --cell was given, so the expected style has the grid look and cell size
    // 25, with the one-pixel flag set.
    EXPECT_EQ(gif.frames[1], RenderFramePicture(store.Frame(3, 1), 12, 12,
                                                PictureStyle{PictureLook::Grid, 25, true}));
}

// Two exit codes are told apart: 2 for a command line that is refused, 1 for a well-formed one
// whose files cannot be used.
TEST_F(QmxctlExport, BadArgumentsAndFilesAreRefused) {
    EXPECT_EQ(Qmxctl({"export-c", "--chip", "9999", pattern}).status, 2);
    EXPECT_EQ(Qmxctl({"export-c", pattern}).status, 2);
    // A pattern has 400 frames, so 401 is the first count out of range.
    EXPECT_EQ(Qmxctl({"export-c", "--chip", "4065", pattern, "--frames", "401"}).status, 2);
    EXPECT_EQ(Qmxctl({"export-png", "--chip", "4065", pattern}).status, 2);  // no --out
    EXPECT_EQ(Qmxctl({"export-gif", "--chip", "4065", pattern}).status, 2);  // no --out
    const QString gif = dir.filePath("x.gif");
    // Each pair spoils one option of an otherwise complete command, so the refusal can only come
    // from that option. All of them name the same output file, which lets one check further down
    // show that none was written.
    for (const QStringList& bad :
         {QStringList{"--cell", "2"}, QStringList{"--cell", "65"}, QStringList{"--interval", "64"},
          QStringList{"--interval", "x"}, QStringList{"--look", "leds"}})
        EXPECT_EQ(
            Qmxctl(QStringList{"export-gif", "--chip", "4065", pattern, "--out", gif} + bad).status,
            2)
            << bad.join(' ').toStdString();
    // The GIF options belong to export-gif only.
    EXPECT_EQ(Qmxctl({"export-png", "--chip", "4065", pattern, "--out", dir.filePath("s.png"),
                      "--interval", "2"})
                  .status,
              2);
    EXPECT_FALSE(QFile::exists(gif));
    // The pattern was saved for the 4065, so this command is well formed and fails only once the
    // file is read.
    const ProgramRun wrongChip = Qmxctl({"export-c", "--chip", "4034", pattern});
    EXPECT_EQ(wrongChip.status, 1);
    EXPECT_TRUE(wrongChip.err.contains("chip type does not match"));
    EXPECT_EQ(Qmxctl({"export-png", "--chip", "4065", pattern, "--out",
                      dir.filePath("missing-folder/x.png")})
                  .status,
              1);
    // A folder as the sheet: refused before any frame is written.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const ProgramRun folder =
        Qmxctl({"export-png", "--chip", "4065", pattern, "--out", dir.filePath("folder")});
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(folder.err.startsWith("qmxctl: Cannot write " + dir.filePath("folder").toUtf8()))
        << folder.err.toStdString();
    // Hidden entries are listed too, so a leftover temporary file would show. The list also proves
    // that the refused s.png export wrote nothing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder", "p.kovi"}));
}

// export-png stopped by SIGTERM or SIGINT: while the pictures are being written the signal ends
// it with no temporary file left and the pictures of the earlier export unchanged; once they are
// being given their names it finishes first, so the folder never holds a mix of old and new.
class QmxctlExportInterrupted : public ::testing::Test {
protected:
    // The files of the export in the folder, hidden temporary files included, with their bytes.
    std::map<QString, QByteArray> Files() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(dir.filePath(name));
            // The two patterns are input, not output of the export, and are left out so that only
            // pictures are compared.
            if (name != "old.kovi" && name != "new.kovi" && file.open(QIODevice::ReadOnly))
                files[name] = file.readAll();
        }
        return files;
    }

    // The names whose bytes differ from `expected`, or that only one side has; empty when none.
    QStringList Differences(const std::map<QString, QByteArray>& expected) const {
        QStringList names;
        // One snapshot serves both passes. The first finds changed and additional files, the
        // second finds missing ones.
        const auto actual = Files();
        for (const auto& [name, bytes] : actual) {
            if (!expected.contains(name) || expected.at(name) != bytes)
                names << name;
        }
        for (const auto& [name, bytes] : expected) {
            if (!actual.contains(name))
                names << name;
        }
        return names;
    }

    bool HasTemporaryFile() const {
        // The temporary names begin with a dot, so they are listed only with QDir::Hidden.
        return !QDir(dir.path()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty();
    }

    // Writes a pattern whose every value is `value` and exports all 400 frames of it.
    QString Pattern(const QString& name, std::uint8_t value) {
        // Only the pattern file is written here; the test runs the exports itself. One value
        // throughout makes every frame differ between the patterns of 10 and 200.
        CFrameStore store;
        for (auto& v : store.Table(3))
            v = value;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(SavePatternFile(path.toStdString(), store, 3).ok());
        return path;
    }

    QTemporaryDir dir;
    QString sheet = dir.filePath("show.png");
};

TEST_F(QmxctlExportInterrupted, LeavesTheEarlierPicturesWholeOrReplacesThemAll) {
    const QString oldPattern = Pattern("old.kovi", 10);
    const QString newPattern = Pattern("new.kovi", 200);
    // The new pattern is exported first, to record what a finished export looks like. The old one
    // then goes over it, so the cases start from the old pictures.
    ASSERT_EQ(Qmxctl({"export-png", "--chip", "4065", newPattern, "--out", sheet}).status, 0);
    const auto newFiles = Files();
    ASSERT_EQ(Qmxctl({"export-png", "--chip", "4065", oldPattern, "--out", sheet}).status, 0);
    const auto oldFiles = Files();
    // 400 frame pictures and the overview sheet.
    ASSERT_EQ(oldFiles.size(), 401u);

    // Each case exports the new pattern over the old pictures (an interrupted one leaves them).
    struct Case {
        int signal;
        bool duringRenames;  // signalled once the first picture has its new content
    };
    // The case signalled during the renames must come last: it leaves the new pictures behind,
    // while the other two need the old ones in place.
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << c.signal << ", during renames " << c.duringRenames);
        QProcess process;
        process.start(QStringLiteral(QMXCTL_PROGRAM),
                      {"export-png", "--chip", "4065", newPattern, "--out", sheet});
        ASSERT_TRUE(process.waitForStarted());
        // Tells when to send the signal. A temporary file shows that pictures are being written; a
        // first picture that no longer has its old bytes shows that the renames have begun.
        const auto moment = [&] {
            if (!c.duringRenames)
                return HasTemporaryFile();
            QFile first(dir.filePath("show-000.png"));
            return first.open(QIODevice::ReadOnly) &&
                   first.readAll() != oldFiles.at("show-000.png");
        };
        // The pause is only 200 microseconds, so that the signal follows closely on the awaited
        // moment.
        while (process.state() == QProcess::Running && !moment())
            QThread::usleep(200);
        const auto pid = static_cast<pid_t>(process.processId());
        // A process id of 0 must not reach kill(), which would signal the test's own process
        // group. An export that ended early is accepted only in the rename case, where a finished
        // export is the expected result anyway.
        if (pid > 0 && process.state() == QProcess::Running)
            ::kill(pid, c.signal);
        else
            EXPECT_TRUE(c.duringRenames) << "the export ended before it was interrupted";
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_FALSE(HasTemporaryFile());
        if (c.duringRenames) {
            EXPECT_EQ(Differences(newFiles).join(' ').toStdString(), "");
        } else {
            // Qt reports a process ended by a signal as CrashExit, so the tool must die of the
            // signal and not exit with a code.
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
            EXPECT_EQ(Differences(oldFiles).join(' ').toStdString(), "");
        }
    }
}

}  // namespace
}  // namespace qmx
