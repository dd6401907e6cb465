/*
 * Formats auto-breath parameters as hexadecimal text and turns a grid of cell colours into a table
 * of LED mode codes. An update picks the table by chip type and stores the mode of each cell, row
 * by row. The tables live in one shared object that keeps its contents between updates, and
 * neither it nor its accessors lock.
 */
#include "abm_encoding.h"

#include <cstdio>

namespace qmx {

namespace {
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr int kAbmRows = 12;
}  // namespace

// Does not cut to one byte: 10 gives "0A", but -1 gives "FFFFFFFF", which still fits the buffer.
std::string HexText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

std::string BuildAbmParameters(const AbmParameters& values) {
    std::string text;
    text.reserve(ABM_PARAMETER_COUNT * 3);
    for (int value : values) {
        if (!text.empty())
            text.push_back(' ');
        // Only the low byte is kept, so each value takes exactly two digits: 300 (0x12C) becomes
        // "2C".
        const unsigned byte = static_cast<unsigned>(value) & 0xFFu;
        text.push_back(kUpperHex[byte >> 4]);
        text.push_back(kUpperHex[byte & 0x0Fu]);
    }
    return text;
}

int ModeOfColor(std::uint32_t cell, std::uint32_t abm1, std::uint32_t abm2, std::uint32_t abm3) {
    // The order decides when two ABM colours are equal: the lower-numbered mode wins.
    if (cell == abm1)
        return LED_MODE_ABM1;
    if (cell == abm2)
        return LED_MODE_ABM2;
    if (cell == abm3)
        return LED_MODE_ABM3;
    return LED_MODE_PWM;
}

// Twelve rows of this width must fill the array that Table returns: 16 gives 192 entries, 8 gives
// 96 and 12 gives 144.
int AbmModeTables::RowWidth(int chipType) {
    switch (chipType) {
        case 0:
            return 16;
        case 1:
        case 2:
            return 8;
        case 3:
            return 12;
        default:
            return 0;
    }
}

int AbmModeTables::TableRowWidth(int chipType) {
    switch (chipType) {
        case 0:
            return 16;
        case 3:
            return 12;
        default:
            return 8;
    }
}

std::span<std::uint8_t> AbmModeTables::Table(int chipType) {
    switch (chipType) {
        case 0:
            return type0_;
        case 3:
            return type3_;
        default:
            return type12_;
    }
}

std::span<const std::uint8_t> AbmModeTables::Table(int chipType) const {
    // The cast lets both overloads share one choice of table; the other overload only picks a span
    // and changes nothing.
    return const_cast<AbmModeTables*>(this)->Table(chipType);
}

void AbmModeTables::UpdateFromColors(int chipType,
                                     const std::function<std::uint32_t(int row, int column)>& cell,
                                     const std::array<std::uint32_t, 3>& abmColors) {
    const int w = RowWidth(chipType);
    // Table would return the shared 96-entry table for such a chip type, so leaving here keeps
    // that table unchanged.
    if (w == 0)
        return;
    const auto table = Table(chipType);
    for (int r = 0; r < kAbmRows; ++r) {
        for (int c = 0; c < w; ++c) {
            // For chip type 3, row 2 and column 5 go to index 2 * 12 + 5 = 29.
            table[static_cast<std::size_t>(r * w + c)] = static_cast<std::uint8_t>(
                ModeOfColor(cell(r, c), abmColors[0], abmColors[1], abmColors[2]));
        }
    }
}

void AbmModeTables::UpdateFromColors(int chipType, std::span<const std::uint32_t> cells,
                                     const std::array<std::uint32_t, 3>& abmColors) {
    const int w = RowWidth(chipType);
    UpdateFromColors(
        chipType,
        [&](int row, int column) -> std::uint32_t {
            const auto i = static_cast<std::size_t>(row * w + column);
            // A missing cell reads as colour 0 and so becomes PWM, unless one of the ABM colours
            // is itself 0.
            return i < cells.size() ? cells[i] : 0u;
        },
        abmColors);
}

AbmModeTables& ModeTables() {
    static AbmModeTables tables;
    return tables;
}

}  // namespace qmx
