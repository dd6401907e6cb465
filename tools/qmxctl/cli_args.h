// Argument helpers shared by the qmxctl sub-commands.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace qmxctl {

// Prints "qmxctl: WHAT (see qmxctl --help)" to standard error; returns the usage exit status.
int Usage(const std::string& what);

// A whole number written in decimal or with a 0x prefix in hexadecimal.
std::optional<long> ParseNumber(const std::string& text);

// The usage error for a --chip value that names no chip model.
int UnknownChipModel(const std::string& value);

// The chip type a --chip value names; -1, after the usage error (status set), when it names none.
int ParseChipOption(const std::string& value, int& status);

// A number option within low..high; nothing, after the usage error "OPTION must be LOW..HIGH, not
// 'VALUE'" (status set), for anything else.
std::optional<int> ParseBoundedOption(const std::string& option, const std::string& value, int low,
                                      int high, int& status);

// Options that set one thing in different ways (--value and --percent): the first one of such a
// group given is kept in `given`; another one of the group is the usage error "A and B cannot be
// used together" (status set, false), since the last one would silently win. The same option
// again is not a conflict.
bool NoConflict(std::string& given, const std::string& option, int& status);

// An option that takes one value may be given once: `seen` keeps the options read so far, and the
// option again is the usage error "OPTION may be given only once" (status set, false), since the
// last value would silently win. Options meant to repeat are simply not passed here.
bool FirstTime(std::set<std::string>& seen, const std::string& option, int& status);

}  // namespace qmxctl
