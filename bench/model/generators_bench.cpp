// Time to generate 400 frames of scrolling text on a 4034 (12 x 16), the text drawn first: with
// the built-in pixel font, and with an installed font (the raster step through Qt included).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <string>

#include "frame_store.h"
#include "generators.h"
#include "text_raster.h"
#include "text_strip.h"

namespace {

constexpr int kChip4034 = 0;
// Long enough that moving one pixel per frame it still shows at frame 399 in either font.
const std::string kText =
    "Scrolling text across an LED matrix: four hundred frames of it, one pixel a frame.";

void Generate(benchmark::State& state, const qmx::TextStrip& strip, qmx::CFrameStore& store) {
    const int written =
        qmx::GenerateScrollingText(store.Table(kChip4034), qmx::CFrameStore::Shape(kChip4034), 0,
                                   strip, {qmx::MoveDirection::Left, 255, 1});
    if (written != qmx::FRAME_COUNT)
        state.SkipWithError("the text did not fill 400 frames");
    benchmark::DoNotOptimize(store.Table(kChip4034).data());
}

void BM_ScrollingText400FramesPixelFont(benchmark::State& state) {
    qmx::CFrameStore store;
    for (auto _ : state)
        Generate(state, qmx::PixelFontStrip(kText), store);
}
BENCHMARK(BM_ScrollingText400FramesPixelFont)->Unit(benchmark::kMillisecond);

void BM_ScrollingText400FramesInstalledFont(benchmark::State& state) {
    qmx::CFrameStore store;
    const QString text = QString::fromStdString(kText);
    const QString family = QStringLiteral("DejaVu Sans");
    if (!qmx::FontFamilyInstalled(family)) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    for (auto _ : state)
        Generate(state, qmx::InstalledFontStrip(text, family, 12), store);
}
BENCHMARK(BM_ScrollingText400FramesInstalledFont)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Text in an installed font needs a Qt Gui application; scripts/bench runs it offscreen.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
