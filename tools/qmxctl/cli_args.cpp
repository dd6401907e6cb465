/*
 * Turns option text into checked values for the sub-commands. A helper that rejects its input
 * prints one line through Usage and stores the exit status that Usage returns; on success it
 * leaves status alone, so callers must look at the return value first. ParseNumber is the
 * exception: it reports failure silently and leaves the message to its caller.
 */
#include "cli_args.h"

#include <charconv>
#include <iostream>
#include <string_view>

#include "chip_table.h"
#include "commands.h"

namespace qmxctl {

int Usage(const std::string& what) {
    std::cerr << "qmxctl: " << what << " (see qmxctl --help)\n";
    return kExitUsage;
}

std::optional<long> ParseNumber(const std::string& text) {
    int base = 10;
    std::string_view digits = text;
    // More than two characters are required, so a bare "0x" stays decimal, stops at the x and is
    // rejected. "0x1F" becomes "1F" in base 16, giving 31, while "010" is plain decimal 10.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The end check refuses trailing characters, as in "12abc"; the error check covers values too
    // large for a long.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

int UnknownChipModel(const std::string& value) {
    return Usage("unknown chip model '" + value + "' (4034, 4048, 4052, 4065, 4021 or 4027)");
}

int ParseChipOption(const std::string& value, int& status) {
    const int chipType = qmx::ChipTypeFromModel(value);
    if (chipType < 0)
        status = UnknownChipModel(value);
    return chipType;
}

std::optional<int> ParseBoundedOption(const std::string& option, const std::string& value, int low,
                                      int high, int& status) {
    const auto n = ParseNumber(value);
    // The range is tested on the long, before the cast, so the narrowing to int cannot change the
    // value.
    if (!n || *n < low || *n > high) {
        status = Usage(option + " must be " + std::to_string(low) + ".." + std::to_string(high) +
                       ", not '" + value + "'");
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

bool NoConflict(std::string& given, const std::string& option, int& status) {
    if (!given.empty() && given != option) {
        // On a conflict, given keeps the first option.
        status = Usage(given + " and " + option + " cannot be used together");
        return false;
    }
    given = option;
    return true;
}

bool FirstTime(std::set<std::string>& seen, const std::string& option, int& status) {
    // insert reports false in second when the option is already in the set.
    if (seen.insert(option).second)
        return true;
    status = Usage(option + " may be given only once");
    return false;
}

}  // namespace qmxctl
