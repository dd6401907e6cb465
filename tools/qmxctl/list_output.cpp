/*
 * Builds the text for listed boards in two forms: words appended to a plain line, and a JSON
 * array. Both take the same ListedBoard records and print nothing themselves. The plain form
 * replaces awkward characters in the holder's name, while the JSON form passes outside strings
 * through JsonString.
 */
#include "list_output.h"

#include <cstdio>

#include "board_paths.h"
#include "json_text.h"

namespace qmxctl {

namespace {

std::string Hex4(int value) {
    char text[8];
    // The mask limits the result to four digits, which fit the buffer even for a negative value.
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

// A string value, or null for one the device does not report.
std::string JsonValue(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

}  // namespace

std::string ListExtraWords(const ListedBoard& board) {
    std::string words;
    if (board.chip)
        words += " chip=" + *board.chip;
    if (board.holder) {
        std::string name = board.holder->program.toStdString();
        for (char& c : name) {
            // Blanks are replaced too, so the words can be split at spaces: "my tool" with pid 42
            // becomes held-by=my_tool(42). The cast keeps UTF-8 bytes from counting as negative.
            if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
                c = '_';
        }
        words += " held-by=" + (name.empty() ? std::string("?") : name) + "(" +
                 (board.holder->pid > 0 ? std::to_string(board.holder->pid) : "?") + ")";
    }
    return words;
}

std::string ListJson(const std::vector<ListedBoard>& boards, bool probed) {
    std::string json = "[";
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const qmx::HidDeviceInfo& device = boards[i].device;
        const bool isVirtual = device.path.starts_with(qmx::kVirtualPathPrefix);
        json += i == 0 ? "\n  {" : ",\n  {";
        json += "\"path\": " + JsonString(device.path);
        json += ", \"vid\": \"" + Hex4(device.vendorId) + "\"";
        json += ", \"pid\": \"" + Hex4(device.productId) + "\"";
        json += ", \"release\": \"" + Hex4(device.release) + "\"";
        json += ", \"serial\": " + JsonValue(device.serial);
        json +=
            std::string(isVirtual ? ", \"name\": " : ", \"product\": ") + JsonValue(device.product);
        // Without a probe the key is left out; null means the board was probed but named no chip.
        if (probed)
            json += ", \"chip\": " + (boards[i].chip ? JsonString(*boards[i].chip) : "null");
        json += ", \"holder\": ";
        if (const auto& holder = boards[i].holder) {
            json += "{\"name\": " + JsonValue(holder->program.toStdString()) +
                    ", \"pid\": " + (holder->pid > 0 ? std::to_string(holder->pid) : "null") + "}";
        } else {
            json += "null";
        }
        json += "}";
    }
    // An empty list gives "[]" on one line.
    return json + (boards.empty() ? "]\n" : "\n]\n");
}

}  // namespace qmxctl
