/*
 * Drives the main window with simulated mouse and menu input and compares what a virtual board
 * wrote to its record file with the commands built from the frame store. Each upload test starts
 * the board, connects, counts the reports already recorded, acts, then waits for the record to
 * grow and compares only the new reports. The count must be taken before the action, because
 * connecting itself may add reports. Expected commands describe the store's frame at the moment
 * they are built, so it matters whether that happens before or after an edit.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "../faults/tool_fixture.h"
#include "brightness_form.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "data_commands.h"
#include "draw_controller.h"
#include "drawing.h"
#include "edit_menu.h"
#include "frame_actions.h"
#include "frame_store.h"
#include "frame_timeline.h"
#include "led_setting_dialog.h"
#include "main_form.h"
#include "scripted_user_prompts.h"
#include "status_light.h"

namespace qmx::test {
namespace {

// Command bytes of a text as the record shows them: report id 00, the bytes, zeros up to 65.
QString RecordBytesOf(const std::string& text) {
    QStringList tokens{QStringLiteral("00")};
    for (const QString& token : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts)) {
        tokens << token.toUpper();
    }
    // A text of 20 bytes gives 21 tokens with the report id, so 44 zeros follow; a text already
    // long enough is left uncut.
    while (tokens.size() < 65)
        tokens << QStringLiteral("00");
    return tokens.join(' ');
}

class ToolAgainstVirtualBoard : public ToolFixture {
protected:
    // The file is read anew on each call, so polling sees new reports. The time before the first
    // blank is dropped, since it differs from run to run, and the empty piece after the final
    // newline is skipped. A file that cannot be opened counts as no reports.
    QStringList RecordedReports() const {
        QFile file(RecordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList reports;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int blank = line.indexOf(' ');
            if (blank > 0)
                reports << QString::fromLatin1(line.mid(blank + 1));
        }
        return reports;
    }
};

TEST_F(ToolAgainstVirtualBoard, DrawnSelectionReachesTheBoardAsExactDataCommands) {
    ASSERT_TRUE(StartBoard({"--arrangement", "5"}));
    ShowAndConnect();
    EXPECT_EQ(CurrentChipType(), 4);  // the board reported a 4021
    EXPECT_FALSE(form->ChipSelector()->isEnabled());
    const int before = RecordedReports().size();

    // Set before the mouse input: the release opens the dialog, and this handler answers it in the
    // user's place. The cast is unchecked, so no other kind of dialog may appear here.
    prompts.SetModalHandler([](QDialog& dialog) {
        static_cast<CDlgSetting&>(dialog).ValueEdit()->setText(QStringLiteral("128"));
        return int(QDialog::Accepted);
    });
    CColorGrid* grid = form->PwmPage()->Grid();
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(31, 31));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(80, 80));

    // Built after the edit, so it holds the new values.
    const std::vector<std::string> expected = BuildDataCommands(0x09);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RecordedReports().size() >= before + static_cast<int>(expected.size()); },
        3000));
    const QStringList reports = RecordedReports().mid(before);
    ASSERT_EQ(reports.size(), 3);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reports[static_cast<int>(i)], RecordBytesOf(expected[i]));
    }
    // Released on a grid line: cells 1..2 in both directions hold 128, cell 3 keeps 255.
    EXPECT_EQ(FrameStore().Frame(4, 0)[1 * 16 + 1], 128);
    EXPECT_EQ(FrameStore().Frame(4, 0)[2 * 16 + 2], 128);
    EXPECT_EQ(FrameStore().Frame(4, 0)[3 * 16 + 3], 255);
}

TEST_F(ToolAgainstVirtualBoard, DrawnLineReachesTheBoard) {
    ASSERT_TRUE(StartBoard({"--arrangement", "5"}));
    ShowAndConnect();
    const FrameShape shape = CFrameStore::Shape(4);  // 4021, 9 x 16
    const auto frame = FrameStore().Frame(4, 0);
    // A copy, so drawing the expected line leaves the store alone, while frame stays a view that
    // shows later edits.
    std::vector<std::uint8_t> expected(frame.begin(), frame.end());
    DrawLine({std::span(expected), shape.rows, shape.columns}, {0, 0}, {15, 8}, 90);
    const int before = RecordedReports().size();

    CDrawController& drawing = *form->PwmPage()->Drawing();
    drawing.SetBrightness(90);
    drawing.SetTool(DrawTool::Line);
    CColorGrid* grid = form->PwmPage()->Grid();
    const auto centre = [](int column, int row) {
        return QPoint(GRID_MARGIN + GRID_CELL_WIDTH * column + 12,
                      GRID_MARGIN + GRID_CELL_HEIGHT * row + 12);
    };
    QTest::mousePress(grid, Qt::LeftButton, {}, centre(0, 0));
    // The final line crosses column 7 at about row 3.7, so a cell left over from this preview
    // towards row 3 can show up in the comparison below.
    QTest::mouseMove(grid, centre(7, 3));
    QTest::mouseMove(grid, centre(15, 8));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, centre(15, 8));
    ASSERT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), expected);

    // The preview sent nothing; the release sent the frame with the line, once.
    const std::vector<std::string> commands = BuildDataCommands(0x09);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RecordedReports().size() >= before + static_cast<int>(commands.size()); },
        3000));
    // The wait above ends as soon as enough reports exist; this pause lets a surplus one arrive
    // and fail the exact count.
    QTest::qWait(200);
    const QStringList reports = RecordedReports().mid(before);
    ASSERT_EQ(reports.size(), static_cast<int>(commands.size()));
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(reports[static_cast<int>(i)], RecordBytesOf(commands[i]));
}

TEST_F(ToolAgainstVirtualBoard, FrameInsertAndTimelineClickReachTheBoard) {
    ASSERT_TRUE(StartBoard({"--arrangement", "5"}));
    ShowAndConnect();
    ASSERT_EQ(CurrentChipType(), 4);
    auto frame0 = FrameStore().Frame(4, 0);
    for (std::size_t i = 0; i < frame0.size(); ++i)
        frame0[i] = static_cast<std::uint8_t>(i + 1);
    // Kept from before the insert, which moves these values 1 to 144 to frame 1.
    const std::vector<std::string> pattern = BuildDataCommands(0x09);
    // Each step's upload as the board records it, after the reports before it.
    const auto expectUpload = [this](const std::vector<std::string>& texts, int before) {
        // A failed ASSERT leaves only this lambda, and the test goes on.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return RecordedReports().size() >= before + static_cast<int>(texts.size()); },
            3000));
        const QStringList reports = RecordedReports().mid(before);
        ASSERT_EQ(reports.size(), static_cast<int>(texts.size()));
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(reports[static_cast<int>(i)], RecordBytesOf(texts[i]));
    };

    int before = RecordedReports().size();
    form->EditMenu()->FrameActions().Action(FrameSequenceOp::Insert)->trigger();
    expectUpload(BuildDataCommands(0x09), before);  // the new dark frame 0
    EXPECT_TRUE(std::ranges::all_of(FrameStore().Frame(4, 0), [](auto v) { return v == 0; }));

    // Lets the insert's reports finish before the new count, so none is taken for the click's.
    Settle();
    before = RecordedReports().size();
    CFrameTimeline* timeline = form->PwmPage()->Timeline();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, timeline->SlotRect(1).center());
    expectUpload(pattern, before);  // the pattern, now frame 1
}

TEST_F(ToolAgainstVirtualBoard, ClosingTheWindowSendsDisconnect) {
    ASSERT_TRUE(StartBoard());
    ShowAndConnect();
    form->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The emptiness check comes first because last() needs an element.
            return !RecordedReports().isEmpty() &&
                   RecordedReports().last().startsWith("00 01 00 00");
        },
        3000));
}

}  // namespace
}  // namespace qmx::test
