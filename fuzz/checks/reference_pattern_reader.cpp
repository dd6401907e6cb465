/*
 * Works on a list of the text's lines: the first two must match the version line and the chip
 * type's line, and the later ones hold comma-separated values that overwrite the given table from
 * position 0. Both header checks come before the first write, so a failed read hands the table
 * back as it came. Running out of values is no failure: positions not reached keep what the caller
 * put there.
 */
#include "reference_pattern_reader.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

namespace qmx::fuzz {

namespace {

std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// wcstol(field, nullptr, 16) of a platform whose long has 32 bits, low 8 bits kept.
std::uint8_t FieldValue(std::string_view field) {
    const std::string text(field);  // strtol stops at a NUL byte, as the C library's does
    // Text without a number gives 0. The clamp decides what huge numbers become: "100000000" is
    // cut to 0x7FFFFFFF and yields 0xFF, where plain truncation would yield 0.
    long long v = std::strtoll(text.c_str(), nullptr, 16);
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

}  // namespace

ReferenceResult ReferenceRead(std::string_view text, int chipType,
                              std::vector<std::uint8_t> table) {
    ReferenceResult result;
    if (text.empty()) {
        result.status = PatternStatus::FileDoesNotMatch;
        result.values = std::move(table);
        return result;
    }
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // Text that ends in a newline gets no extra empty line.
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::string_view first = lines.empty() ? std::string_view() : Trim(lines[0]);
    const std::string_view second = lines.size() < 2 ? std::string_view() : Trim(lines[1]);
    if (first != PatternVersionLine()) {
        result.status = PatternStatus::VersionMismatch;
    } else if (second != PatternChipLine(chipType)) {
        result.status = PatternStatus::ChipTypeMismatch;
    }
    if (result.status != PatternStatus::Ok) {
        result.values = std::move(table);
        return result;
    }
    std::size_t position = 0;
    for (std::size_t n = 2; n < lines.size() && position < table.size(); ++n) {
        const std::string_view line = Trim(lines[n]);
        if (line.empty() || line.starts_with("/*"))
            continue;
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos;) {
            fields.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        // A comma at the end adds no field: "1,2," gives two values, but "1,,2" gives three, the
        // middle one 0.
        if (start < line.size())
            fields.push_back(line.substr(start));
        for (std::string_view field : fields) {
            if (position == table.size())
                break;
            table[position++] = FieldValue(Trim(field));
        }
    }
    result.values = std::move(table);
    return result;
}

}  // namespace qmx::fuzz
