// Argument helpers shared by the qmxctl sub-commands.
#pragma once

#include <optional>
#include <string>

namespace qmxctl {

// Prints "qmxctl: WHAT (see qmxctl --help)" to standard error; returns the usage exit status.
int Usage(const std::string& what);

// A whole number written in decimal or with a 0x prefix in hexadecimal.
std::optional<long> ParseNumber(const std::string& text);

// The usage error for a --chip value that names no chip model.
int UnknownChipModel(const std::string& value);

}  // namespace qmxctl
