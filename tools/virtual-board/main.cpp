// qmx40xx-virtual-board: a stand-in for the USB evaluation board on a Unix-domain socket.
#include <iostream>
#include <string>
#include <vector>

#include "board_options.h"
#include "board_server.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = qmx::vboard::ParseBoardOptions(args);
    if (!parsed.options) {
        std::cerr << "qmx40xx-virtual-board: " << parsed.error << "\n" << qmx::vboard::BoardUsage();
        return 2;
    }
    if (parsed.options->help) {
        std::cout << qmx::vboard::BoardUsage();
        return 0;
    }
    qmx::vboard::BoardServer server(*parsed.options);
    return server.Run();
}
