/*
 * Appends a blank and two hexadecimal digits per byte to the decimal time: time 1500 with bytes 0
 * and 171 gives "1500 00 AB".
 */
#include "record_line.h"

namespace qmx::vboard {

std::string FormatRecordLine(std::uint64_t timeUs, std::span<const std::uint8_t> report) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line = std::to_string(timeUs);
    line.reserve(line.size() + report.size() * 3);
    for (std::uint8_t b : report) {
        line.push_back(' ');
        line.push_back(kDigits[b >> 4]);
        line.push_back(kDigits[b & 0x0F]);
    }
    return line;
}

}  // namespace qmx::vboard
