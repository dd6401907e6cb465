// GoogleTest entry point for the emulated-board suite. The suite needs umockdev's preload
// library in its own process (the backend under test runs here): without it, the program starts
// itself again with the library preloaded. A widgets application object serves the tool tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool listing = argc > 1 && std::string(argv[1]).starts_with("--gtest_list_tests");
    const char* preloaded = std::getenv("LD_PRELOAD");
    if (!listing && (preloaded == nullptr || !std::strstr(preloaded, "libumockdev-preload"))) {
        std::string preload = "libumockdev-preload.so.0";
        if (const char* more = std::getenv("LD_PRELOAD"); more != nullptr && *more != 0)
            preload += std::string(":") + more;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // AddressSanitizer wants its runtime first in the list; the preload library only wraps
        // file and socket calls, which leaves its checks intact.
        std::string asan =
            std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS",
               (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
        execv("/proc/self/exe", argv);
        return 127;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
