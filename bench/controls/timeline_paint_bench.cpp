// Time of one paint of the frame timeline while it scrolls across the 400 frames of a 12 x 16
// table with every frame lit differently: each iteration moves the view on by a few pixels and
// renders the strip offscreen, as a scroll at 60 frames per second would. The widths are the
// strip in the PWM page and on a full-HD-wide window; scale 1 and 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "frame_store.h"
#include "frame_timeline.h"

namespace {

void BM_TimelineScrollPaint(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const qreal dpr = static_cast<qreal>(state.range(1));
    qmx::CFrameStore store;
    for (int f = 0; f < qmx::FRAME_COUNT; ++f) {
        auto values = store.Frame(0, f);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(f) * 3);
    }
    qmx::CFrameTimeline timeline;
    timeline.SetStore(&store);
    timeline.SetChipType(0);
    timeline.resize(width, timeline.sizeHint().height());
    timeline.SetLoopEnd(399);
    QImage image(timeline.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    QScrollBar* bar = timeline.ScrollBar();
    int position = 0;
    for (auto _ : state) {
        // About two slots per frame: the whole strip in a few seconds.
        position = (position + 97) % (bar->maximum() + 1);
        bar->setValue(position);
        timeline.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["frames_in_view"] =
        timeline.LastVisibleFrame() - timeline.FirstVisibleFrame() + 1;
}
BENCHMARK(BM_TimelineScrollPaint)
    ->Args({640, 1})
    ->Args({640, 2})
    ->Args({1920, 1})
    ->Args({1920, 2})
    ->Unit(benchmark::kMicrosecond);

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
