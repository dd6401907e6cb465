#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <algorithm>
#include <vector>

#include "app_fixture.h"
#include "data_commands.h"
#include "frame_keys.h"
#include "hotplug_monitor.h"

namespace qmx::test {
namespace {

TEST_F(AppTest, PingPongPlaysForthAndBackAndLoopStaysTheDefault) {
    Connect(1);
    EXPECT_EQ(Pwm().PlaybackOrderBox()->currentIndex(), CBrightnessForm::ORDER_LOOP);
    Pwm().SetPeriodUnit(std::chrono::seconds(10));  // the test ticks by hand
    Pwm().LoopEndSpin()->setValue(3);
    // Frames shown by n ticks after Play.
    const auto ticks = [this](int n) {
        std::vector<int> seen;
        for (int i = 0; i < n; ++i) {
            Settle();
            Pwm().OnTick();
            seen.push_back(FrameStore().CurrentFrame());
        }
        return seen;
    };
    Pwm().OnPlayStop();
    EXPECT_EQ(ticks(6), (std::vector<int>{1, 2, 0, 1, 2, 0}));
    Pwm().OnPlayStop();

    Pwm().PlaybackOrderBox()->setCurrentIndex(CBrightnessForm::ORDER_PING_PONG);
    Pwm().OnPlayStop();
    EXPECT_EQ(ticks(6), (std::vector<int>{1, 2, 1, 0, 1, 2}));
    // Every frame shown is uploaded while a board is attached.
    Settle();
    EXPECT_FALSE(WrittenTexts().isEmpty());
    Pwm().OnPlayStop();
    // A new start goes on from frame 0 again.
    Pwm().OnPlayStop();
    EXPECT_EQ(ticks(2), (std::vector<int>{1, 2}));
    Pwm().OnPlayStop();
}

TEST_F(AppTest, WithoutABoardPlayAnimatesTheGridAndSendsNothing) {
    form->show();
    Settle();
    ASSERT_FALSE(link->opened);
    const int logLines = LogEntries().size();
    // The timer runs at the display interval (6 x the 2 ms unit of the fixture) and the grid
    // shows each frame.
    PlayAndSeeThePreviewAnimate();
    EXPECT_FALSE(Pwm().IsPreviewing());
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    EXPECT_EQ(PwmValue(0, 0), 0);
    // Nothing was sent, so nothing was refused in the log either.
    Settle();
    EXPECT_TRUE(fake->Written(kBoardPath).empty());
    EXPECT_EQ(LogEntries().size(), logLines) << LogEntries().join(" | ").toStdString();
}

// The first value of every frame upload among the written texts, in hexadecimal.
QStringList UploadedFirstValues(const QStringList& written) {
    QStringList firsts;
    for (const QString& text : written) {
        if (text.startsWith(QStringLiteral("09 01 ")))
            firsts << text.section(QLatin1Char(' '), 2, 2);
    }
    return firsts;
}

TEST_F(AppTest, TicksWhileTheLinkWritesWaitForItAndOneIsKept) {
    Connect(1);
    // Every LED of frame f holds 0x10 + f, so an upload tells which frame it carries.
    for (int f = 0; f < 4; ++f)
        std::ranges::fill(FrameStore().Frame(0, f), static_cast<std::uint8_t>(0x10 + f));
    Pwm().SetPeriodUnit(std::chrono::seconds(10));  // the test ticks by hand
    fake->HoldWrites(true);
    Pwm().OnPlayStop();  // frame 0 goes out, and its first report is held
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    for (int i = 0; i < 3; ++i) {
        Pwm().OnTick();
        EXPECT_EQ(FrameStore().CurrentFrame(), 0) << "tick " << i << " overtook the link";
    }
    fake->HoldWrites(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameStore().CurrentFrame() == 1; }, 2000));
    Settle();
    // The three ticks while the link wrote made one step, and both frames went out whole.
    EXPECT_EQ(FrameStore().CurrentFrame(), 1);
    EXPECT_EQ(UploadedFirstValues(WrittenTexts()), (QStringList{"10", "11"}));
    EXPECT_EQ(WrittenTexts().size(), 2 * BuildDataCommands(CMD_PWM_FRAME_DATA).size());
    Pwm().OnPlayStop();
}

// Playback > "Play from current frame" starts on the frame shown and stops where it is; the
// navigation bar's Play/Stop (and Space) still starts at frame 1 and stops back on it.
TEST_F(AppTest, PlayFromCurrentFrameStartsAndStopsWhereTheFrameIs) {
    Connect(1);
    for (int f = 0; f < 8; ++f)
        std::ranges::fill(FrameStore().Frame(0, f), static_cast<std::uint8_t>(0x10 + f));
    Pwm().SetPeriodUnit(std::chrono::seconds(10));  // the test ticks by hand
    QAction* fromCurrent = form->FrameKeys()->PlayFromCurrent();
    EXPECT_EQ(fromCurrent->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Space));
    const auto frameSent = [this] {
        Settle();
        const QStringList firsts = UploadedFirstValues(WrittenTexts());
        ForgetWritten();
        return firsts;
    };

    Pwm().GoToFrame(5);
    frameSent();
    fromCurrent->trigger();
    EXPECT_TRUE(Pwm().IsPlaying());
    EXPECT_EQ(frameSent(), QStringList{"15"});  // the current frame first, no frame 0
    Pwm().OnTick();
    EXPECT_EQ(frameSent(), QStringList{"16"});
    fromCurrent->trigger();
    EXPECT_FALSE(Pwm().IsPlaying());
    EXPECT_EQ(FrameStore().CurrentFrame(), 6);
    EXPECT_TRUE(frameSent().isEmpty());  // the board keeps frame 6

    // It also stops a playback Play/Stop started, where it is.
    Pwm().OnPlayStop();
    EXPECT_EQ(frameSent(), QStringList{"10"});
    Pwm().OnTick();
    Pwm().OnTick();
    frameSent();
    fromCurrent->trigger();
    EXPECT_FALSE(Pwm().IsPlaying());
    EXPECT_EQ(FrameStore().CurrentFrame(), 2);
    EXPECT_TRUE(frameSent().isEmpty());

    // Play/Stop keeps rewinding: Stop shows and sends frame 0 again.
    Pwm().OnPlayStop();
    Pwm().OnTick();
    frameSent();
    Pwm().OnPlayStop();
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    EXPECT_EQ(frameSent(), QStringList{"10"});
}

TEST_F(AppTest, BoardGoneWhileATickWaitsLeavesPlayWithoutABoardAnimating) {
    Connect(1);
    Pwm().SetPeriodUnit(std::chrono::seconds(10));  // the test ticks by hand
    fake->HoldWrites(true);
    Pwm().OnPlayStop();
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    Pwm().OnTick();  // waits for the link
    // The board is killed while its upload is being written: the link drops what it had.
    fake->RemoveDevice(kBoardPath);
    form->Hotplug()->InjectRemoval();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::NoDevice; }, 2000));
    const std::size_t written = fake->Written(kBoardPath).size();
    // The playback still running goes on as a preview.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Pwm().OnTick();
            return FrameStore().CurrentFrame() >= 2;
        },
        2000));
    EXPECT_TRUE(Pwm().IsPreviewing());
    Pwm().OnPlayStop();

    // Play again without a board: the timer drives the preview.
    Pwm().SetPeriodUnit(2ms);
    PlayAndSeeThePreviewAnimate();
    EXPECT_EQ(fake->Written(kBoardPath).size(), written);
}

}  // namespace
}  // namespace qmx::test
