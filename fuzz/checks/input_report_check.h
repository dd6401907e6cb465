// Check of the board link's reader thread on a sequence of input reports (needs Qt Core).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qmx::fuzz {

// Input: a sequence of reports, each one length byte (mod 70: empty, short, whole and too long
// reports) and that many bytes. A link over the fake HID backend, in debug mode, reads them on its
// reader thread. Checks that every report is dumped exactly as received (cut to 65 bytes), that
// the first connect reply and only it makes the board ready and announces its arrangement, and
// that the reader keeps up (no stall).
std::string CheckInputReports(std::span<const std::uint8_t> data);

}  // namespace qmx::fuzz
