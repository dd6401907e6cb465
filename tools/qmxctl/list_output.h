// What `qmxctl list` prints about each board: the extra words of a line (chip, holder) and the
// whole list as JSON for scripts. Everything here comes from outside (a serial number or product
// string the device reports, a folder name, the program named in a lock file), so every string
// is escaped, whatever bytes it holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board_lock.h"
#include "hid_transport.h"

namespace qmxctl {

struct ListedBoard {
    qmx::HidDeviceInfo device;
    std::optional<qmx::BoardHolder> holder;  // another process holds the board
    std::optional<std::string> chip;         // the chip model the board reported when probed
};

// The words a list line gets after the serial: " chip=MODEL" for a board that answered the probe
// and " held-by=NAME(PID)" for a board another process holds (NAME with blanks and control
// characters as '_', "?" when the lock names nobody yet).
std::string ListExtraWords(const ListedBoard& board);

// The list as a JSON array, one object per board and line: path, vid, pid and release (four
// lower-case hex digits each, as the text list shows them), serial, name (a virtual board) or
// product (a USB board), chip (only when probed), holder ({"name", "pid"} or null). A value the
// board does not report is null.
std::string ListJson(const std::vector<ListedBoard>& boards, bool probed);

}  // namespace qmxctl
