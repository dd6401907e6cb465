#include <QComboBox>
#include <QSpinBox>
#include <vector>

#include "app_fixture.h"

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
    FrameStore().Frame(0, 1)[0] = 77;
    const int logLines = LogEntries().size();
    Pwm().OnPlayStop();
    EXPECT_TRUE(Pwm().IsPreviewing());
    // The timer runs at the display interval (6 x the 2 ms unit of the fixture) and the grid
    // shows each frame.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FrameStore().CurrentFrame() == 1 && PwmValue(0, 0) == 77; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameStore().CurrentFrame() >= 3; }, 3000));
    Pwm().OnPlayStop();
    EXPECT_FALSE(Pwm().IsPreviewing());
    EXPECT_EQ(FrameStore().CurrentFrame(), 0);
    EXPECT_EQ(PwmValue(0, 0), 0);
    // Nothing was sent, so nothing was refused in the log either.
    Settle();
    EXPECT_TRUE(fake->Written(kBoardPath).empty());
    EXPECT_EQ(LogEntries().size(), logLines) << LogEntries().join(" | ").toStdString();
}

}  // namespace
}  // namespace qmx::test
