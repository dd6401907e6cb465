// Where virtual boards live and how their socket files are named:
// VVVV-PPPP-RRRR-NAME.sock in the boards folder (lower-case hexadecimal identity), or
// VVVV-PPPP-RRRR-NAME@SERIAL.sock for a board whose serial number differs from its name.
#pragma once

#include <optional>
#include <string>

#include "own_folder.h"

namespace qmx {

struct BoardIdentity {
    int vendorId = 0;
    int productId = 0;
    int release = 0;
    std::string name;
    std::string serial;  // empty or equal to name: the serial number is the name
};

// $QMX40XX_BOARD_DIR if set; else $XDG_RUNTIME_DIR/qmx40xx/boards; else /tmp/qmx40xx-<uid>/boards.
std::string VirtualBoardDir();

// The boards folder and the folder above it that the user or the system provides. The folders
// below base down to dir are the programs' own: the virtual board creates them, and both sides
// trust them only when they are the user's (see own_folder.h).
using BoardFolderPlace = OwnFolderPlace;
BoardFolderPlace VirtualBoardPlace();
// Where the programs keep the boards' lock files: the same folder for every program of this user
// whatever its environment (runtime folder, boards folder), so that they all meet at one lock per
// board. /run/user/<uid>/qmx40xx/locks when /run/user/<uid> is a folder of this user closed to
// group and others, else /tmp/qmx40xx-<uid>/locks (made 0700, checked as the boards folder is).
BoardFolderPlace BoardLockPlace();

// The identity in a socket file name (without folder), or nothing when the name does not follow
// the pattern (then the file is no board). The serial is the name when the file name has none.
std::optional<BoardIdentity> ParseBoardFileName(const std::string& fileName);

// The socket file name of an identity; name and serial must hold only letters, digits, '.', '_',
// '-'. A serial equal to the name (or empty) is left out, so such a board keeps the plain name.
std::string BoardFileName(const BoardIdentity& identity);

// True when the name part holds only letters, digits, '.', '_' or '-' and is not empty.
bool IsValidBoardName(const std::string& name);

// Device paths of virtual boards as the tool shows and logs them: "virtual:" + socket path.
inline constexpr const char* kVirtualPathPrefix = "virtual:";

}  // namespace qmx
