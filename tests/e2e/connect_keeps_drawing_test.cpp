// What a board hears when it connects, with the board's record as the judge: it always gets ALL ON
// after its connect answer; a dark current frame then holds full brightness (one undo step), and a
// drawn one is kept as drawn and uploaded right after the command, so the board ends showing it.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "../faults/tool_fixture.h"
#include "board_menu.h"
#include "brightness_form.h"
#include "color_grid.h"
#include "color_ref.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "edit_menu.h"
#include "frame_undo.h"

namespace qmx::test {
namespace {

// A report as the record writes it: report id 00, the command's bytes, zeros up to 65.
QString RecordLineOf(const std::string& text) {
    QStringList tokens{QStringLiteral("00")};
    for (const QString& token : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts))
        tokens << token.toUpper();
    while (tokens.size() < 65)
        tokens << QStringLiteral("00");
    return tokens.join(' ');
}

class ConnectKeepsDrawing : public ToolFixture {
protected:
    static QStringList Reports(const QString& record) {
        QFile file(record);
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

    // What the board received after the last ALL ON, once that command has arrived.
    static QStringList AfterAllOn(const QString& record) {
        const QString allOn = RecordLineOf(BuildCommand(CMD_ALL_ON, "00"));
        if (!QTest::qWaitFor([&] { return Reports(record).contains(allOn); }, 5000))
            return {QStringLiteral("no ALL ON")};
        const QStringList reports = Reports(record);
        return reports.mid(reports.lastIndexOf(allOn) + 1);
    }

    static QStringList UploadOfCurrentFrame() {
        QStringList lines;
        for (const std::string& text : BuildDataCommands(CMD_PWM_FRAME_DATA))
            lines << RecordLineOf(text);
        return lines;
    }

    // A drawing on the current frame of chip type 0, as the grid shows it.
    std::vector<std::uint8_t> Draw() {
        auto frame = FrameStore().Frame(0, FrameStore().CurrentFrame());
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : (i * 7) % 256);
        form->PwmPage()->ShowCurrentFrame();
        Settle();
        return {frame.begin(), frame.end()};
    }

    QUndoStack& Undo() { return form->EditMenu()->History().Stack(); }

    // The drawing is still the current frame and on the grid, no step was added, and the board
    // got it right after ALL ON.
    void ExpectDrawingKept(const std::vector<std::uint8_t>& drawing, const QString& record,
                           int undoSteps) {
        Settle();
        const auto frame = FrameStore().Frame(0, FrameStore().CurrentFrame());
        EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), drawing);
        EXPECT_EQ(ColorToValue(form->PwmPage()->Grid()->GetRow(0).GetCell(1).GetColor()),
                  drawing[1]);
        EXPECT_EQ(Undo().count(), undoSteps);
        EXPECT_EQ(AfterAllOn(record), UploadOfCurrentFrame());
    }
};

TEST_F(ConnectKeepsDrawing, ADarkFrameTakesFullBrightnessAsOneStep) {
    ASSERT_TRUE(StartBoard());
    ShowAndConnect();
    ASSERT_EQ(CurrentChipType(), 0);
    const auto frame = FrameStore().Frame(0, 0);
    EXPECT_TRUE(std::ranges::all_of(frame, [](std::uint8_t v) { return v == 255; }));
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_EQ(Undo().undoText(), "ALL ON");
    // ALL ON is the last word: the board lights every LED, as the grid shows.
    EXPECT_EQ(AfterAllOn(RecordPath()), QStringList{});
}

TEST_F(ConnectKeepsDrawing, AFrameDrawnBeforeTheFirstConnectIsKept) {
    ShowTool(100ms);
    const std::vector<std::uint8_t> drawing = Draw();
    ASSERT_TRUE(StartBoard());
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
    ExpectDrawingKept(drawing, RecordPath(), 0);
}

TEST_F(ConnectKeepsDrawing, ADrawingIsKeptOnAnUnplugAndReplug) {
    ASSERT_TRUE(StartBoard());
    ShowAndConnect();
    const std::vector<std::uint8_t> drawing = Draw();
    const int steps = Undo().count();
    KillBoardHard();
    ASSERT_TRUE(WaitForStatus(ConnectStatus::NoDevice, 5000));
    const QString again = dir.filePath("again.txt");
    ASSERT_TRUE(board.Start(QMX_VIRTUAL_BOARD, {"--headless", "--record", again.toStdString()}));
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
    ExpectDrawingKept(drawing, again, steps);
}

TEST_F(ConnectKeepsDrawing, ADrawingIsKeptOnABoardMenuSwitch) {
    const QString other = dir.filePath("other.txt");
    BoardProcess second;
    ASSERT_TRUE(board.Start(QMX_VIRTUAL_BOARD,
                            {"--headless", "--record", RecordPath().toStdString(), "--name", "a"}));
    ASSERT_TRUE(second.Start(QMX_VIRTUAL_BOARD, {"--headless", "--record", other.toStdString(),
                                                 "--name", "b", "--serial", "SN-B"}));
    ShowAndConnect();
    const std::vector<std::uint8_t> drawing = Draw();
    const int steps = Undo().count();
    QAction* entry = nullptr;
    for (QAction* action : form->BoardMenu()->Menu()->actions()) {
        if (QString(action->text()).remove(QRegularExpression("^&\\d ")).startsWith("b · SN-B"))
            entry = action;
    }
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Reports(other).size() > 0; }, 5000));
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
    ExpectDrawingKept(drawing, other, steps);
    form.reset();
    link.reset();
    second.Stop();
}

}  // namespace
}  // namespace qmx::test
