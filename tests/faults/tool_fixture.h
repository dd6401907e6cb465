// The tool (main window offscreen, real link) against virtual board processes in a private
// boards folder, with a heartbeat that measures how long the UI thread is ever kept from its
// event loop, and the process's resident memory.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <memory>

#include "board_process.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "frame_store.h"
#include "job_runner.h"
#include "led_setting_dialog.h"
#include "main_form.h"
#include "scripted_user_prompts.h"
#include "status_light.h"

namespace qmx::test {

using namespace std::chrono_literals;

// Sanitizer builds run several times slower; time limits for the tool's own reactions grow.
// AddressSanitizer keeps freed memory in quarantine (up to 256 MB), so resident memory says
// nothing about leaks there; its leak checker covers them instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryFigures = false;
#else
inline constexpr bool kMemoryFigures = true;
#endif
// Longest the UI thread may be kept from its event loop.
inline constexpr int kStallLimitMs = 500 * kSlowdown;

// Ticks every 10 ms on the UI thread and keeps the longest gap between two ticks.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { maxGapMs_ = std::max(maxGapMs_, clock_.restart()); });
    }
    void Start() {
        maxGapMs_ = 0;
        clock_.start();
        timer_.start(10);
    }
    qint64 MaxGapMs() const { return maxGapMs_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 maxGapMs_ = 0;
};

// Resident set size of this process in KiB.
inline long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class ToolFixture : public ::testing::Test {
protected:
    ToolFixture() : scoped(prompts) {
        qputenv("QMX40XX_BOARD_DIR", dir.path().toUtf8());
        FrameStore() = CFrameStore();
        SetCurrentChipType(0);
        CDlgSetting::ResetRemembered();
    }
    ~ToolFixture() override {
        form.reset();
        link.reset();
        board.Stop();
    }

    bool StartBoard(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--headless", "--record", RecordPath().toStdString()};
        args.insert(args.end(), extra.begin(), extra.end());
        return board.Start(QMX_VIRTUAL_BOARD, args);
    }

    // A kill -9 leaves the socket file behind; the tool must take the board's end as the unplug.
    void KillBoardHard() { board.Kill(SIGKILL); }

    void ShowTool(std::chrono::milliseconds keepAlive = 2000ms) {
        LinkOptions options;
        options.keepAlivePeriod = keepAlive;
        link = std::make_unique<CHUSBUtils>(options);
        form = std::make_unique<CMainForm>(link.get());
        form->show();
    }

    bool WaitForStatus(ConnectStatus status, int ms) {
        return QTest::qWaitFor([&] { return form->Status() == status; }, ms);
    }

    // Shows the tool with a fast probe and waits until the board has answered and what the
    // connection sends (all on, the first frame) has been written.
    void ShowAndConnect() {
        ShowTool(100ms);
        ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
        Settle();
    }

    void Settle() {
        link->WaitWhileBusy(1s);
        QTest::qWait(50);
    }

    QString RecordPath() const { return dir.filePath("record.txt"); }

    // The recorded reports: microseconds since the board started, and the 65 bytes.
    struct Recorded {
        long long micros;
        std::vector<int> bytes;
    };
    std::vector<Recorded> Record() const {
        std::vector<Recorded> out;
        QFile file(RecordPath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 66)
                continue;
            Recorded r{fields[0].toLongLong(), {}};
            for (int i = 1; i < 66; ++i)
                r.bytes.push_back(fields[i].toInt(nullptr, 16));
            out.push_back(std::move(r));
        }
        return out;
    }

    // Lets the long work of a menu command (Load Data, exports, import) end on its worker thread
    // and its result arrive.
    bool JobsDone(int ms = 10000) {
        return QTest::qWaitFor([&] { return !form->Jobs().Busy(); }, ms);
    }

    QString LogText() const { return form->LogPane()->toPlainText(); }

    QTemporaryDir dir;
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped;
    BoardProcess board;
    std::unique_ptr<CHUSBUtils> link;
    std::unique_ptr<CMainForm> form;
    Heartbeat heartbeat;
};

}  // namespace qmx::test
