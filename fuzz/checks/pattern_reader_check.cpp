#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

#include "chip_table.h"
#include "frame_store.h"
#include "fuzz_checks.h"
#include "pattern_file.h"
#include "pattern_reader.h"
#include "reference_pattern_reader.h"

namespace qmx::fuzz {

namespace {

// Marks every position of a chip type's table with its own value, so an untouched position shows.
void Mark(CFrameStore& store, int chipType) {
    static const std::vector<std::uint8_t> marks = [] {
        std::vector<std::uint8_t> m(static_cast<std::size_t>(192) * FRAME_COUNT);
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return m;
    }();
    const auto table = store.Table(chipType);
    std::memcpy(table.data(), marks.data(), table.size());
}

bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// True when every table but the chip type's is the same in both stores.
bool OtherTablesSame(const CFrameStore& a, const CFrameStore& b, int chipType) {
    for (int type = 0; type < CHIP_TYPE_COUNT; ++type)
        if (CFrameStore::TableIndex(type) != CFrameStore::TableIndex(chipType) &&
            !Same(a.Table(type), b.Table(type)))
            return false;
    return true;
}

std::string StatusText(PatternStatus s) {
    return std::to_string(static_cast<int>(s));
}

std::string Compare(const char* how, const PatternResult& result,
                    std::span<const std::uint8_t> values, const ReferenceResult& expected) {
    if (result.status != expected.status)
        return std::string(how) + " status " + StatusText(result.status) + ", reference " +
               StatusText(expected.status);
    if (result.ok() != result.message.empty())
        return std::string(how) + " message does not fit the status";
    if (!Same(values, expected.values))
        return std::string(how) + " table differs from the reference";
    return {};
}

}  // namespace

std::string CheckPatternInput(std::span<const std::uint8_t> data) {
    if (data.size() < 2)
        return {};
    const int chipType = data[0] % CHIP_TYPE_COUNT;
    const std::size_t pieceSize = 1u + data[1];
    const std::string_view text(reinterpret_cast<const char*>(data.data() + 2), data.size() - 2);

    // Kept between inputs (building stores costs more than the reads). Outside this function
    // every table of `read` equals the one of `marked`; only the chip type's table is marked.
    static CFrameStore marked;
    static CFrameStore read;
    Mark(marked, chipType);
    const auto original = marked.Table(chipType);
    const ReferenceResult expected =
        ReferenceRead(text, chipType, std::vector<std::uint8_t>(original.begin(), original.end()));

    // The reader fed in pieces of one size; its values count even when a check failed.
    PatternReader reader(chipType, original);
    for (std::size_t at = 0; at < text.size(); at += pieceSize)
        reader.Feed(text.substr(at, std::min(pieceSize, text.size() - at)));
    PatternResult result = reader.Finish();
    std::string problem;
    if (result.ok())
        problem = Compare("streamed", result, reader.Values(), expected);
    else if (result.status != expected.status)
        problem = "streamed status " + StatusText(result.status) + ", reference " +
                  StatusText(expected.status);

    // The whole text at once, and through a stream: the store changes only on success, and
    // then only the chip type's table.
    if (problem.empty()) {
        Mark(read, chipType);
        result = ReadPatternText(text, read, chipType);
        problem = Compare("whole-text", result, read.Table(chipType), expected);
    }
    if (problem.empty()) {
        Mark(read, chipType);
        std::istringstream in{std::string(text)};
        result = ReadPatternFile(in, read, chipType);
        problem = Compare("istream", result, read.Table(chipType), expected);
    }
    if (problem.empty() && !OtherTablesSame(marked, read, chipType))
        problem = "another chip type's table changed";
    if (problem.empty() && (read.CurrentFrame() != 0 || read.CopySource() != -1))
        problem = "frame indexes changed";
    Mark(read, chipType);
    return problem;
}

}  // namespace qmx::fuzz
