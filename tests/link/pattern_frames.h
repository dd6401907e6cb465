// Pattern files whose frames tell themselves apart, and the data reports a board must receive for
// them: frame f of a chip's table holds the value base + f at every position.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "chip_table.h"
#include "command_protocol.h"
#include "data_commands.h"

namespace qmx::test {

inline int FrameValue(int base, int frame) {
    return (base + frame) & 0xFF;
}

// Writes frames 0..frames-1 of chipType's table as a pattern file; the later frames are dark.
inline void WritePattern(const std::string& path, int chipType, int base, int frames) {
    std::ofstream out(path, std::ios::binary);
    out << "/* Version# v1.00 */\r\n/* Chip QMX " << Chip(chipType).model << " */\r\n";
    char value[8];
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < Chip(chipType).ledCount(); ++i) {
            std::snprintf(value, sizeof value, "0x%02X, ", FrameValue(base, f));
            out << value;
        }
        out << "\r\n";
    }
}

// The output reports of frame f of such a file, in sending order.
inline std::vector<std::vector<std::uint8_t>> FrameReports(int chipType, int base, int frame) {
    const std::vector<std::uint8_t> values(Chip(chipType).ledCount(),
                                           static_cast<std::uint8_t>(FrameValue(base, frame)));
    std::vector<std::vector<std::uint8_t>> reports;
    for (const std::string& text : BuildDataCommands(0x09, values, Chip(chipType).columns)) {
        const Report report = FrameOutputReport(HexTextToBytes(text));
        reports.emplace_back(report.begin(), report.end());
    }
    return reports;
}

}  // namespace qmx::test
