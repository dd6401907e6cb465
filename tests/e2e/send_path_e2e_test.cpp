// What reaches the board in use while boards come and go, values change in bursts, the window
// closes during playback or the board is killed: the board's record is the judge.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "../faults/tool_fixture.h"
#include "brightness_form.h"
#include "command_protocol.h"
#include "frame_store.h"
#include "main_form.h"

namespace qmx::test {
namespace {

class SendPathE2e : public ToolFixture {
protected:
    void StartFastPlayback() {
        form->PwmPage()->IntervalSpin()->setValue(1);
        form->PwmPage()->OnPlayStop();
        ASSERT_TRUE(form->PwmPage()->IsPlaying());
    }

    // Frame uploads in the record: each must be its segments 01, 02, ... ff in a row. Returns
    // how many whole uploads there were; a torn one fails the test.
    int WholeUploads() {
        int whole = 0;
        int expected = 1;  // the segment number the next frame report must carry
        for (const Recorded& r : Record()) {
            if (r.bytes[1] != CMD_PWM_FRAME_DATA) {
                EXPECT_EQ(expected, 1) << "an upload cut by another report at " << r.micros;
                expected = 1;
                continue;
            }
            const int segment = r.bytes[2];
            if (segment == 0xff) {
                EXPECT_GT(expected, 1) << "an upload of its last segment only at " << r.micros;
                ++whole;
                expected = 1;
            } else {
                EXPECT_EQ(segment, expected) << "segment out of order at " << r.micros;
                expected = segment + 1;
            }
        }
        EXPECT_EQ(expected, 1) << "the last upload is torn";
        return whole;
    }
};

TEST_F(SendPathE2e, BoardsComingAndGoingBesideTheBoardInUseNeverCutItsUploads) {
    ASSERT_TRUE(StartBoard());
    ShowAndConnect();
    StartFastPlayback();
    for (int i = 0; i < 8; ++i) {
        BoardProcess other;
        ASSERT_TRUE(
            other.Start(QMX_VIRTUAL_BOARD, {"--headless", "--name", "other" + std::to_string(i)}));
        QTest::qWait(80);
        other.Stop();
        // Every removal reaches the link as the hot-plug monitor reports it.
        form->OnDeviceRemoval();
        QTest::qWait(40);
    }
    form->PwmPage()->StopPlayback();
    Settle();
    EXPECT_GT(WholeUploads(), 10);
    EXPECT_EQ(form->Status(), ConnectStatus::Connected);
}

TEST_F(SendPathE2e, BurstOfGlobalCurrentStepsEndsOnTheSlidersValue) {
    ASSERT_TRUE(StartBoard());
    ShowAndConnect();
    QSlider* gcc = form->GccSlider();
    gcc->setValue(0);
    Settle();
    gcc->setFocus();
    for (int i = 0; i < 120; ++i)
        QTest::keyClick(gcc, Qt::Key_Right);
    EXPECT_EQ(gcc->value(), 120);
    ASSERT_TRUE(link->WaitWhileBusy(5s));
    QTest::qWait(50);
    int last = -1;
    for (const Recorded& r : Record()) {
        if (r.bytes[1] == CMD_GLOBAL_CURRENT)
            last = r.bytes[2];
    }
    EXPECT_EQ(last, 120);
    EXPECT_FALSE(LogText().contains("Another data was sending now"));
}

TEST_F(SendPathE2e, ClosingDuringPlaybackEndsWithAWholeFrameAndTheDisconnect) {
    ASSERT_TRUE(StartBoard());
    ShowAndConnect();
    StartFastPlayback();
    QTest::qWait(300);
    // What the application does at the end: the window closes, then the link drains and stops.
    form->close();
    link->Shutdown(2s);
    const std::vector<Recorded> record = Record();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back().bytes[1], 0x01);
    EXPECT_EQ(record.back().bytes[2], 0x00);  // CMD_DISCONNECT, last
    EXPECT_GT(WholeUploads(), 3);
}

TEST_F(SendPathE2e, AfterTheBoardIsKilledDuringPlaybackPlayWithoutABoardAnimates) {
    ASSERT_TRUE(StartBoard());
    ShowAndConnect();
    StartFastPlayback();
    QTest::qWait(200);
    KillBoardHard();
    form->OnDeviceRemoval();
    ASSERT_TRUE(WaitForStatus(ConnectStatus::NoDevice, 5000));
    EXPECT_FALSE(link->writeBusy);
    if (form->PwmPage()->IsPlaying())
        form->PwmPage()->OnPlayStop();
    form->PwmPage()->OnPlayStop();
    ASSERT_TRUE(form->PwmPage()->IsPlaying());
    EXPECT_TRUE(QTest::qWaitFor([] { return FrameStore().CurrentFrame() >= 5; }, 3000));
    form->PwmPage()->StopPlayback();
}

}  // namespace
}  // namespace qmx::test
