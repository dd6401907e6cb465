// libFuzzer target: the pattern file reader (streamed, whole text, istream) against a reference.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = qmx::fuzz::CheckPatternInput({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "pattern reader check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
