// Replays every stored fuzz input (seed corpora and inputs that once found a fault) through the
// same checks the libFuzzer targets run, so the normal and sanitizer builds keep them passing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "fuzz_checks.h"
#ifdef QMX_FUZZ_LINK
#include "input_report_check.h"
#endif

namespace qmx::fuzz {
namespace {

namespace fs = std::filesystem;

using Check = std::function<std::string(std::span<const std::uint8_t>)>;

void ReplayCorpus(const std::string& target, const Check& check) {
    const fs::path dir = fs::path(QMX_FUZZ_CORPUS_DIR) / target;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(check(data), "") << entry.path().filename();
        ++count;
    }
    EXPECT_GT(count, 0) << "no inputs in " << dir;
}

TEST(FuzzCorpus, PatternReader) {
    ReplayCorpus("pattern_reader", CheckPatternInput);
}

TEST(FuzzCorpus, HexText) {
    ReplayCorpus("hex_text", CheckHexTextInput);
}

#ifdef QMX_FUZZ_LINK
TEST(FuzzCorpus, InputReports) {
    ReplayCorpus("input_report", CheckInputReports);
}
#endif

}  // namespace
}  // namespace qmx::fuzz
