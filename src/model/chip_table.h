// The chip family: six chip types with their LED arrangement, and the process-wide current type.
#pragma once

#include <array>
#include <string_view>

namespace qmx {

inline constexpr int CHIP_TYPE_COUNT = 6;

enum class SecondTab { Abm, Audio };

struct ChipInfo {
    std::string_view model;  // selector item text, "4034" ...
    int rows;
    int columns;
    SecondTab secondTab;
    int ledCount() const { return rows * columns; }
};

// In the chip selector's order; the index is the chip type.
inline constexpr std::array<ChipInfo, CHIP_TYPE_COUNT> kChipTable{{
    {"4034", 12, 16, SecondTab::Abm},
    {"4048", 12, 8, SecondTab::Abm},
    {"4052", 12, 8, SecondTab::Abm},
    {"4065", 12, 12, SecondTab::Abm},
    {"4021", 9, 16, SecondTab::Audio},
    {"4027", 9, 16, SecondTab::Audio},
}};

// Table entry of a chip type; chipType must be 0..5.
const ChipInfo& Chip(int chipType);

// Chip type reported by a board's LED arrangement code: code - 1, clamped into 0..5.
int ChipTypeFromArrangement(int arrangementCode);

// Chip type of a model text ("4034" ...), or -1 when the text names no chip.
int ChipTypeFromModel(std::string_view model);

// The process-wide current chip type. Starts at 0; written only by chip selection handling.
int CurrentChipType();
void SetCurrentChipType(int chipType);

}  // namespace qmx
