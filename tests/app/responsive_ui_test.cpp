// The UI thread never waits for the board and never handles other events inside a send: undo,
// redo, uploads, mode tables, the global current and playback ticks only queue their reports, so
// nothing (a second redo, the board's reply that changes the chip, a dialog) can run inside them.
#include <QAction>
#include <QSlider>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <functional>

#include "abms_form.h"
#include "app_fixture.h"
#include "edit_menu.h"
#include "hotplug_monitor.h"

namespace qmx::test {
namespace {

// An action on the main window; the undo history is the Edit menu's.
using FormAction = std::function<void(CMainForm&)>;

struct BlockingCase {
    const char* name;
    FormAction prepare;
    FormAction act;
};

void PrintTo(const BlockingCase& c, std::ostream* out) {
    *out << c.name;
}

QUndoGroup& UndoOf(CMainForm& form) {
    return form.EditMenu()->Undo();
}

class NoWaitTest : public AppTest, public ::testing::WithParamInterface<BlockingCase> {};

TEST_P(NoWaitTest, ReturnsAtOnceAndRunsNoOtherEventWhileTheBoardHoldsAWrite) {
    Connect(1);
    GetParam().prepare(*form);
    Settle();
    fake->HoldWrites(true);
    ASSERT_TRUE(link->SendCommand("06 00", true, true, false));  // the board holds this write
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));

    bool inside = true;
    bool ranInside = false;
    QTimer::singleShot(0, [&] { ranInside = inside; });
    const auto start = std::chrono::steady_clock::now();
    GetParam().act(*form);
    inside = false;
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE(ranInside) << "an event was handled inside the send";
    EXPECT_LT(took, 100ms) << "the UI thread waited for the board";
    EXPECT_TRUE(link->writeBusy);  // the reports are queued behind the held write
    fake->HoldWrites(false);
    Settle();
    EXPECT_GT(WrittenTexts().size(), 1);
}

const FormAction kNothing = [](CMainForm&) {};

INSTANTIATE_TEST_SUITE_P(
    Sends, NoWaitTest,
    ::testing::Values(
        BlockingCase{"FrameUpload", kNothing, [](CMainForm& f) { f.PwmPage()->MoveRight(); }},
        BlockingCase{"Undo", [](CMainForm& f) { f.PwmPage()->OnAllOn(); },
                     [](CMainForm& f) { UndoOf(f).undo(); }},
        BlockingCase{"Redo",
                     [](CMainForm& f) {
                         f.PwmPage()->OnAllOn();
                         UndoOf(f).undo();
                     },
                     [](CMainForm& f) { UndoOf(f).redo(); }},
        BlockingCase{"GlobalCurrent", kNothing, [](CMainForm& f) { f.GccSlider()->setValue(100); }},
        BlockingCase{"PlaybackStart", kNothing,
                     [](CMainForm& f) {
                         f.PwmPage()->OnPlayStop();
                         f.PwmPage()->StopPlayback();
                     }},
        BlockingCase{"PlaybackTick", kNothing,
                     [](CMainForm& f) {
                         f.PwmPage()->OnPlayStop();
                         f.PwmPage()->OnTick();
                         f.PwmPage()->StopPlayback();
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, QuickRedosAgainstASlowBoardRestoreEveryStep) {
    Connect(1);
    fake->SetWriteDelay(15ms);  // each report takes a while, as on a slow board
    QUndoGroup& undo = form->EditMenu()->Undo();
    for (int frame = 10; frame < 19; ++frame) {
        Pwm().GoToFrame(frame);
        Pwm().OnAllOn();
    }
    for (int i = 0; i < 9; ++i)
        undo.undo();
    for (int i = 0; i < 9; ++i)
        form->EditMenu()->RedoAction()->trigger();  // nine quick Ctrl+Y

    EXPECT_FALSE(undo.canRedo());
    for (int frame = 10; frame < 19; ++frame) {
        const auto values = FrameStore().Frame(0, frame);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](auto v) { return v == 255; }))
            << "frame " << frame << " was not restored";
    }
    // The board ends with the frame the last redo showed, sent whole.
    ASSERT_TRUE(link->WaitWhileBusy(5s));
    const QStringList written = WrittenTexts();
    ASSERT_GE(written.size(), 4);
    EXPECT_TRUE(written[written.size() - 4].startsWith("09 01"));
    EXPECT_TRUE(written.last().startsWith("09 ff"));
    EXPECT_TRUE(written.last().contains("ff ff ff ff"));
}

TEST_F(AppTest, ChipChangeFromABoardReplyDuringAnUploadEndsWithTheNewChipsFrameWhole) {
    Connect(1);
    fake->SetWriteDelay(20ms);
    Pwm().OnAllOn();  // an undo step of the old chip
    Pwm().MoveRight();
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));

    // Unplugged and another board plugged in while the upload is being written; its reply
    // changes the chip.
    fake->RemoveDevice(kBoardPath);
    form->Hotplug()->InjectRemoval();
    const std::string second = "/dev/hidraw-second";
    fake->AddDevice({second, 0x0483, 0x5750, 0x0200});
    form->Hotplug()->InjectArrival();
    std::vector<std::uint8_t> reply(REPORT_LENGTH, 0);
    reply[1] = 0x01;
    reply[2] = 5;  // a 4021
    fake->PushInput(second, reply);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CurrentChipType() == 4 && form->Status() == ConnectStatus::Connected; },
        3000));
    // The history of the old chip is gone; at most the new chip's own first step is there.
    const QUndoStack* history = form->EditMenu()->Undo().activeStack();
    ASSERT_NE(history, nullptr);
    EXPECT_LE(history->count(), 1) << history->undoText().toStdString();
    EXPECT_NE(history->undoText(), QStringLiteral("Move Right"));

    Pwm().MoveLeft();
    ASSERT_TRUE(link->WaitWhileBusy(3s));
    // Only whole frames of the new chip reach the new board: three segments each.
    const auto written = fake->Written(second);
    int segments = 0;
    for (const auto& report : written) {
        if (report[1] != 0x09)
            continue;
        ++segments;
        if (report[2] == 0xff) {
            EXPECT_EQ(segments, 3) << "a torn frame";
            segments = 0;
        }
    }
    EXPECT_EQ(segments, 0);
    EXPECT_EQ(written.back()[1], 0x09);
    EXPECT_EQ(written.back()[2], 0xff);
}

}  // namespace
}  // namespace qmx::test
