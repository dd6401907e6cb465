// The tool keeps driving a slow or busy board while the user works: playback goes on while the LED
// Setting dialog is open, and quick redos against a slow board leave the board and the frames as
// the history says.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QSpinBox>
#include <QTest>
#include <QUndoGroup>

#include "../faults/tool_fixture.h"
#include "brightness_form.h"
#include "color_grid.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "edit_menu.h"

namespace qmx::test {
namespace {

class ResponsiveTool : public ToolFixture {
protected:
    // Recorded frame uploads: reports whose command byte is the frame data code.
    int RecordedFrameSegments() const {
        int n = 0;
        for (const Recorded& r : Record()) {
            if (r.bytes.size() > 1 && r.bytes[1] == 0x09)
                ++n;
        }
        return n;
    }
};

TEST_F(ResponsiveTool, PlaybackKeepsUploadingWhileTheLedSettingDialogIsOpen) {
    ASSERT_TRUE(StartBoard({"--report-delay", "1"}));
    ShowAndConnect();
    CBrightnessForm& pwm = *form->PwmPage();
    pwm.IntervalSpin()->setValue(1);
    pwm.OnPlayStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return RecordedFrameSegments() > 8; }, 3000 * kSlowdown));

    int duringDialog = 0;
    prompts.SetModalHandler([&](QDialog&) {
        // The dialog's own event loop runs while it is open.
        const int before = RecordedFrameSegments();
        QTest::qWait(600);
        duringDialog = RecordedFrameSegments() - before;
        return int(QDialog::Rejected);
    });
    CColorGrid* grid = pwm.Grid();
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(31, 31));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(31, 31));
    pwm.OnPlayStop();
    // Interval 1 is a frame every 30 ms: 600 ms give about 20 frames of 3 segments each.
    EXPECT_GE(duringDialog, 15 / kSlowdown);
}

TEST_F(ResponsiveTool, QuickRedosAgainstASlowBoardEndWithTheLastRedoneFrameOnTheBoard) {
    ASSERT_TRUE(StartBoard({"--report-delay", "30"}));
    ShowAndConnect();
    CBrightnessForm& pwm = *form->PwmPage();
    QUndoGroup& undo = form->EditMenu()->Undo();
    for (int frame = 10; frame < 19; ++frame) {
        pwm.GoToFrame(frame);
        pwm.OnAllOn();
    }
    for (int i = 0; i < 9; ++i)
        undo.undo();
    Settle();
    for (int i = 0; i < 9; ++i) {
        form->EditMenu()->RedoAction()->trigger();
        QTest::qWait(5);
    }
    EXPECT_FALSE(undo.canRedo());
    for (int frame = 10; frame < 19; ++frame) {
        const auto values = FrameStore().Frame(CurrentChipType(), frame);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](auto v) { return v == 255; }))
            << "frame " << frame;
    }
    ASSERT_TRUE(link->WaitWhileBusy(10s));
    // The board takes a report every 30 ms: wait until its record stops growing.
    std::size_t recorded = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::qWait(200);
            const std::size_t now = Record().size();
            const bool still = now == recorded;
            recorded = now;
            return still;
        },
        5000));
    // The last upload on the board is the frame of the last redo, whole.
    const std::vector<std::string> expected = BuildDataCommands(0x09);
    const auto record = Record();
    ASSERT_GE(record.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& got = record[record.size() - expected.size() + i].bytes;
        const std::vector<std::uint8_t> want = HexTextToBytes(expected[i]);
        for (std::size_t b = 0; b < want.size(); ++b)
            EXPECT_EQ(got[b + 1], want[b]) << "segment " << i << " byte " << b;
    }
}

}  // namespace
}  // namespace qmx::test
