// What a recovery file holds and how its files are named. A recovery file is a pattern file of
// the chip type it holds with one comment line more after the chip line, which says how many
// frames differ from those last saved or loaded ("/* Recovery: 12 frames changed */"); Load Data
// and qmxctl skip it like any comment. In the state folder a running copy has
//   recovery-PID-MS.kovi   its unsaved frames, once first written
//   recovery-PID-MS.lock   its lock, held for as long as it runs
//   .recovery-PID-MS.kovi.XXXXXXXXXXXX.tmp   a write under way (the safe save routine's temporary
//                                            file), renamed to the .kovi file once complete
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qmx {

class CFrameStore;

// The whole text of a recovery file.
std::string FormatRecoveryFile(const CFrameStore& store, int chipType, int changedFrames);

// What the first lines of a recovery file (or a plain pattern file) say.
struct RecoveryHeader {
    int chipType = 0;
    int changedFrames = -1;  // -1: not said (a plain pattern file)
    // The size of the file when it is whole; 0 when not known (no recovery line).
    std::uintmax_t wholeSize = 0;
};
// Reads at most the first three short lines; nothing when the file is no pattern file.
std::optional<RecoveryHeader> ReadRecoveryHeader(const std::filesystem::path& path);

// File names in the state folder.
QString RecoveryFileName(qint64 pid, qint64 startMs);
// The lock file's name for a recovery file name ("recovery-1-2.kovi" -> "recovery-1-2.lock").
QString RecoveryLockName(const QString& fileName);
bool IsRecoveryFileName(const QString& fileName);
bool IsRecoveryLockName(const QString& fileName);
// The recovery file name a stray temporary file of a write belongs to, or an empty text.
QString RecoveryNameOfTemporary(const QString& fileName);

}  // namespace qmx
