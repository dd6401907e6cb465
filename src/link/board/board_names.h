// How boards are named to the user when several are on the desk: the name a board goes by, the
// serial number that tells boards of one name apart, and the lines that mention boards.
// Plain data in, text out (UTF-8).
#pragma once

#include <string>
#include <vector>

#include "hid_transport.h"

namespace qmx {

// Separates the parts of a board's identity in the texts: "alpha · QX-0001 · 4034".
inline constexpr const char* kIdentitySeparator = " \xC2\xB7 ";

// The name a board goes by: a virtual board's name or a board's product, else its serial number,
// else its path.
std::string BoardName(const HidDeviceInfo& device);

// The serial number worth showing beside the name: empty when the board has none or it is the
// name itself (a virtual board without a serial of its own).
std::string DistinctSerial(const HidDeviceInfo& device);

// The board's name, with its serial number added when another board of present (another path)
// goes by the same name (a real board without a serial number: its path).
std::string UniqueBoardName(const HidDeviceInfo& device, const std::vector<HidDeviceInfo>& present);

// The board's identity for a list: name, serial number (or, for a real board without one, its
// path) and, when known, the chip model it reported: "alpha · QX-0001 · 4034".
std::string BoardIdentityText(const HidDeviceInfo& device, const std::string& chipModel);

// Said when the board in use has gone: which board, and the boards of the identification still
// present (others, without the one gone).
std::string BoardGoneText(const HidDeviceInfo& gone, const std::vector<HidDeviceInfo>& others);

}  // namespace qmx
