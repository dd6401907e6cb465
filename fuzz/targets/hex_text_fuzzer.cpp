// libFuzzer target: HexTextToBytes, output report framing, dump form and BuildCommand.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = qmx::fuzz::CheckHexTextInput({data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "hex text check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
