// Command-line options of qmx40xx-virtual-board.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qmx::vboard {

struct BoardOptions {
    std::string name = "board";
    std::string serial;  // empty: the name
    int arrangement = 1;
    int vendorId = 0x0483;
    int productId = 0x5750;
    int release = 0x0200;
    std::string recordFile;  // empty: no record
    bool noAnswer = false;
    int answerDelayMs = 0;
    int reportDelayMs = 0;
    int floodHz = 0;
    bool headless = false;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    std::optional<BoardOptions> options;  // set on success
    std::string error;                    // set on failure
};

ParsedOptions ParseBoardOptions(const std::vector<std::string>& args);

std::string BoardUsage();
// --help: the usage, then each arrangement number with the chip it stands for.
std::string BoardHelp();

}  // namespace qmx::vboard
