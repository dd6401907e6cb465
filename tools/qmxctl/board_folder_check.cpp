/*
 * Matches sub-command names exactly, case included, and turns a described problem with the virtual
 * boards' folder into one line on standard error and a false result.
 */
#include "board_folder_check.h"

#include <iostream>

#include "board_paths.h"
#include "board_trust.h"

namespace qmxctl {

bool TalksToBoards(const std::string& subCommand) {
    return subCommand == "list" || subCommand == "send" || subCommand == "upload" ||
           subCommand == "play" || subCommand == "identify";
}

bool BoardFolderIsSafe() {
    // The place is fetched once, so the folder checked is also the one the message names.
    const qmx::BoardFolderPlace place = qmx::VirtualBoardPlace();
    const std::string problem = qmx::BoardFolderProblem(place);
    if (problem.empty())
        return true;
    std::cerr << "qmxctl: " << qmx::IgnoredBoardFolderLine(place.dir, problem) << "\n";
    return false;
}

}  // namespace qmxctl
