// One copy of the tool per board, so that two copies never interleave their writes to one board
// while each copy may drive a board of its own: the link takes each board's lock (BoardLock)
// before it uses the board. At start the tool ends at once when every board it could use is held.
#pragma once

#include <QString>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board_lock.h"

namespace qmx {

class CHUSBUtils;

inline constexpr const char* kAlreadyRunningText =
    "Kovi QMX40XX is already running. Only one copy of the tool may use the board at a time.";

// A board present that another program holds.
struct HeldBoard {
    std::string label;
    BoardHolder holder;
};

// The refusal: kAlreadyRunningText when a copy of the tool holds one of the boards (else a line
// saying the boards are in use), then one line per board naming the program and process holding it.
QString RefusalText(const std::vector<HeldBoard>& held);

// At start: a --board choice that names several present boards (one's name, another's serial)
// is refused as qmxctl refuses it, with the list on err; the exit status, else nothing.
std::optional<int> RefuseAmbiguousChoice(CHUSBUtils& link, std::ostream& err);

// At start, with the link's identification, choice and lock folder set: true when this copy may
// run (no board present yet, or a board it may use is free). Otherwise says so on standard error
// and in a message box and returns false: the caller then brings up nothing and ends.
bool ClaimSingleInstance(CHUSBUtils& link);

}  // namespace qmx
