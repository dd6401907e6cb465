// Test helper: cuts a table into data-segment reports by the position ranges the tool's encoder
// sends, written out per layout, so the board's reassembly is checked against independent data.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "command_protocol.h"

namespace qmx::vboard::test {

using Ranges = std::vector<std::pair<int, int>>;  // inclusive position ranges, in wire order

// Ranges per command for a table of `values` entries in rows of `width`.
inline std::vector<Ranges> WireRanges(int values, int width) {
    if (values == 192)
        return {{{176, 191}, {160, 175}, {144, 159}, {128, 141}},
                {{142, 143}, {112, 127}, {96, 111}, {80, 95}, {64, 75}},
                {{76, 79}, {48, 63}, {32, 47}, {16, 31}, {0, 9}},
                {{10, 15}}};
    if (values == 96)
        return {{{88, 95}, {80, 87}, {72, 79}, {64, 71}, {56, 63}, {48, 55}, {40, 47}, {32, 37}},
                {{38, 39}, {24, 31}, {16, 23}, {8, 15}, {0, 7}}};
    if (width == 12)
        return {{{132, 143}, {120, 131}, {108, 119}, {96, 107}, {84, 95}, {72, 73}},
                {{74, 83}, {60, 71}, {48, 59}, {36, 47}, {24, 35}, {12, 15}},
                {{16, 23}, {0, 11}}};
    return {{{128, 143}, {112, 127}, {96, 111}, {80, 93}},
            {{94, 95}, {64, 79}, {48, 63}, {32, 47}, {16, 27}},
            {{28, 31}, {0, 15}}};
}

// The output reports carrying `table`; fill values after the last value are `fill`.
inline std::vector<Report> EncodeSegments(std::uint8_t code, const std::vector<std::uint8_t>& table,
                                          int width, std::uint8_t fill = 0xEE) {
    const auto commands = WireRanges(static_cast<int>(table.size()), width);
    std::vector<Report> reports;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        Report report{};
        report.fill(fill);
        report[0] = 0x00;
        report[1] = code;
        report[2] = k + 1 == commands.size() ? 0xff : static_cast<std::uint8_t>(k + 1);
        std::size_t at = 3;
        for (const auto& [first, last] : commands[k])
            for (int pos = first; pos <= last; ++pos)
                report[at++] = table[pos];
        reports.push_back(report);
    }
    return reports;
}

}  // namespace qmx::vboard::test
