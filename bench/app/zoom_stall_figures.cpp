// Prints the UI thread's longest stall while the LED grid zooms step by step from 100% to 800%
// and back (Ctrl+wheel over the grid, one notch every 20 ms, five times in and out), and while the
// grid at 800% scrolls (one wheel notch every 4 ms, down then right, over the whole grid). The
// stall is the largest gap of a 1 ms heartbeat, as in ui_stall_figures; beside it, the longest
// single step: the wheel event handled and the window repainted at once. The first figure is the
// idle baseline. Offscreen, no board.
// Usage: zoom_stall_figures
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "brightness_form.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "grid_view.h"
#include "heartbeat.h"
#include "main_form.h"

using qmx::CMainForm;

namespace {

// One wheel notch over the middle of the view, with the modifiers given: to the grid, which
// zooms, or (a sent event does not travel to the parents) to the viewport, which scrolls.
void Wheel(qmx::CGridView& view, int dx, int dy, Qt::KeyboardModifiers modifiers) {
    QWidget* target =
        modifiers & Qt::ControlModifier ? static_cast<QWidget*>(view.Grid()) : view.viewport();
    const QPoint local = target->mapFrom(view.viewport(), view.viewport()->rect().center());
    QWheelEvent event(local, target->mapToGlobal(local), {}, {dx, dy}, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

struct Run {
    double stallMs = 0;
    double longestStepMs = 0;
    int steps = 0;
};

// Runs `step` every `periodMs` until it returns false; the window is repainted after each step
// within the step's own timing.
Run Drive(QWidget& window, int periodMs, const std::function<bool()>& step) {
    Run run;
    Heartbeat beat;
    beat.Start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QElapsedTimer clock;
        clock.start();
        const bool more = step();
        window.repaint();
        run.longestStepMs =
            std::max(run.longestStepMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        ++run.steps;
        if (!more)
            timer.stop();
    });
    timer.start(periodMs);
    if (!QTest::qWaitFor([&] { return !timer.isActive(); }, 60000))
        std::fprintf(stderr, "zoom_stall_figures: the run did not end\n");
    QTest::qWait(50);
    run.stallMs = beat.Stop();
    return run;
}

void Print(const char* what, const Run& run) {
    std::printf("%s (%d steps):\n", what, run.steps);
    std::printf("  longest UI stall (heartbeat gap)          %6.1f ms (goal < 16 ms)\n",
                run.stallMs);
    std::printf("  longest single step, handled and painted  %6.1f ms\n", run.longestStepMs);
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
    QTest::qWait(500);
    qmx::CGridView& view = *form->PwmPage()->GridView();
    qmx::CColorGrid& grid = *form->PwmPage()->Grid();
    std::printf("window %d x %d, view %d x %d\n", form->width(), form->height(), view.width(),
                view.height());

    Heartbeat beat;
    beat.Start();
    QTest::qWait(2000);
    std::printf("longest UI stall with nothing to do (the machine's own share)  %6.1f ms\n",
                beat.Stop());

    // 100% to 800% is six notches; five times in and out.
    int notch = 0;
    const Run zoom = Drive(*form, 20, [&] {
        const bool in = (notch / 6) % 2 == 0;
        Wheel(view, 0, in ? 120 : -120, Qt::ControlModifier);
        return ++notch < 60;
    });
    Print("zoom 100% to 800% and back by Ctrl+wheel, five times", zoom);

    // To 800% and scroll the whole grid down, then right.
    for (int i = 0; i < 6; ++i)
        Wheel(view, 0, 120, Qt::ControlModifier);
    QTest::qWait(50);
    std::printf("cell size %d px, grid %d x %d px\n", grid.CellSize(), grid.width(), grid.height());
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    const Run scroll = Drive(*form, 4, [&] {
        QScrollBar* down = view.verticalScrollBar();
        QScrollBar* across = view.horizontalScrollBar();
        if (down->value() < down->maximum()) {
            Wheel(view, 0, -120, {});
            return true;
        }
        Wheel(view, -120, 0, {});
        return across->value() < across->maximum();
    });
    Print("scroll the grid at 800% by wheel, top to bottom then left to right", scroll);

    form->close();
    form.reset();
    link->Shutdown();
    return 0;
}
