// The playback timing of a pattern file (display interval, loop end, playback order), kept in the
// tool's settings for each file by its full path, since the pattern file itself has no place for
// it. The newest files are kept, at most kPatternTimingLimit of them; entries that are no
// absolute path or hold no sound numbers are passed over as they are read, and entries of files
// that are gone are dropped at the next write.
#pragma once

#include <QString>
#include <optional>

class QSettings;

namespace qmx {

struct PatternTiming {
    int interval = 0;
    int loopEnd = 0;
    int order = 0;
    bool operator==(const PatternTiming&) const = default;
};

inline constexpr int kPatternTimingLimit = 100;

std::optional<PatternTiming> RememberedTiming(QSettings& settings, const QString& path);
// False when the settings file could not be written.
bool RememberTiming(QSettings& settings, const QString& path, const PatternTiming& timing);

}  // namespace qmx
