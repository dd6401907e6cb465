// The board link over the hidapi backend and the udev hot-plug monitor, against emulated boards:
// the connect sequence, exact reports, and a board pulled out and plugged in again.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "chusb_utils.h"
#include "command_protocol.h"
#include "emulated_boards.h"
#include "hotplug_monitor.h"
#include "plain_text_log_target.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;

Bytes ReportOf(const std::string& text) {
    const Report report = FrameOutputReport(HexTextToBytes(text));
    return Bytes(report.begin(), report.end());
}

class UsbLink : public ::testing::Test {
protected:
    UsbLink() : monitor(folder.path(), 1s) {
        LinkOptions options;
        options.backend = MakeHidapiBackend();
        options.keepAlivePeriod = 50ms;
        options.preWritePause = 1ms;
        options.writeTimeLimit = 500ms;
        options.readPollInterval = 20ms;
        link = std::make_unique<CHUSBUtils>(options);
        link->SetLogTarget(log);
        link->SetNotifyWindow(&window);
        link->SetVendorId(0x0483);
        link->SetProductId(0x5750);
        link->SetVersionNumber(0x0200);
        QObject::connect(link.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &window,
                         [this](int code) { arrangement = code; });
        // What the main window does on hot-plug events.
        QObject::connect(&monitor, &HotplugMonitor::DeviceArrived, &window, [this] {
            ++arrivals;
            if (!link->present)
                link->Open();
        });
        QObject::connect(&monitor, &HotplugMonitor::DeviceRemoved, &window, [this] {
            ++removals;
            if (link->present)
                link->Open();
        });
    }

    ~UsbLink() override { link->Shutdown(); }

    void Connect(int code) {
        boards.AnswerConnects(board, code);
        link->Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return link->boardReady.load(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrangement == code; }, 2000));
    }

    EmulatedBoards boards;
    int board = boards.Add({});
    QTemporaryDir folder;
    QObject window;
    HotplugMonitor monitor;
    std::shared_ptr<PlainTextLogTarget> log = std::make_shared<PlainTextLogTarget>();
    std::unique_ptr<CHUSBUtils> link;
    int arrangement = 0;
    int arrivals = 0;
    int removals = 0;
};

TEST_F(UsbLink, ConnectsAndWritesExactReports) {
    Connect(3);
    EXPECT_EQ(link->DevicePath(), boards.Board(board).node);
    const std::vector<std::string> texts = {"06 00", "05 80", "07 00",
                                            "09 00 01 02 03 04 05 06 07 08 09 0a 0b 0c"};
    for (const std::string& text : texts)
        ASSERT_TRUE(link->SendCommand(text, true, true, true));
    std::vector<SendStep> steps;
    for (const char* text : {"0b 01 02", "0b 03 04"})
        steps.push_back({text, 0ms, 2ms});
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, steps, true, true));
    ASSERT_TRUE(link->WaitWhileBusy(5000ms));
    std::vector<Bytes> expected;
    for (const std::string& text : texts)
        expected.push_back(ReportOf(text));
    for (const SendStep& step : steps)
        expected.push_back(ReportOf(step.text));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boards.OutputCount() >= expected.size(); }, 2000));
    EXPECT_EQ(boards.TakeOutputs(), expected);
}

// The board in use is pulled out while the link reads (idle) or while an upload is being written:
// the link reports no device and takes the board again when it is plugged back in.
TEST_F(UsbLink, FollowsTheBoardOutAndBackIn) {
    monitor.Start();
    for (const bool duringUpload : {false, true}) {
        SCOPED_TRACE(duringUpload ? "unplugged during an upload" : "unplugged while idle");
        Connect(2);
        if (duringUpload) {
            std::vector<SendStep> steps(40, SendStep{"09 00 ff", 0ms, 10ms});
            ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, steps, true, true));
            ASSERT_TRUE(QTest::qWaitFor([&] { return boards.OutputCount() > 0; }, 2000));
        }
        const int removalsBefore = removals;
        boards.Unplug(board);
        ASSERT_TRUE(QTest::qWaitFor([&] { return removals > removalsBefore; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link->present.load(); }, 5000));
        EXPECT_FALSE(link->boardReady.load());
        boards.TakeOutputs();

        const int arrivalsBefore = arrivals;
        arrangement = 0;
        boards.AnswerConnects(board, 2);
        boards.Plug(board);
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals > arrivalsBefore; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return link->boardReady.load(); }, 5000));
        EXPECT_EQ(link->DevicePath(), boards.Board(board).node);
        ASSERT_TRUE(link->SendCommand("06 00", true, true, true));
        ASSERT_TRUE(link->WaitWhileBusy(5000ms));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boards.OutputCount() > 0; }, 2000));
        EXPECT_EQ(boards.TakeOutputs(), std::vector<Bytes>{ReportOf("06 00")});
    }
}

// An upload cut short by the unplug must not leave the link busy: a program waiting for the link
// to go idle (qmxctl, the playback) would wait until its own limit. Disabled while the link's send
// path keeps a job that an Open without a device abandoned marked as running.
TEST_F(UsbLink, UnplugDuringAnUploadLeavesTheLinkIdle) {
    monitor.Start();
    Connect(2);
    std::vector<SendStep> steps(40, SendStep{"09 00 ff", 0ms, 10ms});
    ASSERT_TRUE(link->SendSeries(SendJobKind::FrameUpload, steps, true, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boards.OutputCount() > 0; }, 2000));
    boards.Unplug(board);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link->present.load(); }, 5000));
    EXPECT_TRUE(link->WaitWhileBusy(5000ms)) << log->Text().toStdString();
}

}  // namespace
}  // namespace qmx::test
