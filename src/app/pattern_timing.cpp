/*
 * Keeps the timings as one settings array with the latest file in front. A lookup scans it from
 * the start; a write puts the given file first, copies the other entries behind it and replaces
 * the whole array. Both read through ReadEntries and compare paths in the form FullPath gives.
 * Nothing is cached between calls.
 */
#include "pattern_timing.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <vector>

namespace qmx {

namespace {

constexpr const char* kArray = "patternTiming";

struct Entry {
    QString path;
    PatternTiming timing;
};

QString FullPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A missing or non-numeric value fails toInt and gives nullopt, as does one outside 0 to highest:
// with 255 as the limit, 255 passes and 256 costs the whole entry.
std::optional<int> Number(const QSettings& settings, const char* key, int highest) {
    bool ok = false;
    const int value = settings.value(QLatin1String(key)).toInt(&ok);
    if (!ok || value < 0 || value > highest)
        return std::nullopt;
    return value;
}

// The sound entries of the store, newest first.
std::vector<Entry> ReadEntries(QSettings& settings) {
    std::vector<Entry> entries;
    const int count = settings.beginReadArray(QLatin1String(kArray));
    // The limit counts accepted entries, so unsound ones take no room from those behind them.
    for (int n = 0; n < count && static_cast<int>(entries.size()) < kPatternTimingLimit; ++n) {
        settings.setArrayIndex(n);
        const QString path = settings.value(QStringLiteral("path")).toString();
        const auto interval = Number(settings, "interval", 255);
        const auto loopEnd = Number(settings, "loopEnd", 65535);
        const auto order = Number(settings, "order", 255);
        if (!QDir::isAbsolutePath(path) || !interval || !loopEnd || !order)
            continue;
        entries.push_back({QDir::cleanPath(path), {*interval, *loopEnd, *order}});
    }
    settings.endArray();
    return entries;
}

}  // namespace

std::optional<PatternTiming> RememberedTiming(QSettings& settings, const QString& path) {
    const QString full = FullPath(path);
    for (const Entry& entry : ReadEntries(settings)) {
        if (entry.path == full)
            return entry.timing;
    }
    return std::nullopt;
}

bool RememberTiming(QSettings& settings, const QString& path, const PatternTiming& timing) {
    const QString full = FullPath(path);
    std::vector<Entry> entries{{full, timing}};
    for (Entry& entry : ReadEntries(settings)) {
        // The file's old entry is skipped, which prevents duplicates. The new one counts too: of
        // 100 other files still present, 99 stay and the oldest drops out.
        if (entry.path != full && QFileInfo(entry.path).isFile() &&
            static_cast<int>(entries.size()) < kPatternTimingLimit)
            entries.push_back(std::move(entry));
    }
    // Without this, a shorter array would leave the old higher-numbered entries in the settings.
    settings.remove(QLatin1String(kArray));
    settings.beginWriteArray(QLatin1String(kArray), static_cast<int>(entries.size()));
    for (int n = 0; n < static_cast<int>(entries.size()); ++n) {
        const Entry& entry = entries[static_cast<std::size_t>(n)];
        settings.setArrayIndex(n);
        settings.setValue(QStringLiteral("path"), entry.path);
        settings.setValue(QStringLiteral("interval"), entry.timing.interval);
        settings.setValue(QStringLiteral("loopEnd"), entry.timing.loopEnd);
        settings.setValue(QStringLiteral("order"), entry.timing.order);
    }
    settings.endArray();
    // Writes now, so that the status below can show an access failure.
    settings.sync();
    return settings.status() != QSettings::AccessError;
}

}  // namespace qmx
