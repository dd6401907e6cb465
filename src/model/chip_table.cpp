/*
 * Looks up chip types in the constant table and holds the process-wide current type in an atomic,
 * which the setter clamps so that a reader gets a valid index.
 */
#include "chip_table.h"

#include <algorithm>
#include <atomic>

namespace qmx {

namespace {
std::atomic<int> g_currentChipType{0};
}

const ChipInfo& Chip(int chipType) {
    return kChipTable[static_cast<std::size_t>(std::clamp(chipType, 0, CHIP_TYPE_COUNT - 1))];
}

int ChipTypeFromArrangement(int arrangementCode) {
    // Codes 1 to 6 give types 0 to 5; 0 also gives 0, and 9 gives 5.
    return std::clamp(arrangementCode - 1, 0, CHIP_TYPE_COUNT - 1);
}

int ChipTypeFromModel(std::string_view model) {
    for (int t = 0; t < CHIP_TYPE_COUNT; ++t) {
        if (kChipTable[static_cast<std::size_t>(t)].model == model)
            return t;
    }
    return -1;
}

int CurrentChipType() {
    return g_currentChipType.load(std::memory_order_relaxed);
}

void SetCurrentChipType(int chipType) {
    g_currentChipType.store(std::clamp(chipType, 0, CHIP_TYPE_COUNT - 1),
                            std::memory_order_relaxed);
}

}  // namespace qmx
