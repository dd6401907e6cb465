// Prints the longest stall of the tool's UI thread while the link is under load, measured offscreen
// against virtual board processes. A 1 ms precise timer on the UI thread beats throughout; the
// largest gap between two beats is the longest time the event loop did not run. Cases:
//   slow upload   20 edits uploaded one after another to a board taking a report every 100 ms;
//   playback      playing at interval 1 (30 ms) to a board taking a report every 1 ms;
//   redo storm    nine edits, nine undos and nine quick redos against the 100 ms board;
//   stopped board the board's process stopped (SIGSTOP) and 20 hot-plug events, each a search
//                 that opens it twice.
// The first figure is the idle baseline: the same heartbeat with nothing to do.
// Usage: ui_stall_figures
#include <signal.h>

#include <QApplication>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoGroup>
#include <chrono>
#include <cstdio>
#include <memory>

#include "brightness_form.h"
#include "chusb_utils.h"
#include "edit_menu.h"
#include "heartbeat.h"
#include "hotplug_monitor.h"
#include "main_form.h"
#include "status_light.h"

using namespace std::chrono;
using qmx::CMainForm;

namespace {

class Board {
public:
    Board(const QString& name, QStringList options) {
        options << "--headless"
                << "--name" << name;
        process_.start(QStringLiteral(QMX_VIRTUAL_BOARD), options);
        started_ = process_.waitForStarted(3000) && process_.waitForReadyRead(3000);
    }
    ~Board() {
        Resume();
        process_.terminate();
        process_.waitForFinished(3000);
    }
    bool Started() const { return started_; }
    void Stop() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
    void Resume() { ::kill(static_cast<pid_t>(process_.processId()), SIGCONT); }

private:
    QProcess process_;
    bool started_ = false;
};

bool WaitConnected(CMainForm& form) {
    return QTest::qWaitFor([&] { return form.Status() == qmx::ConnectStatus::Connected; }, 8000);
}

void Report(const char* what, double ms) {
    std::printf("longest UI stall, %-58s %6.1f ms (goal < 16 ms)\n", what, ms);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("QMX40XX_BOARD_DIR", dir.path().toUtf8());
    QApplication app(argc, argv);
    auto link = std::make_unique<qmx::CHUSBUtils>();
    auto form = std::make_unique<CMainForm>(link.get());
    form->show();
    Heartbeat beat;
    qmx::CBrightnessForm& pwm = *form->PwmPage();

    // What the machine alone costs: the heartbeat with nothing to do. On a loaded machine the
    // scheduler's delays show here too, and every figure below includes them.
    QTest::qWait(500);
    beat.Start();
    QTest::qWait(3000);
    Report("idle (the machine's own scheduling delay):", beat.Stop());

    {
        Board slow("slow", {"--report-delay", "100"});
        if (!slow.Started() || !WaitConnected(*form)) {
            std::fprintf(stderr, "ui_stall_figures: the slow board did not connect\n");
            return 1;
        }
        QTest::qWait(300);

        // (a) Edits one after another while the board takes a report every 100 ms.
        beat.Start();
        for (int i = 0; i < 20; ++i) {
            i % 2 == 0 ? pwm.OnAllOn() : pwm.OnAllOff();
            pwm.MoveRight();
            QTest::qWait(50);
        }
        QTest::qWait(500);
        Report("20 edits uploaded to a --report-delay 100 board:", beat.Stop());

        // (c) Nine edits on nine frames, nine undos, nine quick redos.
        QUndoGroup& undo = form->EditMenu()->Undo();
        for (int i = 0; i < 9; ++i) {
            pwm.GoToFrame(10 + i);
            pwm.OnAllOn();
        }
        for (int i = 0; i < 9; ++i)
            undo.undo();
        QTest::qWait(200);
        beat.Start();
        for (int i = 0; i < 9; ++i) {
            undo.redo();
            QTest::qWait(5);
        }
        QTest::qWait(1500);
        Report("redo storm (9 quick redos, --report-delay 100 board):", beat.Stop());
    }
    (void)QTest::qWaitFor([&] { return form->Status() == qmx::ConnectStatus::NoDevice; }, 5000);

    {
        // (b) Playback at interval 1 against a board at full-speed USB pace.
        Board fast("fast", {"--report-delay", "1"});
        if (!fast.Started() || !WaitConnected(*form)) {
            std::fprintf(stderr, "ui_stall_figures: the fast board did not connect\n");
            return 1;
        }
        QTest::qWait(300);
        pwm.IntervalSpin()->setValue(1);
        pwm.LoopEndSpin()->setValue(399);
        beat.Start();
        pwm.OnPlayStop();
        QTest::qWait(3000);
        pwm.OnPlayStop();
        Report("3 s of playback at interval 1:", beat.Stop());

        // (g) A burst of 120 global current steps, a key every 5 ms: each step is a command
        // with a 20 ms lead pause, and a step still waiting takes the newer value.
        QSlider* gcc = form->GccSlider();
        gcc->setValue(0);
        link->WaitWhileBusy(std::chrono::seconds(2));
        gcc->setFocus();
        beat.Start();
        for (int i = 0; i < 120; ++i) {
            QTest::keyClick(gcc, Qt::Key_Right);
            QTest::qWait(5);
        }
        QTest::qWait(500);
        Report("120 global current steps, one every 5 ms:", beat.Stop());

        // (f) The board's process stopped; 20 hot-plug events, each a search.
        fast.Stop();
        QTest::qWait(100);
        beat.Start();
        double longestSearchMs = 0;
        for (int i = 0; i < 20; ++i) {
            const auto start = steady_clock::now();
            form->Hotplug()->InjectRemoval();
            longestSearchMs = std::max(
                longestSearchMs, duration<double, std::milli>(steady_clock::now() - start).count());
            pwm.OnAllOn();
            QTest::qWait(20);
        }
        std::printf("longest device search (two connects) with the board stopped:       %6.1f ms\n",
                    longestSearchMs);
        QTest::qWait(1500);
        Report("stopped board and 20 hot-plug events:", beat.Stop());
        fast.Resume();
    }

    form->close();
    form.reset();
    link->Shutdown();
    return 0;
}
