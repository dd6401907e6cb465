// Reading and writing the pattern file a qmxctl sub-command edits.
#pragma once

#include <string>

#include "frame_store.h"

namespace qmxctl {

// Loads IN into the chip type's table as "Load Data" does; "-" leaves it all zero. On failure
// prints the message and returns false.
bool LoadTable(const std::string& in, qmx::CFrameStore& store, int chipType);

// Writes the chip type's table to OUT as "Save Data" does, through the safe save routine. On
// failure prints the message and returns false.
bool SaveTable(const std::string& out, const qmx::CFrameStore& store, int chipType);

}  // namespace qmxctl
