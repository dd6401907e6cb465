// Time of one full repaint of the LED grid: a 12 x 16 matrix with a visible band, rendered
// offscreen into an image, at scale 1 and 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "color_grid.h"

namespace {

// Gives every cell its own colour, then leaves a drag unfinished so that each later render has to
// draw the band as well. The events are built by hand, so no window has to be shown.
void PrepareGrid(qmx::CColorGrid& grid) {
    grid.resize(grid.sizeHint());
    grid.SetGridSize(12, 16);
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 16; ++c) {
            // r * 16 + c runs from 0 to 191 and so fits in one byte, shifted to bits 16 to 23: row
            // 1, cell 2 gives 18, or 0x120000.
            grid.GetRow(r).GetCell(c).SetColor(static_cast<qmx::ColorRef>((r * 16 + c) << 16));
        }
    }
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), QPointF(40, 40), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
    // No release follows, so the drag is still open while the loop renders. A move reports
    // NoButton as its cause and the held left button in the button state.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), QPointF(300, 200), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
}

void BM_GridRepaintWithBand(benchmark::State& state) {
    const qreal dpr = static_cast<qreal>(state.range(0));
    qmx::CColorGrid grid;
    PrepareGrid(grid);
    QImage image(grid.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    // Without the ratio, the render at scale 2 would cover only a quarter of the enlarged image.
    image.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        grid.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GridRepaintWithBand)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
