// Which chip's frames a board sub-command sends to a board: the chip the board reported in its
// connect answer, unless --chip names one. A --chip that names another chip than the board
// reports is refused (another chip's frames garble the picture), unless --force.
#pragma once

#include <optional>
#include <string>

namespace qmxctl {

// The chip type to send for, after a line on standard error when there is none (-1): status 2
// when --chip (requested, -1 when not given) contradicts the board's reported chip without
// force, status 1 when neither --chip nor an answer names a chip. label names the board.
int ChipForBoard(int requested, std::optional<int> arrangementCode, bool force,
                 const std::string& label, int& status);

}  // namespace qmxctl
