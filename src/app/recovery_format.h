// What a recovery file holds and how its files are named. A recovery file holds every chip
// table with unsaved frames, the table shown first. Each table is a pattern file of its chip type
// with comment lines more after the chip line: how many frames differ from those last saved or
// loaded ("/* Recovery: 12 frames changed */"), the pattern file the table belongs to, when it
// has one ("/* Recovery of: /home/u/anim.kovi */", the path's UTF-8 percent-encoded where it is
// not a plain character), and in the first table one line for each table that follows
// ("/* Recovery also: 2 3 frames changed */": chip type, frames changed). The tables follow one
// another, each starting at its version line; the file ends with "/* Recovery end */". Load Data
// and qmxctl read such a file as the first table's pattern file: the other lines are comments
// and reading ends after the first table's last frame. In the state folder a running copy has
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
#include <vector>

namespace qmx {

class CFrameStore;
class JobProgress;

// One chip table of a recovery file.
struct RecoveryTable {
    int chipType = 0;
    int changedFrames = -1;  // -1: not said (a plain pattern file)
    QString file;            // the pattern file the table belongs to; empty: untitled
};

// The whole text of a recovery file of `tables` (at least one) taken from store.
std::string FormatRecoveryFile(const CFrameStore& store, const std::vector<RecoveryTable>& tables);
// One untitled table.
std::string FormatRecoveryFile(const CFrameStore& store, int chipType, int changedFrames);

// What the first lines of a recovery file (or a plain pattern file) say.
struct RecoveryHeader {
    int chipType = 0;
    int changedFrames = -1;  // -1: not said (a plain pattern file)
    QString file;            // the first table's pattern file
    // The tables after the first (chip type and frames changed; their files are in their own
    // header lines).
    std::vector<RecoveryTable> more;
    // The size of the file when it is whole, for a file of one table and no other line than the
    // recovery line (as earlier versions wrote them); 0 when not known.
    std::uintmax_t wholeSize = 0;
};
// Reads at most the first few short lines; nothing when the file is no pattern file.
std::optional<RecoveryHeader> ReadRecoveryHeader(const std::filesystem::path& path);
// The file is a whole recovery file: it ends with the end line, or it has the whole size its
// header gives.
bool RecoveryFileWhole(const std::filesystem::path& path, std::uintmax_t size);

// The tables after the first one of a recovery file, with their values (from position 0 of the
// chip type's table on). A table whose lines do not read as a pattern file fails the whole read.
struct RecoveryTablesRead {
    bool ok = true;
    bool cancelled = false;
    std::string message;  // why not ok
    std::vector<RecoveryTable> tables;
    std::vector<std::vector<std::uint8_t>> values;  // one per table
};
// Reads the file from the start in chunks; progress (may be null) gets the bytes read and may
// cancel.
RecoveryTablesRead ReadFurtherRecoveryTables(const std::filesystem::path& path,
                                             JobProgress* progress = nullptr);

// File names in the state folder.
QString RecoveryFileName(qint64 pid, qint64 startMs);
// The lock file's name for a recovery file name ("recovery-1-2.kovi" -> "recovery-1-2.lock").
QString RecoveryLockName(const QString& fileName);
bool IsRecoveryFileName(const QString& fileName);
bool IsRecoveryLockName(const QString& fileName);
// The recovery file name a stray temporary file of a write belongs to, or an empty text.
QString RecoveryNameOfTemporary(const QString& fileName);

}  // namespace qmx
