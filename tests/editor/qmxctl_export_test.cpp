// qmxctl's export sub-commands give what the tool's Edit menu gives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "c_header_export.h"
#include "decoded_gif.h"
#include "frame_picture.h"
#include "frame_store.h"
#include "pattern_file.h"

namespace qmx {
namespace {

struct ProgramRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun Qmxctl(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(QMXCTL_PROGRAM), args);
    ProgramRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

class QmxctlExport : public ::testing::Test {
protected:
    QmxctlExport() {
        for (int f = 0; f < 3; ++f) {
            auto values = store.Frame(3, f);
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<std::uint8_t>(i * (f + 1));
        }
        EXPECT_TRUE(SavePatternFile(pattern.toStdString(), store, 3).ok());
    }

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
    EXPECT_EQ(file.readAll().toStdString(), FormatCHeader(store, 3, 400));
}

TEST_F(QmxctlExport, PicturesBesideTheOverview) {
    const QString sheet = dir.filePath("show.png");
    const ProgramRun run =
        Qmxctl({"export-png", "--chip", "4065", pattern, "--frames", "2", "--out", sheet});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(dir.filePath("show-001.png")), RenderFramePicture(store.Frame(3, 1), 12, 12));
    EXPECT_FALSE(QFile::exists(dir.filePath("show-002.png")));
    const QImage overview(sheet);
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
    ASSERT_EQ(gif.frames.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(gif.frames[f], RenderFramePicture(store.Frame(3, f), 12, 12, 7)) << f;
        EXPECT_EQ(gif.delaysMs[f], 60) << f;
    }
}

TEST_F(QmxctlExport, BadArgumentsAndFilesAreRefused) {
    EXPECT_EQ(Qmxctl({"export-c", "--chip", "9999", pattern}).status, 2);
    EXPECT_EQ(Qmxctl({"export-c", pattern}).status, 2);
    EXPECT_EQ(Qmxctl({"export-c", "--chip", "4065", pattern, "--frames", "401"}).status, 2);
    EXPECT_EQ(Qmxctl({"export-png", "--chip", "4065", pattern}).status, 2);  // no --out
    EXPECT_EQ(Qmxctl({"export-gif", "--chip", "4065", pattern}).status, 2);  // no --out
    const QString gif = dir.filePath("x.gif");
    for (const QStringList& bad : {QStringList{"--cell", "2"}, QStringList{"--cell", "65"},
                                   QStringList{"--interval", "64"}, QStringList{"--interval", "x"}})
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder", "p.kovi"}));
}

}  // namespace
}  // namespace qmx
