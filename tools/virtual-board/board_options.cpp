/*
 * Turns the command line into a BoardOptions value or a single error message, and builds the usage
 * and help texts. The parser walks the arguments once, handles the plain switches first and then
 * the options that take a value, and passes numbers through two strict helpers that reject
 * anything but digits. It prints nothing and stops at the first error.
 */
#include "board_options.h"

#include <cctype>

#include "board_paths.h"
#include "chip_table.h"

namespace qmx::vboard {

namespace {

// A decimal number in [low, high].
std::optional<int> ParseDecimal(const std::string& text, int low, int high) {
    // Nine digits give at most 999999999, which fits an int, so the loop below cannot overflow. A
    // sign or a space is refused as a non-digit.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (unsigned char c : text) {
        if (!std::isdigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// One to four hexadecimal digits, with or without a leading 0x.
std::optional<int> ParseHex16(std::string text) {
    // The prefix is removed only when something follows it: "0x1F" becomes "1F", while a bare "0x"
    // is kept and then fails on the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (unsigned char c : text) {
        if (!std::isxdigit(c))
            return std::nullopt;
        // Letters count from 10 in either case: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return value;
}

}  // namespace

std::string BoardUsage() {
    return "usage: qmx40xx-virtual-board [--name NAME] [--serial TEXT] [--arrangement N]\n"
           "                             [--vid HEX] [--pid HEX] [--release HEX]\n"
           "                             [--record FILE] [--no-answer]\n"
           "                             [--answer-delay MS] [--report-delay MS] [--flood HZ]\n"
           "                             [--headless]\n"
           "       qmx40xx-virtual-board --help | --version\n";
}

std::string BoardHelp() {
    std::string text = BoardUsage();
    text += "\nThe arrangement N the board reports names its chip:\n";
    for (int code = 1; code <= CHIP_TYPE_COUNT; ++code) {
        const ChipInfo& chip = Chip(ChipTypeFromArrangement(code));
        text += "  " + std::to_string(code) + "  " + std::string(chip.model) + "  " +
                std::to_string(chip.rows) + " x " + std::to_string(chip.columns) + " LEDs" +
                (code == 1 ? "  (default)" : "") + "\n";
    }
    return text;
}

// An option given twice keeps its last value. --help and --version only set a flag and parsing
// goes on, so a later bad argument still makes the whole result an error.
ParsedOptions ParseBoardOptions(const std::vector<std::string>& args) {
    BoardOptions o;
    auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        if (arg == "--no-answer") {
            o.noAnswer = true;
            continue;
        }
        if (arg == "--headless") {
            o.headless = true;
            continue;
        }
        static const char* kWithValue[] = {
            "--name",    "--serial", "--arrangement",  "--vid",          "--pid",
            "--release", "--record", "--answer-delay", "--report-delay", "--flood"};
        bool known = false;
        for (const char* option : kWithValue)
            known = known || arg == option;
        if (!known)
            return fail("unknown option '" + arg + "'");
        // Checked before the index moves on, so an option at the very end of the line never reads
        // past the arguments.
        if (i + 1 >= args.size())
            return fail("option " + arg + " needs a value");
        // The next argument is taken as the value whatever it looks like, even when it starts with
        // a dash. arg still refers to the option itself.
        const std::string& value = args[++i];

        if (arg == "--name") {
            if (!IsValidBoardName(value))
                return fail("bad --name '" + value +
                            "': use letters, digits, '.', '_' or '-' only");
            o.name = value;
        } else if (arg == "--serial") {
            if (!IsValidBoardName(value))
                return fail("bad --serial '" + value +
                            "': use letters, digits, '.', '_' or '-' only");
            o.serial = value;
        } else if (arg == "--record") {
            if (value.empty())
                return fail("--record needs a file name");
            o.recordFile = value;
        } else if (arg == "--vid" || arg == "--pid" || arg == "--release") {
            const auto hex = ParseHex16(value);
            if (!hex)
                return fail("bad " + arg + " '" + value + "': expected 1 to 4 hexadecimal digits");
            (arg == "--vid" ? o.vendorId : arg == "--pid" ? o.productId : o.release) = *hex;
        } else {
            // These bounds serve both delays, where 3600000 ms is one hour; the other options
            // narrow them. The final branch is reached only by --flood, so a new entry in
            // kWithValue needs its own branch here or it would set floodHz.
            int low = 0;
            int high = 3600000;
            int* target = nullptr;
            if (arg == "--arrangement") {
                low = 1;
                high = 6;
                target = &o.arrangement;
            } else if (arg == "--answer-delay") {
                target = &o.answerDelayMs;
            } else if (arg == "--report-delay") {
                target = &o.reportDelayMs;
            } else {
                high = 100000;
                target = &o.floodHz;
            }
            // The value is stored only after the range check, and the same bounds go into the
            // message, so the two cannot disagree.
            const auto number = ParseDecimal(value, low, high);
            if (!number)
                return fail("bad " + arg + " '" + value + "': expected a whole number from " +
                            std::to_string(low) + " to " + std::to_string(high));
            *target = *number;
        }
    }
    return ParsedOptions{o, {}};
}

}  // namespace qmx::vboard
