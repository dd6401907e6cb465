// The clipboard forms of an LED block (see led_block.h), in plain C++ so that the program, tests
// and tools read them alike. What is read back comes from outside the program (another copy of
// it, a spreadsheet, any program) and is checked in full: a malformed or oversized form gives
// nothing, never a partial block.
//
// Binary form, carried under the program's own MIME types (one for cells, one for frames):
//   bytes 0..3  "QMXB"
//   byte  4     version, 1
//   byte  5     kind: 0 cells, 1 frames
//   bytes 6..7  frame count, little-endian, 1..400 (always 1 for cells)
//   byte  8     rows, 1..kMaxBlockRows
//   byte  9     columns, 1..kMaxBlockColumns
//   byte  10    left: the column the block was copied from, 0..kMaxBlockColumns - 1
//   byte  11    top: the row it was copied from, 0..kMaxBlockRows - 1
//   then frames x rows x columns values, nothing after them.
//
// Text form (text/plain): one line per row of LEDs, each value as two upper-case hex digits,
// separated by one space; the frames of a block are separated by one empty line.
//
// Reading text: lines are split at tabs, commas, semicolons and spaces (runs of them count as
// one, so the empty cells of a spreadsheet row do too); one or more empty lines end a frame. A
// text whose tokens are all exactly two hex digits with only spaces between them is hex (the form
// written above, or a hex dump); any other text is decimal 0..255 (what a spreadsheet copies),
// where a token with a 0x prefix is still read as hex. Every row of every frame must have the same
// number of values and every frame the same number of rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "led_block.h"

namespace qmx {

enum class BlockKind : std::uint8_t { Cells = 0, Frames = 1 };

inline constexpr int kMaxBlockRows = 64;
inline constexpr int kMaxBlockColumns = 64;
inline constexpr int kMaxBlockFrames = 400;
inline constexpr std::uint8_t kBlockFormatVersion = 1;

inline constexpr std::string_view kCellsMimeType = "application/x-qmx40xx-cells";
inline constexpr std::string_view kFramesMimeType = "application/x-qmx40xx-frames";

// The block's shape and origin are within the limits above and its values fill it exactly.
bool IsValidBlock(const LedBlock& block);

// The binary form; empty for a block that is not valid or for cells with more than one frame.
std::vector<std::uint8_t> EncodeBlock(BlockKind kind, const LedBlock& block);
// The block in a binary form of `kind`; nothing for anything malformed.
std::optional<LedBlock> DecodeBlock(BlockKind kind, std::span<const std::uint8_t> bytes);

// The text form (without the origin); empty for a block that is not valid.
std::string BlockToText(const LedBlock& block);
// The block a text holds, with its origin at 0, 0; nothing for a text that is not one.
std::optional<LedBlock> BlockFromText(std::string_view text);

}  // namespace qmx
