/*
 * Wraps the pattern file routines for the sub-commands, turning their result objects into a bool
 * and a line on standard error.
 */
#include "table_io.h"

#include <iostream>

#include "pattern_file.h"

namespace qmxctl {

bool LoadTable(const std::string& in, qmx::CFrameStore& store, int chipType) {
    if (in == "-")
        return true;
    const qmx::PatternResult loaded = qmx::LoadPatternFile(in, store, chipType);
    if (!loaded.ok())
        std::cerr << loaded.message << "\n";
    return loaded.ok();
}

bool SaveTable(const std::string& out, const qmx::CFrameStore& store, int chipType) {
    const qmx::PatternResult saved = qmx::SavePatternFile(out, store, chipType);
    if (!saved.ok()) {
        std::cerr << saved.message << "\n";
        return false;
    }
    // A note accompanies a successful save, so it is printed without changing the result.
    if (!saved.note.empty())
        std::cerr << "qmxctl: " << saved.note << "\n";
    return true;
}

}  // namespace qmxctl
