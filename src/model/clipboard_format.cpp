/*
 * Converts LED blocks to and from a binary form with a 12-byte header and a plain text form. Both
 * writers first check the block with IsValidBlock and return an empty result when it fails. Both
 * readers treat their input as unknown: they check shape and size against the same limits before
 * storing values, and return nothing at the first mismatch. Text is read in two passes, because
 * whether it is hex is known only after its last line.
 */
#include "clipboard_format.h"

#include <algorithm>
#include <cstddef>

#include "hex_digit.h"

namespace qmx {

namespace {

constexpr std::string_view kMagic = "QMXB";
constexpr std::size_t kHeaderSize = 12;
// A text larger than the largest block in any form is not read at all.
constexpr std::size_t kMaxTextSize =
    static_cast<std::size_t>(kMaxBlockFrames) * kMaxBlockRows * (kMaxBlockColumns * 6 + 2);

std::size_t ValueCount(int frames, int rows, int columns) {
    return static_cast<std::size_t>(frames) * static_cast<std::size_t>(rows) *
           static_cast<std::size_t>(columns);
}

bool ShapeInLimits(int frames, int rows, int columns) {
    return frames >= 1 && frames <= kMaxBlockFrames && rows >= 1 && rows <= kMaxBlockRows &&
           columns >= 1 && columns <= kMaxBlockColumns;
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// A token as a value 0..255, hex (all digits hex) or decimal; nothing when it is not one.
std::optional<int> ParseToken(std::string_view token, bool hex) {
    // The prefix makes this one token hex even in a decimal text, so "0x1F" gives 31 there. The
    // size test leaves a bare "0x" as it is, and it then fails as a number.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
        hex = true;
    }
    // Three characters at most keep the sum small (FFF is 4095), so it cannot overflow before the
    // range check below. Leading zeros count too: "007" is accepted, "0007" is not.
    if (token.empty() || token.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : token) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || (!hex && digit > 9))
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
    }
    if (value > 255)
        return std::nullopt;
    return value;
}

struct Line {
    // Views into the text being read, which must outlive them.
    std::vector<std::string_view> tokens;
    bool onlySpaces = true;  // no separator other than a space
};

// Separators only end a token and do not create empty ones, so "1,,2" gives two tokens. A line of
// separators alone gives none and counts as an empty line for the caller.
Line SplitLine(std::string_view line) {
    Line result;
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsSeparator(line[i])) {
            if (line[i] != ' ')
                result.onlySpaces = false;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        result.tokens.push_back(line.substr(start, i - start));
    }
    return result;
}

bool IsTwoHexDigits(std::string_view token) {
    return token.size() == 2 && HexDigitValue(token[0]) >= 0 && HexDigitValue(token[1]) >= 0;
}

}  // namespace

bool IsValidBlock(const LedBlock& block) {
    // The origin is checked by itself: left plus columns may go past the limit. The shape is
    // tested first, so ValueCount multiplies only small positive numbers.
    return ShapeInLimits(block.frames, block.rows, block.columns) && block.left >= 0 &&
           block.left < kMaxBlockColumns && block.top >= 0 && block.top < kMaxBlockRows &&
           block.values.size() == ValueCount(block.frames, block.rows, block.columns);
}

std::vector<std::uint8_t> EncodeBlock(BlockKind kind, const LedBlock& block) {
    if (!IsValidBlock(block) || (kind == BlockKind::Cells && block.frames != 1))
        return {};
    std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
    bytes.push_back(kBlockFormatVersion);
    bytes.push_back(static_cast<std::uint8_t>(kind));
    // Low byte first: 400 frames (0x190) are written as 90 01. The other fields fit one byte
    // because the block has passed the limits.
    bytes.push_back(static_cast<std::uint8_t>(block.frames & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(block.frames >> 8));
    bytes.push_back(static_cast<std::uint8_t>(block.rows));
    bytes.push_back(static_cast<std::uint8_t>(block.columns));
    bytes.push_back(static_cast<std::uint8_t>(block.left));
    bytes.push_back(static_cast<std::uint8_t>(block.top));
    bytes.insert(bytes.end(), block.values.begin(), block.values.end());
    return bytes;
}

std::optional<LedBlock> DecodeBlock(BlockKind kind, std::span<const std::uint8_t> bytes) {
    // The length test must come first, since the comparisons and the reads below index into the
    // header.
    if (bytes.size() < kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
        bytes[4] != kBlockFormatVersion || bytes[5] != static_cast<std::uint8_t>(kind))
        return std::nullopt;
    LedBlock block;
    block.frames = bytes[6] | (bytes[7] << 8);
    block.rows = bytes[8];
    block.columns = bytes[9];
    block.left = bytes[10];
    block.top = bytes[11];
    // The header bytes are unsigned, so left and top need no test for negative values. The length
    // must match exactly; both missing and extra bytes are refused.
    if (!ShapeInLimits(block.frames, block.rows, block.columns) || block.left >= kMaxBlockColumns ||
        block.top >= kMaxBlockRows || (kind == BlockKind::Cells && block.frames != 1) ||
        bytes.size() - kHeaderSize != ValueCount(block.frames, block.rows, block.columns))
        return std::nullopt;
    block.values.assign(bytes.begin() + kHeaderSize, bytes.end());
    return block;
}

std::string BlockToText(const LedBlock& block) {
    if (!IsValidBlock(block))
        return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    std::size_t i = 0;
    for (int f = 0; f < block.frames; ++f) {
        // The last row of the previous frame has already ended its line, so this line feed makes
        // the empty line between frames.
        if (f > 0)
            text += '\n';
        for (int r = 0; r < block.rows; ++r) {
            for (int c = 0; c < block.columns; ++c) {
                const std::uint8_t value = block.values[i++];
                if (c > 0)
                    text += ' ';
                text += kDigits[value >> 4];
                text += kDigits[value & 0x0F];
            }
            text += '\n';
        }
    }
    return text;
}

std::optional<LedBlock> BlockFromText(std::string_view text) {
    if (text.size() > kMaxTextSize)
        return std::nullopt;
    // Lines, grouped into frames at empty lines.
    std::vector<std::vector<Line>> frames(1);
    // Holds for the whole text: one line that does not fit turns hex off for all of them. "10 20"
    // is read as 16 and 32, but with a tab between the two it is 10 and 20.
    bool hex = true;
    std::size_t start = 0;
    // With start equal to the size, one last empty line is read, which does no harm. Setting start
    // to end + 1 then passes the size and ends the loop, also for an empty text.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        start = end + 1;
        Line line = SplitLine(raw);
        if (line.tokens.empty()) {
            // A new frame is opened only after one that has lines, so leading empty lines and runs
            // of them add no empty frames.
            if (!frames.back().empty())
                frames.emplace_back();
            continue;
        }
        hex = hex && line.onlySpaces &&
              std::all_of(line.tokens.begin(), line.tokens.end(), IsTwoHexDigits);
        frames.back().push_back(std::move(line));
    }
    // Empty lines at the end leave an open frame without lines. For a text with no tokens at all,
    // this removes the only frame and the list becomes empty.
    if (frames.back().empty())
        frames.pop_back();
    if (frames.empty())
        return std::nullopt;

    LedBlock block;
    // Each count is cut to one above its limit before it is narrowed to int, so an oversized one
    // still fails the shape check: 1000 frames become 401 and are refused.
    block.frames = static_cast<int>(std::min<std::size_t>(frames.size(), kMaxBlockFrames + 1));
    block.rows = static_cast<int>(std::min<std::size_t>(frames[0].size(), kMaxBlockRows + 1));
    block.columns =
        static_cast<int>(std::min<std::size_t>(frames[0][0].tokens.size(), kMaxBlockColumns + 1));
    if (!ShapeInLimits(block.frames, block.rows, block.columns))
        return std::nullopt;
    block.values.reserve(ValueCount(block.frames, block.rows, block.columns));
    // The shape came from the first frame and its first line only, so every frame and line is
    // compared with it here.
    for (const std::vector<Line>& frame : frames) {
        if (frame.size() != static_cast<std::size_t>(block.rows))
            return std::nullopt;
        for (const Line& line : frame) {
            if (line.tokens.size() != static_cast<std::size_t>(block.columns))
                return std::nullopt;
            for (std::string_view token : line.tokens) {
                const std::optional<int> value = ParseToken(token, hex);
                if (!value)
                    return std::nullopt;
                block.values.push_back(static_cast<std::uint8_t>(*value));
            }
        }
    }
    return block;
}

}  // namespace qmx
