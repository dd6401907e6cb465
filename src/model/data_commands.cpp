/*
 * Builds the text commands that carry a frame or an ABM table as lower-case hex bytes. The shorter
 * overloads choose the values and the row width, from the store and tables given or from the
 * process-wide ones, and pass them on. The first overload reorders the values by rows, then cuts
 * them into commands of equal length.
 */
#include "data_commands.h"

#include <algorithm>

#include "abm_encoding.h"
#include "chip_table.h"
#include "frame_store.h"

namespace qmx {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

void AppendByte(std::string& text, unsigned byte) {
    text.push_back(kLowerHex[(byte >> 4) & 0x0Fu]);
    text.push_back(kLowerHex[byte & 0x0Fu]);
}

}  // namespace

std::vector<std::string> BuildDataCommands(int code, std::span<const std::uint8_t> values,
                                           int rowWidth) {
    if ((code != DATA_CODE_PWM_FRAME && code != DATA_CODE_ABM_MODE) || rowWidth < 1 ||
        values.empty())
        return {};

    // Rows from the last to the first, each from its lowest position up.
    std::vector<std::uint8_t> ordered;
    ordered.reserve(values.size());
    const std::size_t w = static_cast<std::size_t>(rowWidth);
    // Rounded up, so a last row that is not full still counts; its end is cut to the size of the
    // values below.
    const std::size_t rows = (values.size() + w - 1) / w;
    // The test comes before the decrement, so the unsigned counter stops after row 0 without
    // wrapping. With 192 values and a width of 16, values 176 to 191 go first and 0 to 15 last.
    for (std::size_t r = rows; r-- > 0;) {
        const std::size_t begin = r * w;
        const std::size_t end = std::min(begin + w, values.size());
        ordered.insert(ordered.end(), values.begin() + static_cast<std::ptrdiff_t>(begin),
                       values.begin() + static_cast<std::ptrdiff_t>(end));
    }

    const std::size_t perCommand = DATA_VALUES_PER_COMMAND;
    const std::size_t count = (ordered.size() + perCommand - 1) / perCommand;
    std::vector<std::string> commands;
    commands.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::string text;
        text.reserve(DATA_COMMAND_TEXT_LENGTH);
        AppendByte(text, static_cast<unsigned>(code));
        text.push_back(' ');
        // Commands are numbered from 1, but the last one carries ff instead of its number; a
        // single command therefore has ff at once.
        AppendByte(text, k + 1 == count ? 0xFFu : static_cast<unsigned>(k + 1));
        for (std::size_t i = 0; i < perCommand; ++i) {
            const std::size_t at = k * perCommand + i;
            text.push_back(' ');
            // The last command is filled up with zeros, so it has as many values as the others.
            AppendByte(text, at < ordered.size() ? ordered[at] : 0u);
        }
        commands.push_back(std::move(text));
    }
    return commands;
}

std::vector<std::string> BuildDataCommands(int code, const CFrameStore& store, int chipType,
                                           const AbmModeTables& abm) {
    if (code == DATA_CODE_PWM_FRAME) {
        // Only the store's current frame is sent, not the whole table of the chip type.
        return BuildDataCommands(code, store.Frame(chipType, store.CurrentFrame()),
                                 CFrameStore::Shape(chipType).columns);
    }
    if (code == DATA_CODE_ABM_MODE)
        return BuildDataCommands(code, abm.Table(chipType), AbmModeTables::TableRowWidth(chipType));
    return {};
}

std::vector<std::string> BuildDataCommands(int code) {
    return BuildDataCommands(code, FrameStore(), CurrentChipType(), ModeTables());
}

}  // namespace qmx
