/*
 * Turns PWM values into the text of a C header with one three-dimensional array. The overload
 * taking a store limits the frame count, looks up the chip's model and shape, and passes the
 * type's table to the overload that writes the text. That one checks the sizes before writing
 * anything, so the result is either a complete header or an empty string.
 */
#include "c_header_export.h"

#include <algorithm>
#include <cstdio>

#include "chip_table.h"
#include "frame_store.h"

namespace qmx {

std::string FormatCHeader(std::string_view model, std::span<const std::uint8_t> values,
                          int frameCount, int rows, int columns) {
    // The %s conversions below need a terminated string, which a string_view does not promise.
    const std::string name(model);
    // Negative counts become 0 before the conversion, as they would otherwise turn into huge
    // unsigned numbers.
    const std::size_t needed = static_cast<std::size_t>(std::max(frameCount, 0)) *
                               static_cast<std::size_t>(std::max(rows, 0)) *
                               static_cast<std::size_t>(std::max(columns, 0));
    if (frameCount < 1 || rows < 1 || columns < 1 || values.size() < needed)
        return {};

    char line[160];
    std::string text;
    std::snprintf(line, sizeof line, "/* Chip QMX %s: %d PWM frame%s of %d x %d LEDs */\n",
                  name.c_str(), frameCount, frameCount == 1 ? "" : "s", rows, columns);
    text += line;
    text += "/* frames[frame][row][column], rows from the top, columns from the left */\n";
    std::snprintf(line, sizeof line, "#ifndef QMX%s_FRAMES_H\n#define QMX%s_FRAMES_H\n\n",
                  name.c_str(), name.c_str());
    text += line;
    text += "#include <stdint.h>\n\n";
    std::snprintf(line, sizeof line, "static const uint8_t qmx%s_frames[%d][%d][%d] = {\n",
                  name.c_str(), frameCount, rows, columns);
    text += line;
    // Runs on through all rows and frames without a reset; with 12 x 16 LEDs, frame 1 starts at
    // value 192.
    std::size_t i = 0;
    for (int f = 0; f < frameCount; ++f) {
        std::snprintf(line, sizeof line, "    /* Frame# %03d */\n    {\n", f);
        text += line;
        for (int r = 0; r < rows; ++r) {
            text += "        {";
            for (int c = 0; c < columns; ++c, ++i) {
                std::snprintf(line, sizeof line, c == 0 ? "0x%02X" : ", 0x%02X", values[i]);
                text += line;
            }
            text += "},\n";
        }
        text += "    },\n";
    }
    text += "};\n\n#endif\n";
    return text;
}

std::string FormatCHeader(const CFrameStore& store, int chipType, int frameCount) {
    const FrameShape shape = CFrameStore::Shape(chipType);
    const int count = std::clamp(frameCount, 1, FRAME_COUNT);
    return FormatCHeader(Chip(std::clamp(chipType, 0, CHIP_TYPE_COUNT - 1)).model,
                         store.Table(chipType), count, shape.rows, shape.columns);
}

}  // namespace qmx
