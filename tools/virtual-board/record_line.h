// One line of the board's record: microseconds since the board started, a blank, then each byte
// of the report as two upper-case hexadecimal digits, separated by single blanks (no newline).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qmx::vboard {

std::string FormatRecordLine(std::uint64_t timeUs, std::span<const std::uint8_t> report);

}  // namespace qmx::vboard
