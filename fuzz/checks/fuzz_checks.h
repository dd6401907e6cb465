// Checks run on one fuzz input. Each returns an empty string when every property holds and a
// description of the first violation otherwise. The libFuzzer targets abort on a violation; the
// corpus replay test in the normal build runs the same checks on every stored input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qmx::fuzz {

// Input: byte 0 selects the chip type (mod 6), byte 1 the piece size for the streamed read
// (1 + byte), the rest is the pattern file. Compares the streamed reader, the whole-text and the
// istream reads with a line-by-line reference reader, and checks that a failed read leaves the
// frame table untouched.
std::string CheckPatternInput(std::span<const std::uint8_t> data);

// Input: byte 0 is a command code for BuildCommand, the rest a command text. Checks
// HexTextToBytes against a reference scanner, the framing of the bytes as an output report, and
// that the dump form and the built command convert back to the expected bytes.
std::string CheckHexTextInput(std::span<const std::uint8_t> data);

}  // namespace qmx::fuzz
