// qmx40xx-virtual-board: a stand-in for the USB evaluation board on a Unix-domain socket. With a
// display it shows the emulated chip in a window; headless it only serves.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "board_options.h"
#include "board_server.h"
#include "qmx_version.h"
#include "run_board_window.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = qmx::vboard::ParseBoardOptions(args);
    if (!parsed.options) {
        std::cerr << "qmx40xx-virtual-board: " << parsed.error << "\n" << qmx::vboard::BoardUsage();
        return 2;
    }
    if (parsed.options->help) {
        std::cout << qmx::vboard::BoardHelp();
        return 0;
    }
    if (parsed.options->version) {
        std::cout << "qmx40xx-virtual-board " << qmx::kVersion << "\n";
        return 0;
    }
    qmx::vboard::BoardServer server(*parsed.options);
    if (parsed.options->headless || !HasDisplay())
        return server.Run();
    return qmx::vboard::RunBoardWithWindow(server, *parsed.options, argc, argv);
}
