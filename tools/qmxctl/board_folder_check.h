// The sub-commands that talk to boards use the boards folder only when it is the user's own.
#pragma once

#include <string>

namespace qmxctl {

// True for list, send, upload, play and identify.
bool TalksToBoards(const std::string& subCommand);

// False, after printing why on standard error, when the boards folder is not safe to use.
bool BoardFolderIsSafe();

}  // namespace qmxctl
