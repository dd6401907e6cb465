// libFuzzer target: the board link's reader thread on sequences of input reports.
#include <cstdio>
#include <cstdlib>

#include "input_report_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = qmx::fuzz::CheckInputReports({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "input report check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
