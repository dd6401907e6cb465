// How boards are named to the user: the one rule that the window title, the Board menu, every log
// line and message, and qmxctl follow, and the lines that mention boards.
// Plain data in, text out (UTF-8).
#pragma once

#include <string>
#include <vector>

#include "hid_transport.h"

namespace qmx {

// Separates the parts of a board's identity in the texts: "alpha · QX-0001 · 4034".
inline constexpr const char* kIdentitySeparator = " \xC2\xB7 ";

// The name of a board: a virtual board's name or a USB board's product, else its serial number,
// else its path. When another board of present (another path) goes by that name too, what tells
// the board apart follows: its serial number, or for a USB board without one its path
// ("QMX EVB · QX-0002"). present: the boards present, the board itself among them or not.
std::string BoardName(const HidDeviceInfo& device, const std::vector<HidDeviceInfo>& present);

// The board's identity for a list: its name, its serial number (or, for a USB board without one,
// its path) and, when known, the chip model it reported: "alpha · QX-0001 · 4034".
std::string BoardIdentityText(const HidDeviceInfo& device, const std::string& chipModel);

// Said when the board in use has gone: which board, and the boards of the identification still
// present (others, without the one gone).
std::string BoardGoneText(const HidDeviceInfo& gone, const std::vector<HidDeviceInfo>& others);

}  // namespace qmx
