// Prints what a pencil stroke across the whole 12 x 16 grid costs, offscreen against a virtual
// board process taking a report every millisecond: the UI thread's longest stall (a 1 ms
// heartbeat, as in ui_stall_figures), how often the page queued a frame upload, and how often
// uploads reached the board (the board's record of the reports it received, with their times;
// the link's writer thread adds its own scheduling delays there). The stroke goes over all 192
// LEDs row by row, one mouse move per tick of a 4 ms timer (the time the stroke took shows the
// pace reached), with the left button and then with the right one. The first figure is the idle
// baseline: the same heartbeat with nothing to do.
// Usage: draw_stroke_figures
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "brightness_form.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "draw_controller.h"
#include "heartbeat.h"
#include "main_form.h"
#include "status_light.h"

using qmx::CMainForm;

namespace {

// Times (in microseconds of the board's clock) of the frame uploads the board received: the
// first data segment of each.
std::vector<long long> UploadTimes(const QString& record) {
    QFile file(record);
    std::vector<long long> times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int blank = line.indexOf(' ');
        if (blank > 0 && line.mid(blank + 1).startsWith("00 09 01"))
            times.push_back(line.left(blank).toLongLong());
    }
    return times;
}

// The most uploads that started within any 40 ms.
int MostIn40Ms(const std::vector<long long>& times) {
    int most = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::size_t j = i;
        while (j < times.size() && times[j] - times[i] < 40000)
            ++j;
        most = std::max(most, static_cast<int>(j - i));
    }
    return most;
}

QPoint Centre(int column, int row) {
    return {qmx::GRID_MARGIN + qmx::GRID_CELL_WIDTH * column + qmx::GRID_CELL_WIDTH / 2,
            qmx::GRID_MARGIN + qmx::GRID_CELL_HEIGHT * row + qmx::GRID_CELL_HEIGHT / 2};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("QMX40XX_BOARD_DIR", dir.path().toUtf8());
    QApplication app(argc, argv);
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    QProcess board;
    board.start(QStringLiteral(QMX_VIRTUAL_BOARD),
                {"--headless", "--name", "stroke", "--arrangement", "1", "--report-delay", "1",
                 "--record", record});
    if (!board.waitForStarted(3000) || !board.waitForReadyRead(3000)) {
        std::fprintf(stderr, "draw_stroke_figures: the virtual board did not start\n");
        return 1;
    }
    auto link = std::make_unique<qmx::CHUSBUtils>();
    auto form = std::make_unique<CMainForm>(link.get());
    form->show();
    if (!QTest::qWaitFor([&] { return form->Status() == qmx::ConnectStatus::Connected; }, 8000)) {
        std::fprintf(stderr, "draw_stroke_figures: the board did not connect\n");
        return 1;
    }
    QTest::qWait(500);
    qmx::CBrightnessForm& pwm = *form->PwmPage();
    qmx::CColorGrid* grid = pwm.Grid();
    pwm.Drawing()->SetTool(qmx::DrawTool::Pencil);
    pwm.Drawing()->SetBrightness(90);

    // What the machine alone costs the heartbeat; every figure below includes it.
    Heartbeat beat;
    beat.Start();
    QTest::qWait(3000);
    std::printf("longest UI stall with nothing to do (the machine's own share)     %6.1f ms\n",
                beat.Stop());
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        std::vector<QPoint> path;
        for (int row = 0; row < 12; ++row) {
            for (int i = 0; i < 16; ++i)
                path.push_back(Centre(row % 2 == 0 ? i : 15 - i, row));
        }
        const std::size_t before = UploadTimes(record).size();
        std::vector<long long> queued;
        QElapsedTimer clock;
        clock.start();
        const QMetaObject::Connection counting =
            QObject::connect(pwm.Drawing(), &qmx::CDrawController::UploadQueued,
                             [&] { queued.push_back(clock.nsecsElapsed() / 1000); });
        beat.Start();
        QTest::mousePress(grid, button, {}, path.front());
        std::size_t next = 1;
        double strokeMs = 0;
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            if (next < path.size()) {
                QTest::mouseMove(grid, path[next++]);
                return;
            }
            mover.stop();
            QTest::mouseRelease(grid, button, {}, path.back());
            strokeMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        });
        mover.start(4);
        if (!QTest::qWaitFor([&] { return !mover.isActive(); }, 10000))
            std::fprintf(stderr, "draw_stroke_figures: the stroke did not end\n");
        // The last upload goes out while the event loop runs on (a blocking wait would count).
        QTest::qWait(300);
        const double stall = beat.Stop();
        QObject::disconnect(counting);
        std::vector<long long> times = UploadTimes(record);
        times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(before));
        long long shortestGap = 0;
        for (std::size_t i = 1; i < times.size(); ++i) {
            const long long gap = times[i] - times[i - 1];
            shortestGap = i == 1 ? gap : std::min(shortestGap, gap);
        }
        const char* which = button == Qt::LeftButton ? "left" : "right";
        std::printf("pencil stroke over 192 LEDs, 191 moves (%s button):\n", which);
        std::printf("  the stroke took                                   %6.0f ms\n", strokeMs);
        std::printf("  longest UI stall                                  %6.1f ms (goal < 16 ms)\n",
                    stall);
        std::printf(
            "  uploads queued by the page / most within 40 ms    %3zu / %d (goal at most 1)\n",
            queued.size(), MostIn40Ms(queued));
        std::printf("  uploads received by the board                     %6zu\n", times.size());
        std::printf("  most uploads the board began within 40 ms         %6d\n", MostIn40Ms(times));
        std::printf("  shortest time between two upload starts           %6.1f ms\n",
                    static_cast<double>(shortestGap) / 1000.0);
        std::fflush(stdout);
    }

    form->close();
    form.reset();
    link->Shutdown();
    board.terminate();
    board.waitForFinished(3000);
    return 0;
}
