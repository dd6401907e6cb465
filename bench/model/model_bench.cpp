// Throughput of the pattern file writer and reader (a 400-frame 4034 file, about 480 KB, in
// memory) and of the data-command encoder.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "abm_encoding.h"
#include "data_commands.h"
#include "frame_store.h"
#include "pattern_file.h"

namespace {

constexpr int kChip4034 = 0;

// The generator has a fixed seed, so each call returns the same contents and the benchmarks work
// on equal data. Only the table of kChip4034 is filled here.
qmx::CFrameStore RandomStore() {
    qmx::CFrameStore store;
    std::mt19937 random(1);
    // The cast keeps the low 8 bits of each draw, so levels range over 0 to 255 and the text holds
    // a mix of values.
    for (auto& v : store.Table(kChip4034))
        v = static_cast<std::uint8_t>(random());
    return store;
}

void BM_FormatPatternFile(benchmark::State& state) {
    const qmx::CFrameStore store = RandomStore();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = qmx::FormatPatternFile(store, kChip4034);
        // Summed over the iterations because SetBytesProcessed takes the total for the run, not
        // the size of one pass.
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FormatPatternFile);

void BM_WritePatternFileToStream(benchmark::State& state) {
    const qmx::CFrameStore store = RandomStore();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        qmx::WritePatternFile(out, store, kChip4034);
        // The stream is new in each iteration and starts at position 0, so its write position is
        // the size of this one file.
        bytes += static_cast<std::size_t>(out.tellp());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WritePatternFileToStream);

void BM_ReadPatternText(benchmark::State& state) {
    // Formatted before the loop, so that only the reading is timed.
    const std::string text = qmx::FormatPatternFile(RandomStore(), kChip4034);
    qmx::CFrameStore store;
    for (auto _ : state) {
        auto result = qmx::ReadPatternText(text, store, kChip4034);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPatternText);

void BM_ReadPatternFileFromStream(benchmark::State& state) {
    const std::string text = qmx::FormatPatternFile(RandomStore(), kChip4034);
    qmx::CFrameStore store;
    for (auto _ : state) {
        // A stream that has been read is used up, so each pass needs a new one; the time therefore
        // includes copying the text into it.
        std::istringstream in(text);
        auto result = qmx::ReadPatternFile(in, store, kChip4034);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPatternFileFromStream);

void BM_BuildDataCommands(benchmark::State& state) {
    const qmx::CFrameStore store = RandomStore();
    const qmx::AbmModeTables abm;
    for (auto _ : state) {
        auto texts = qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, store, kChip4034, abm);
        benchmark::DoNotOptimize(texts.data());
    }
    // One item is one BuildDataCommands call, that is a whole series of command texts, not a
    // single command.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildDataCommands);

}  // namespace

BENCHMARK_MAIN();
