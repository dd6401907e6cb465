// A deliberately plain reader of pattern files, written straight from the format's reading steps
// (whole lines, trim, skip comments, split at commas, strtol base 16 saturated to 32 bits). It is
// slow and holds the whole text, and serves only as the oracle for the streaming reader.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pattern_file.h"

namespace qmx::fuzz {

struct ReferenceResult {
    PatternStatus status = PatternStatus::Ok;
    std::vector<std::uint8_t> values;  // the table after the read (unchanged when it failed)
};

ReferenceResult ReferenceRead(std::string_view text, int chipType, std::vector<std::uint8_t> table);

}  // namespace qmx::fuzz
