// The board name in the window's title. It stays put while the board in use comes and goes, so
// that a window on the desk keeps meaning one board.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hid_transport.h"

namespace qmx {

// userChoice: what --board named at start (empty: nothing); board: the board in use, else the
// one that was in use last (nothing when none ever was); present: the boards present now.
// The name is userChoice while it names that board (and when no board was ever in use), else
// the board's product or name, with its serial number only when another present board goes by
// the same name.
std::string BoardTitleName(const std::string& userChoice, const std::optional<HidDeviceInfo>& board,
                           const std::vector<HidDeviceInfo>& present);

}  // namespace qmx
