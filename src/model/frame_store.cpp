/*
 * Holds the PWM frame tables and hands out spans into them, and packs PWM values into colour
 * words. A chip type is first mapped to its table, then a frame number to a slice of that table,
 * with both clamped on the way. The spans point into the store's own memory, so writing through
 * one changes the stored frame for every chip type sharing the table. The colour channel is
 * separate process-wide state that both colour conversions read.
 */
#include "frame_store.h"

#include <algorithm>
#include <atomic>

#include "chip_table.h"

namespace qmx {

namespace {

// Relaxed order is enough because the number stands alone and publishes no other data.
std::atomic<int> g_colorChannel{2};

int ClampChipType(int chipType) {
    return std::clamp(chipType, 0, CHIP_TYPE_COUNT - 1);
}

int ClampFrame(int frame) {
    return std::clamp(frame, 0, FRAME_COUNT - 1);
}

}  // namespace

CFrameStore::CFrameStore() {
    for (int t = 0; t < CHIP_TYPE_COUNT; ++t) {
        // Types 1 and 2 both reach table 1, which ends up with the size of type 2. Frame therefore
        // relies on both types having the same valuesPerFrame.
        auto& table = tables_[static_cast<std::size_t>(TableIndex(t))];
        table.assign(static_cast<std::size_t>(Shape(t).valuesPerFrame) * FRAME_COUNT, 0);
    }
}

FrameShape CFrameStore::Shape(int chipType) {
    const ChipInfo& chip = Chip(chipType);
    return {chip.rows, chip.columns, chip.ledCount()};
}

int CFrameStore::TableIndex(int chipType) {
    const int t = ClampChipType(chipType);
    // Closes the gap left by the shared table: types 0, 1, 2, 3 give 0, 1, 1, 2.
    return t >= 2 ? t - 1 : t;
}

std::span<std::uint8_t> CFrameStore::Table(int chipType) {
    return tables_[static_cast<std::size_t>(TableIndex(chipType))];
}

std::span<const std::uint8_t> CFrameStore::Table(int chipType) const {
    return tables_[static_cast<std::size_t>(TableIndex(chipType))];
}

std::span<std::uint8_t> CFrameStore::Frame(int chipType, int frame) {
    const auto v = static_cast<std::size_t>(Shape(chipType).valuesPerFrame);
    return Table(chipType).subspan(static_cast<std::size_t>(ClampFrame(frame)) * v, v);
}

std::span<const std::uint8_t> CFrameStore::Frame(int chipType, int frame) const {
    const auto v = static_cast<std::size_t>(Shape(chipType).valuesPerFrame);
    return Table(chipType).subspan(static_cast<std::size_t>(ClampFrame(frame)) * v, v);
}

void CFrameStore::SetCurrentFrame(int frame) {
    currentFrame_ = ClampFrame(frame);
}

void CFrameStore::SetCopySource(int frame) {
    copySource_ = std::clamp(frame, -1, FRAME_COUNT - 1);
}

void CFrameStore::CopyFrame(int chipType, int src, int dst) {
    // Bad indexes are refused here because Frame would clamp them, and a copy to 400 would
    // overwrite frame 399.
    if (src < 0 || src >= FRAME_COUNT || dst < 0 || dst >= FRAME_COUNT || src == dst)
        return;
    const auto from = Frame(chipType, src);
    std::copy(from.begin(), from.end(), Frame(chipType, dst).begin());
}

CFrameStore& FrameStore() {
    // Built on the first call, with all frames dark.
    static CFrameStore store;
    return store;
}

int ColorChannel() {
    return g_colorChannel.load(std::memory_order_relaxed);
}

void SetColorChannel(int channel) {
    g_colorChannel.store(channel, std::memory_order_relaxed);
}

std::uint32_t ValueToColor(int value) {
    // Read once, so the range test and the shift use the same channel even if it is changed in
    // between.
    const int channel = ColorChannel();
    if (channel < 0 || channel > 2)
        return 0;
    // On channel 2 the value 0x40 becomes 0x400000. The mask keeps larger or negative values out
    // of the other bytes: -1 gives 0xFF0000.
    return (static_cast<std::uint32_t>(value) & 0xFFu) << (8 * channel);
}

int ColorToValue(std::uint32_t color) {
    const int channel = ColorChannel();
    if (channel < 0 || channel > 2)
        return 0;
    return static_cast<int>((color >> (8 * channel)) & 0xFFu);
}

}  // namespace qmx
