/*
 * Drives the Edit menu of the main window through its real actions and checks what they leave in
 * the frame store, the grid, the reports written, the undo stack and the files on disk. Dialogs
 * and file choices are answered by scripted prompts, which have to be set up before the action
 * that asks is triggered. FillPattern writes straight into the store, past the undo stack and the
 * display, so tests that check an upload call ShowFrame first, to show the values and forget
 * earlier reports. Exports and imports run as jobs, so their results are read only after
 * JobsDone().
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <utility>

#include "c_header_export.h"
#include "decoded_gif.h"
#include "editor_fixture.h"
#include "frame_picture.h"
#include "frame_range_dialog.h"
#include "gif_export_dialog.h"
#include "two_frame_gif.h"

namespace qmx::test {
namespace {

using EditMenuTest = EditorTest;

// Answers the next range dialog with frame numbers from..to (count dialogs: to only).
void AnswerRange(ScriptedUserPrompts& prompts, int from, int to) {
    prompts.SetModalHandler([from, to](QDialog& dialog) {
        auto& range = static_cast<CFrameRangeDialog&>(dialog);
        // Count dialogs have no "from" spin box, so from is ignored for them.
        if (range.FromSpin() != nullptr)
            range.FromSpin()->setValue(from);
        range.ToSpin()->setValue(to);
        return int(QDialog::Accepted);
    });
}

TEST_F(EditMenuTest, EditMenuSitsBetweenFileAndHelp) {
    QStringList menus;
    for (QAction* action : form->menuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&View", "&Board", "&Playback", "&Help"}));
    QStringList items;
    // Separators are actions too, with no entry in the expected list, so they are skipped here.
    for (QAction* action : Edit().Menu()->actions()) {
        if (!action->isSeparator())
            items << action->text();
    }
    // The ampersands mark the access keys, so this list pins those as well as the texts and their
    // order.
    EXPECT_EQ(items, QStringList({"&Undo",
                                  "&Redo",
                                  "Cu&t",
                                  "&Copy",
                                  "&Paste",
                                  "&Delete",
                                  "Flip left-rig&ht",
                                  "Flip top-&bottom",
                                  "In&vert",
                                  "Rotate &180 degrees",
                                  "&Scroll (wrap around)",
                                  "I&nsert frame",
                                  "Duplic&ate frame",
                                  "Delete fra&me",
                                  "Move frame &earlier",
                                  "Move frame &later",
                                  "&Generate",
                                  "Clear &frames...",
                                  "F&ill frames...",
                                  "E&xport",
                                  "Imp&ort image..."}));
}

TEST_F(EditMenuTest, ToolsChangeTheCurrentFrameStoreShowAndUploadIt) {
    // The argument is one more than the chip type used with the store: Connect(5) goes with type 4
    // in FillPattern below.
    Connect(5);  // 4021, 9 x 16
    for (FrameTool tool : kFrameTools) {
        SCOPED_TRACE(std::string(FrameToolName(tool)));
        // The pattern is written afresh for each tool, so one tool's result never becomes the next
        // one's input.
        FillPattern(4, 4, 1);
        ShowFrame(4);
        Values expected = FrameValues(4);
        // The expected values come from the same ApplyFrameTool function, applied to a copy. The
        // loop therefore checks that the menu action reaches store, grid and upload, not the
        // arithmetic of the tool itself.
        ApplyFrameTool(tool, expected, 9, 16);
        const Values before = FrameValues(4);
        Edit().ToolAction(tool)->trigger();
        EXPECT_EQ(FrameValues(4), expected);
        ExpectShownAndUploaded(4);
        EXPECT_EQ(Stack().undoText(), QString::fromLatin1(FrameToolName(tool).data()));
        Stack().undo();
        EXPECT_EQ(FrameValues(4), before);
        // Undo has to send the restored frame too. The check above forgot the tool's own upload,
        // so only the one made by the undo counts here.
        ExpectShownAndUploaded(4);
    }
    // Scrolling wraps: row 0 comes back at the bottom; the move still drops it.
    FillPattern(4, 4, 1);
    ShowFrame(4);
    Edit().ToolAction(FrameTool::ScrollUp)->trigger();
    // With seed 1 the pattern holds 1 at LED (0, 0) and 8 * 16 + 0 + 1 = 129 at (8, 0). After
    // scrolling up, the last row holds the old row 0, hence 1. The plain move then shifts that row
    // on to row 7 and leaves zeros in row 8.
    EXPECT_EQ(PwmValue(8, 0), 1);
    Pwm().MoveUp();
    EXPECT_EQ(PwmValue(8, 0), 0);
}

TEST_F(EditMenuTest, ClearAndFillRangesAsOneStepEach) {
    Connect(1);
    // A different seed per frame makes the twelve frames distinct, so a fill from the wrong source
    // or into the wrong frame shows up.
    for (int f = 0; f < 12; ++f)
        FillPattern(0, f, f + 1);
    // A copy of the whole table, since the commands below change the store itself.
    const std::vector<std::uint8_t> start(FrameStore().Table(0).begin(),
                                          FrameStore().Table(0).end());
    ShowFrame(1);
    // Fill frames# 7 to 9 (indexes 6 to 8) with frame# 2.
    AnswerRange(prompts, 9, 7);  // given backwards: the dialog orders them
    Edit().FillAction()->trigger();
    for (int f = 0; f < 12; ++f) {
        // Frames inside the range must equal the current frame, index 1. The others must equal
        // their slice of the snapshot at 12 * 16 = 192 values per frame, so frame 2 is values 384
        // to 575.
        const Values expected = (f >= 6 && f <= 8) ? FrameValues(1) : [&] {
            Values v(start.begin() + f * 192, start.begin() + (f + 1) * 192);
            return v;
        }();
        EXPECT_EQ(FrameValues(f), expected) << f;
    }
    // The current frame lies outside the filled range, yet exactly one upload of it is expected.
    ExpectShownAndUploaded(1);
    // Clear frames# 3 to 4 (indexes 2 and 3).
    AnswerRange(prompts, 3, 4);
    Edit().ClearAction()->trigger();
    EXPECT_EQ(FrameValues(2), Values(192, 0));
    EXPECT_EQ(FrameValues(3), Values(192, 0));
    // The range includes its end but goes no further: frame# 4 is index 3, so index 4 keeps its
    // pattern.
    EXPECT_NE(FrameValues(4), Values(192, 0));
    EXPECT_EQ(Stack().undoText(), "Clear frames");
    // ShowFrame forgets the reports sent so far, so the last check sees the upload of the second
    // undo alone.
    ShowFrame(1);
    Stack().undo();
    ShowFrame(1);
    Stack().undo();
    // Two undos bring back the whole table, which shows that each command is one step however many
    // frames it covers.
    EXPECT_TRUE(std::ranges::equal(FrameStore().Table(0), start));
    ExpectShownAndUploaded(1);

    // Cancel changes nothing; the range dialog offers the current frame for Clear.
    prompts.SetModalHandler([](QDialog& dialog) {
        auto& range = static_cast<CFrameRangeDialog&>(dialog);
        EXPECT_EQ(range.From(), 2);
        EXPECT_EQ(range.To(), 2);
        return int(QDialog::Rejected);
    });
    // The two undone commands still count, because QUndoStack keeps them for redo. Pushing a new
    // command would drop them and change the count, so an equal count means nothing was pushed.
    const int steps = Stack().count();
    Edit().ClearAction()->trigger();
    EXPECT_EQ(Stack().count(), steps);
    EXPECT_TRUE(std::ranges::equal(FrameStore().Table(0), start));
}

TEST_F(EditMenuTest, ExportsTheFramesAskedForAsHeaderAndPictures) {
    Connect(2);  // 4048, 12 x 8
    FillPattern(1, 0, 1);
    FillPattern(1, 1, 2);
    FillPattern(1, 2, 3);
    QTemporaryDir dir;
    // This handler stays in place for both exports below, so the header and the pictures are asked
    // for with the same count.
    prompts.SetModalHandler([](QDialog& dialog) {
        auto& range = static_cast<CFrameRangeDialog&>(dialog);
        EXPECT_EQ(range.To(), 399);  // the loop end
        // A count of 2 means frames 0 and 1. Frame 2 has a pattern as well, but must not be
        // exported.
        range.ToSpin()->setValue(2);
        return int(QDialog::Accepted);
    });
    prompts.QueueFileName(dir.filePath("frames.h"));
    Edit().ExportHeaderAction()->trigger();
    ASSERT_TRUE(JobsDone());
    QFile header(dir.filePath("frames.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    EXPECT_EQ(header.readAll().toStdString(), FormatCHeader(FrameStore(), 1, 2));
    EXPECT_EQ(prompts.FileRequests().back().request.initialName, "qmx4048_frames.h");

    prompts.QueueFileName(dir.filePath("frames.png"));
    Edit().ExportPicturesAction()->trigger();
    ASSERT_TRUE(JobsDone());
    // One chosen name gives several files: a numbered picture per frame, counted from 000, and the
    // sheet under the name itself.
    const QImage frame0(dir.filePath("frames-000.png"));
    const QImage frame1(dir.filePath("frames-001.png"));
    const QImage sheet(dir.filePath("frames.png"));
    EXPECT_FALSE(QFile::exists(dir.filePath("frames-002.png")));
    // A QImage that fails to load is null and 0 x 0 in size, so without this check the size
    // comparisons below could pass on missing files.
    ASSERT_FALSE(frame0.isNull());
    EXPECT_EQ(frame0, RenderFramePicture(FrameStore().Frame(1, 0), 12, 8));
    EXPECT_EQ(frame1.size(), frame0.size());
    // The sheet puts the two frames side by side in one row.
    EXPECT_EQ(sheet.size(), QSize(2 * frame0.width(), frame0.height()));
    Settle();
    EXPECT_TRUE(WrittenTexts().isEmpty());  // exports send nothing
}

TEST_F(EditMenuTest, ExportsAnAnimatedGifAtThePagesIntervalOffTheUserInterfaceThread) {
    Connect(2);  // 4048, 12 x 8
    FillPattern(1, 0, 1);
    FillPattern(1, 1, 2);
    form->PwmPage()->IntervalSpin()->setValue(4);
    QTemporaryDir dir;
    prompts.SetModalHandler([](QDialog& dialog) {
        auto& gif = static_cast<CGifExportDialog&>(dialog);
        EXPECT_EQ(gif.CountSpin()->value(), 399);  // the loop end
        EXPECT_EQ(gif.IntervalSpin()->value(), 4);
        gif.CountSpin()->setValue(2);
        // The cell size chosen here must reach the renderer: it is the last argument of
        // RenderFramePicture in the comparison below.
        gif.CellSpin()->setValue(9);
        return int(QDialog::Accepted);
    });
    prompts.QueueFileName(dir.filePath("show.gif"));
    Edit().ExportGifAction()->trigger();
    ASSERT_TRUE(JobsDone());
    EXPECT_EQ(prompts.FileRequests().back().request.initialName, "qmx4048_frames.gif");
    QFile file(dir.filePath("show.gif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto gif = DecodeGif(file.readAll());
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[1], RenderFramePicture(FrameStore().Frame(1, 1), 12, 8, 9));
    // An interval of 4 on the page comes out as 120 ms per picture. GIF stores delays in
    // hundredths of a second, so this is 12 units with no rounding.
    EXPECT_EQ(gif.delaysMs[0], 120);
    EXPECT_TRUE(prompts.Messages().empty());

    // A folder chosen as the file: a message, nothing written.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.gif"));
    prompts.SetModalHandler([](QDialog&) { return int(QDialog::Accepted); });
    prompts.QueueFileName(dir.filePath("folder.gif"));
    Edit().ExportGifAction()->trigger();
    ASSERT_TRUE(JobsDone());
    // The list was empty after the first export, so this one message belongs to the failed one.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    Settle();
    EXPECT_TRUE(WrittenTexts().isEmpty());  // exports send nothing
}

// The GIF runs the frames in the playback order chosen on the page, and the log names the file.
TEST_F(EditMenuTest, AnimatedGifFollowsThePlaybackOrder) {
    struct Case {
        int order;
        std::vector<int> frames;
    };
    // Ping-pong over three frames gives four pictures: 0, 1, 2, then 1 on the way back. The end
    // frames are not doubled, so a repeating GIF goes from 1 straight to 0.
    const Case cases[] = {
        {CBrightnessForm::ORDER_LOOP, {0, 1, 2}},
        {CBrightnessForm::ORDER_PING_PONG, {0, 1, 2, 1}},
    };
    for (int frame = 0; frame < 3; ++frame)
        FillPattern(0, frame, 10 * frame);
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // The order constants serve as the indexes of the combo box.
        form->PwmPage()->PlaybackOrderBox()->setCurrentIndex(c.order);
        prompts.SetModalHandler([](QDialog& dialog) {
            auto& gif = static_cast<CGifExportDialog&>(dialog);
            gif.CountSpin()->setValue(3);
            gif.CellSpin()->setValue(9);
            return int(QDialog::Accepted);
        });
        const QString path = dir.filePath(QStringLiteral("order%1.gif").arg(c.order));
        prompts.QueueFileName(path);
        Edit().ExportGifAction()->trigger();
        ASSERT_TRUE(JobsDone());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto gif = DecodeGif(file.readAll());
        ASSERT_EQ(gif.frames.size(), c.frames.size());
        for (std::size_t n = 0; n < c.frames.size(); ++n) {
            EXPECT_EQ(gif.frames[n],
                      RenderFramePicture(FrameStore().Frame(0, c.frames[n]), 12, 16, 9))
                << "picture " << n;
        }
        // The log counts the frames asked for, not the pictures written: it says 3 for ping-pong
        // too, though that file holds 4.
        EXPECT_TRUE(LogEntries().last().startsWith("Exported 3 frames"))
            << LogEntries().last().toStdString();
        EXPECT_TRUE(LogEntries().last().endsWith(path));
    }
}

TEST_F(EditMenuTest, ACancelledPictureExportLeavesNoFileAndSaysNothing) {
    Connect(1);
    QTemporaryDir dir;
    prompts.SetModalHandler([](QDialog& dialog) {
        // The large count keeps the worker busy long enough to be cancelled; with a few frames the
        // job could end before the Busy check.
        static_cast<CFrameRangeDialog&>(dialog).ToSpin()->setValue(400);
        return int(QDialog::Accepted);
    });
    prompts.QueueFileName(dir.filePath("frames.png"));
    Edit().ExportPicturesAction()->trigger();
    // The worker has just begun its 400 frames.
    ASSERT_TRUE(form->Jobs().Busy());
    form->Jobs().Cancel();
    ASSERT_TRUE(JobsDone());
    EXPECT_TRUE(prompts.Messages().empty());
    // Hidden entries are listed as well, so a leftover temporary file with a dot name would also
    // fail the test.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

// A picture twice the matrix size: the left half white, the right half black.
QImage TwoColourPicture(int rows, int columns) {
    QImage picture(2 * columns, 2 * rows, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // picture is returned.
    QPainter(&picture).fillRect(0, 0, columns, 2 * rows, Qt::white);
    return picture;
}

TEST_F(EditMenuTest, ImportsAPictureIntoTheCurrentFrameAsOneStep) {
    Connect(1);
    QTemporaryDir dir;
    const QString path = dir.filePath("half.png");
    ASSERT_TRUE(TwoColourPicture(12, 16).save(path));
    FillPattern(0, 6, 1);
    // The next frame gets its own pattern to show that a single picture changes one frame only.
    FillPattern(0, 7, 2);
    const Values before6 = FrameValues(6);
    const Values before7 = FrameValues(7);
    ShowFrame(6);
    prompts.QueueFileName(path);
    Edit().ImportAction()->trigger();
    ASSERT_TRUE(JobsDone());
    Values expected;
    for (int r = 0; r < 12; ++r) {
        // The picture is 32 x 24 pixels, two per LED each way. White covers pixel columns 0 to 15,
        // which are LED columns 0 to 7, so the edge falls between LEDs and no value is a mix.
        for (int c = 0; c < 16; ++c)
            expected.push_back(c < 8 ? 255 : 0);
    }
    EXPECT_EQ(FrameValues(6), expected);
    EXPECT_EQ(FrameValues(7), before7);
    ExpectShownAndUploaded(6);
    EXPECT_EQ(Stack().undoText(), "Import image");
    Stack().undo();
    EXPECT_EQ(FrameValues(6), before6);
}

TEST_F(EditMenuTest, AGifFillsOneFramePerPictureUpToTheLastFrame) {
    Connect(1);
    QTemporaryDir dir;
    const QString path = dir.filePath("two.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TwoFrameGif());
    // Closing flushes the buffered bytes to disk before the import reads the file by its path.
    file.close();
    FillPattern(0, 397, 1);
    ShowFrame(398);
    prompts.QueueFileName(path);
    Edit().ImportAction()->trigger();
    ASSERT_TRUE(JobsDone());
    // The first picture is all white and the second all black. They land in the current frame and
    // the one after it, and the page stays on the first.
    EXPECT_EQ(FrameValues(398), Values(192, 255));
    EXPECT_EQ(FrameValues(399), Values(192, 0));
    EXPECT_EQ(FrameValues(397)[0], 1);
    ExpectShownAndUploaded(398);
    ShowFrame(399);
    prompts.QueueFileName(path);
    Edit().ImportAction()->trigger();  // room for the first picture only
    ASSERT_TRUE(JobsDone());
    // Frame 399 was black from the import before, so 255 shows that the first picture was taken
    // and the second dropped.
    EXPECT_EQ(FrameValues(399), Values(192, 255));
}

TEST_F(EditMenuTest, APictureQtCannotReadGivesAMessageAndChangesNothing) {
    Connect(1);
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    FillPattern(0, 0, 1);
    const Values before = FrameValues(0);
    const int steps = Stack().count();
    prompts.QueueFileName(path);
    Edit().ImportAction()->trigger();
    ASSERT_TRUE(JobsDone());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Messages()[0].text.startsWith("Cannot read the picture " + path + ": "))
        << prompts.Messages()[0].text.toStdString();
    // Some reason must follow the prefix, but its wording is left open.
    EXPECT_GT(prompts.Messages()[0].text.size(), ("Cannot read the picture " + path + ": ").size());
    EXPECT_EQ(FrameValues(0), before);
    EXPECT_EQ(Stack().count(), steps);
}

TEST_F(EditMenuTest, APipeOrAFolderChosenForImportIsRefusedWithoutOpeningIt) {
    Connect(1);
    QTemporaryDir dir;
    // Opening a pipe would wait for a writer for ever.
    const QString pipe = dir.filePath("pipe.png");
    // The mkfifo call needs a name that does not exist yet, which the fresh temporary folder
    // provides.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int steps = Stack().count();
    const std::pair<QString, QString> cases[] = {{pipe, "not a regular file"},
                                                 {dir.path(), "is a folder"}};
    for (const auto& [path, reason] : cases) {
        prompts.QueueFileName(path);
        Edit().ImportAction()->trigger();
        ASSERT_TRUE(JobsDone()) << path.toStdString();
        ASSERT_FALSE(prompts.Messages().empty());
        // Messages from both cases pile up, so the latest is compared. The two-argument form of
        // arg() replaces both markers in one pass, so a percent sign in the path cannot be taken
        // for a marker.
        EXPECT_EQ(prompts.Messages().back().text,
                  QStringLiteral("Cannot read the picture %1: %2").arg(path, reason));
    }
    EXPECT_EQ(Stack().count(), steps);
}

}  // namespace
}  // namespace qmx::test
