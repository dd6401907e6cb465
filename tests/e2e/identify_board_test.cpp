// Board > Identify against a virtual board: its record shows the three blinks and then the
// current frame, and the frame store and its undo history are as they were.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "../faults/tool_fixture.h"
#include "board_identify.h"
#include "board_menu.h"
#include "brightness_form.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "edit_menu.h"
#include "frame_undo.h"

namespace qmx::test {
namespace {

// The report a command text becomes: report id 0, the bytes, zeros up to 65.
std::vector<int> ReportOf(const std::string& text) {
    const Report report = FrameOutputReport(HexTextToBytes(text));
    return {report.begin(), report.end()};
}

class IdentifyAgainstVirtualBoard : public ToolFixture {};

TEST_F(IdentifyAgainstVirtualBoard, IdentifyBlinksTheBoardThreeTimesThenShowsTheCurrentFrameAgain) {
    ASSERT_TRUE(StartBoard({"--name", "alpha", "--serial", "QX-0001"}));
    ShowAndConnect();
    // A frame of its own, shown and sent, so that what comes back is told from ALL ON.
    FrameStore().SetCurrentFrame(7);
    FrameStore().Frame(0, 7)[5] = 99;
    form->PwmPage()->GoToFrame(7);
    Settle();
    const std::vector<std::uint8_t> before(FrameStore().Table(0).begin(),
                                           FrameStore().Table(0).end());
    const int undoIndex = form->EditMenu()->History().Stack().index();
    const std::size_t recorded = Record().size();

    form->BoardMenu()->IdentifyAction()->trigger();
    std::vector<std::vector<int>> expected;
    for (const SendStep& step : IdentifySteps())
        expected.push_back(ReportOf(step.text));
    for (const std::string& segment : BuildDataCommands(CMD_PWM_FRAME_DATA))
        expected.push_back(ReportOf(segment));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Record().size() >= recorded + expected.size(); }, 10000));
    Settle();

    const std::vector<Recorded> record = Record();
    ASSERT_EQ(record.size(), recorded + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(record[recorded + i].bytes, expected[i]) << "report " << i;
    // Each blink stays on (or off) for the pause before the next report.
    for (std::size_t i = 1; i <= IdentifySteps().size(); ++i) {
        EXPECT_GE(record[recorded + i].micros - record[recorded + i - 1].micros,
                  std::chrono::microseconds(kIdentifyBlinkPause).count())
            << "after report " << i - 1;
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), FrameStore().Table(0).begin()));
    EXPECT_EQ(FrameStore().CurrentFrame(), 7);
    EXPECT_EQ(form->EditMenu()->History().Stack().index(), undoIndex);
    EXPECT_TRUE(LogText().contains("Board alpha blinks all its LEDs 3 times."));
}

}  // namespace
}  // namespace qmx::test
