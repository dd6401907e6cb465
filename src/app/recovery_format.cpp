/*
 * Writes and reads the text of recovery files: one pattern file per table, with extra comment
 * lines put in after its version and chip lines, and an end line after the last table. The first
 * table's header also names the other tables, so ReadRecoveryHeader can describe a file without
 * reading its values. RecoveryFileWhole tells a complete file from a cut one, and
 * ReadFurtherRecoveryTables loads the tables after the first. The name functions at the end tie a
 * recovery file to its lock and temporary files.
 */
#include "recovery_format.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "chip_table.h"
#include "frame_store.h"
#include "job_progress.h"
#include "pattern_file.h"

namespace qmx {

namespace {

// Writer and reader share these texts, so changing one makes files already on disk unreadable to
// this code.
constexpr const char* kRecoveryLineStart = "/* Recovery: ";
constexpr const char* kRecoveryLineEnd = " frames changed */";
constexpr const char* kFileLineStart = "/* Recovery of: ";
constexpr const char* kAlsoLineStart = "/* Recovery also: ";
constexpr const char* kCommentEnd = " */";
constexpr const char* kEndLine = "/* Recovery end */";
// The longest header line read: a path of PATH_MAX bytes, each percent-encoded.
constexpr std::size_t kHeaderLineLimit = 3 * 4096 + 64;
// Also the step at which a cancel is noticed and progress is reported.
constexpr std::size_t kReadChunk = 64 * 1024;

std::string RecoveryLine(int changedFrames) {
    return kRecoveryLineStart + std::to_string(changedFrames) + kRecoveryLineEnd;
}

// Drops the '\r' of a CRLF line, so that lines can be compared whole with the expected text. A
// blank line gives an empty string.
std::string Trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

std::optional<int> ChangedFramesOf(const std::string& line) {
    const std::string start = kRecoveryLineStart;
    const std::string end = kRecoveryLineEnd;
    // The length test demands at least one character between start and end and keeps the two from
    // overlapping.
    if (line.size() <= start.size() + end.size() || line.compare(0, start.size(), start) != 0 ||
        line.compare(line.size() - end.size(), end.size(), end) != 0)
        return std::nullopt;
    const std::string digits = line.substr(start.size(), line.size() - start.size() - end.size());
    // At most three digits, so stoi cannot overflow: "12" gives 12, "1000" is refused for its
    // length, and a number above FRAME_COUNT is refused below.
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(digits);
    return value <= FRAME_COUNT ? std::optional<int>(value) : std::nullopt;
}

// The path with everything but plain characters percent-encoded: no "*/", no line end.
std::string FileLine(const QString& file) {
    // Slashes and spaces stay readable, while '*' and '%' are encoded: "/a b/x*.kovi" is written
    // as "/a b/x%2A.kovi" and decodes to the same path.
    return kFileLineStart + QUrl::toPercentEncoding(file, "/ ").toStdString() + kCommentEnd;
}

std::string AlsoLine(const RecoveryTable& table) {
    return kAlsoLineStart + std::to_string(table.chipType) + " " +
           std::to_string(std::max(0, table.changedFrames)) + kRecoveryLineEnd;
}

// Without the length test, a short line could match start and end with the same characters, and
// the subtraction in Inner would wrap around.
bool Encloses(const std::string& line, const std::string& start, const std::string& end) {
    return line.size() >= start.size() + end.size() && line.compare(0, start.size(), start) == 0 &&
           line.compare(line.size() - end.size(), end.size(), end) == 0;
}

// Call only after Encloses has said yes for the same three strings.
std::string Inner(const std::string& line, const std::string& start, const std::string& end) {
    return line.substr(start.size(), line.size() - start.size() - end.size());
}

// The file of a "Recovery of" line: an absolute path, or nothing.
std::optional<QString> FileOf(const std::string& line) {
    if (!Encloses(line, kFileLineStart, kCommentEnd))
        return std::nullopt;
    const QString path = QUrl::fromPercentEncoding(
        QByteArray::fromStdString(Inner(line, kFileLineStart, kCommentEnd)));
    // Three results: nullopt means this is no file line, an empty string means a file line with a
    // path that is not absolute, and otherwise the path. ReadRecoveryHeader needs the difference
    // to step over a file line it cannot use.
    if (!QDir::isAbsolutePath(path))
        return QString();
    return path;
}

std::optional<RecoveryTable> AlsoOf(const std::string& line) {
    if (!Encloses(line, kAlsoLineStart, kRecoveryLineEnd))
        return std::nullopt;
    const std::string inner = Inner(line, kAlsoLineStart, kRecoveryLineEnd);
    const auto space = inner.find(' ');
    // The space at index 1 means a one-digit chip type, so the format holds for at most ten types.
    // Three to five characters leave one to three digits for the count: "2 15" is type 2 with 15
    // frames.
    if (space != 1 || inner.size() < 3 || inner.size() > 5 ||
        inner.find_first_not_of("0123456789", 2) != std::string::npos || inner[0] < '0' ||
        inner[0] >= '0' + CHIP_TYPE_COUNT)
        return std::nullopt;
    const int changed = std::stoi(inner.substr(2));
    if (changed > FRAME_COUNT)
        return std::nullopt;
    return RecoveryTable{inner[0] - '0', changed, {}};
}

std::optional<int> ChipTypeOf(const std::string& line) {
    for (int chipType = 0; chipType < CHIP_TYPE_COUNT; ++chipType) {
        if (line == PatternChipLine(chipType))
            return chipType;
    }
    return std::nullopt;
}

// One table after the first: its header and its values.
bool ReadSection(const std::string& text, CFrameStore& scratch, RecoveryTablesRead& read) {
    std::size_t at = 0;
    std::string lines[3];
    // Takes the version, chip and recovery lines. If the text runs out, the remaining lines stay
    // empty and the chip check below fails. The version line is not checked again, because the
    // caller starts a section at one.
    for (std::string& line : lines) {
        const std::size_t end = text.find('\n', at);
        line = Trimmed(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    RecoveryTable table;
    const auto chipType = ChipTypeOf(lines[1]);
    if (!chipType) {
        read.message = "a table of unknown chip type";
        return false;
    }
    table.chipType = *chipType;
    // A missing or malformed count does not reject the table; -1 marks it as unknown.
    table.changedFrames = ChangedFramesOf(lines[2]).value_or(-1);
    const std::size_t fileStart = text.find(kFileLineStart);
    // A file line counts only in the header, before the first frame comment.
    if (fileStart != std::string::npos && fileStart < text.find("/* Frame")) {
        const std::size_t end = text.find('\n', fileStart);
        table.file = FileOf(Trimmed(text.substr(fileStart, end - fileStart))).value_or(QString());
    }
    auto values = scratch.Table(table.chipType);
    // scratch is shared by all sections, so it is zeroed first; values left from an earlier table
    // of the same chip would otherwise show wherever this text sets none.
    std::fill(values.begin(), values.end(), 0);
    const PatternResult result = ReadPatternText(text, scratch, table.chipType);
    if (!result.ok()) {
        read.message = result.message;
        return false;
    }
    // tables and values grow together: the same index in both belongs to one table.
    read.tables.push_back(table);
    read.values.emplace_back(values.begin(), values.end());
    return true;
}

const QRegularExpression& FileNamePattern() {
    static const QRegularExpression pattern(QStringLiteral("^recovery-\\d+-\\d+\\.kovi$"));
    return pattern;
}

}  // namespace

std::string FormatRecoveryFile(const CFrameStore& store, const std::vector<RecoveryTable>& tables) {
    std::string all;
    for (std::size_t n = 0; n < tables.size(); ++n) {
        const RecoveryTable& table = tables[n];
        std::string text = FormatPatternFile(store, table.chipType);
        // Clamped to 0 because ChangedFramesOf accepts no minus sign.
        std::string lines = RecoveryLine(std::max(0, table.changedFrames)) + "\r\n";
        if (!table.file.isEmpty())
            lines += FileLine(table.file) + "\r\n";
        // Only the first table lists the others: with three tables its header gets two of these
        // lines, the later headers none.
        for (std::size_t more = 1; n == 0 && more < tables.size(); ++more)
            lines += AlsoLine(tables[more]) + "\r\n";
        // After the version and chip lines.
        const std::size_t second = text.find('\n', text.find('\n') + 1);
        text.insert(second + 1, lines);
        all += text;
        all += "\r\n";
    }
    // No line end follows, because RecoveryFileWhole compares the very last bytes of the file with
    // this text.
    return all + kEndLine;
}

std::string FormatRecoveryFile(const CFrameStore& store, int chipType, int changedFrames) {
    return FormatRecoveryFile(store, {RecoveryTable{chipType, changedFrames, {}}});
}

std::optional<RecoveryHeader> ReadRecoveryHeader(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Room for the version, chip, recovery and file lines, then one line per chip type for the
    // further tables.
    std::string lines[4 + CHIP_TYPE_COUNT];
    for (std::string& line : lines) {
        char c = 0;
        // The limit keeps memory bounded when a damaged file has no line ends.
        while (line.size() < kHeaderLineLimit && in.get(c) && c != '\n')
            line.push_back(c);
        // A last line without '\n' is kept; the lines after it stay empty.
        if (!in)
            break;
    }
    if (Trimmed(lines[0]) != PatternVersionLine())
        return std::nullopt;
    RecoveryHeader header;
    bool known = false;
    for (int chipType = 0; chipType < CHIP_TYPE_COUNT && !known; ++chipType) {
        if (Trimmed(lines[1]) == PatternChipLine(chipType)) {
            header.chipType = chipType;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    // Without a valid recovery line the header is still returned, with just the chip type filled
    // in.
    if (const auto changed = ChangedFramesOf(Trimmed(lines[2]))) {
        header.changedFrames = *changed;
        std::size_t next = 3;
        if (const auto file = FileOf(Trimmed(lines[next]))) {
            header.file = *file;
            ++next;
        }
        for (; next < std::size(lines); ++next) {
            const auto also = AlsoOf(Trimmed(lines[next]));
            if (!also)
                break;
            header.more.push_back(*also);
        }
        // next is still 3 when neither a file line nor a further table was found. A single
        // untitled table has a known length: the pattern file, the recovery line and 2 bytes for
        // its "\r\n". RecoveryFileWhole accepts that size when the end line is absent.
        if (next == 3)
            header.wholeSize = PatternFileSize(header.chipType) + RecoveryLine(*changed).size() + 2;
    }
    return header;
}

bool RecoveryFileWhole(const std::filesystem::path& path, std::uintmax_t size) {
    const std::string end = kEndLine;
    // Guards the unsigned subtraction below. The end line has 18 characters, so for a file of 1000
    // bytes the read starts at 982.
    if (size >= end.size()) {
        std::ifstream in(path, std::ios::binary);
        std::string tail(end.size(), '\0');
        if (in.seekg(static_cast<std::streamoff>(size - end.size())) &&
            in.read(tail.data(), static_cast<std::streamsize>(tail.size())) && tail == end)
            return true;
    }
    const auto header = ReadRecoveryHeader(path);
    // A wholeSize of 0 means there is no size to compare with, so the file does not pass.
    return header && header->wholeSize != 0 && header->wholeSize == size;
}

RecoveryTablesRead ReadFurtherRecoveryTables(const std::filesystem::path& path,
                                             JobProgress* progress) {
    RecoveryTablesRead read;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        read.ok = false;
        read.message = "cannot open the file";
        return read;
    }
    if (progress != nullptr) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        progress->SetTotal(ec ? 0 : static_cast<std::int64_t>(size));
    }
    // A table is never much longer than the pattern file the tool writes for the largest chip.
    std::size_t sectionLimit = 0;
    for (int chipType = 0; chipType < CHIP_TYPE_COUNT; ++chipType)
        sectionLimit = std::max(sectionLimit, PatternFileSize(chipType));
    // Twice the largest pattern file plus full-length header lines. The bound keeps a damaged file
    // from filling memory.
    sectionLimit = sectionLimit * 2 + kHeaderLineLimit * (2 + CHIP_TYPE_COUNT);
    auto scratch = std::make_unique<CFrameStore>();
    const std::string versionLine = PatternVersionLine();
    int tableIndex = -1;  // the table being read: 0 the first, skipped (read as a pattern file)
    std::string section;
    std::string line;
    bool longLine = false;
    // why is taken by value because callers pass read.message, the very string assigned here.
    auto fail = [&](std::string why) {
        read.ok = false;
        read.message = std::move(why);
        return read;
    };
    // Runs at each line end. A version line closes the section before it and opens the next, and
    // is itself stored as that section's first line. With three tables tableIndex goes from -1 to
    // 2: table 1 is parsed when the third version line arrives, table 2 after the loop.
    auto endOfLine = [&]() -> bool {
        const bool starts = !longLine && Trimmed(line) == versionLine;
        if (starts) {
            if (tableIndex >= 1 && !ReadSection(section, *scratch, read))
                return false;
            ++tableIndex;
            section.clear();
        }
        if (tableIndex >= 1) {
            // A cut line is refused only from the second table on; in the first, which is skipped,
            // it does no harm.
            if (longLine || section.size() + line.size() > sectionLimit) {
                read.message = "a table is longer than any the tool writes";
                return false;
            }
            section += line;
            section += '\n';
        }
        line.clear();
        longLine = false;
        return true;
    };
    std::vector<char> chunk(kReadChunk);
    std::int64_t done = 0;
    while (in) {
        if (Cancelled(progress)) {
            read.ok = false;
            read.cancelled = true;
            return read;
        }
        // The last, shorter chunk puts the stream in a failed state, but gcount still gives its
        // bytes, and the loop then ends.
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                if (!endOfLine())
                    return fail(read.message);
            } else if (line.size() < kHeaderLineLimit) {
                line.push_back(chunk[i]);
            } else {
                longLine = true;
            }
        }
        // Only a real read error sets this; reaching the end of the file does not.
        if (in.bad())
            return fail("read error");
        done += static_cast<std::int64_t>(got);
        if (progress != nullptr)
            progress->SetDone(done);
    }
    // The end line has no '\n' and no version line follows the last table, so both are completed
    // here. A file with one table succeeds with no tables in the result.
    if (!endOfLine() || (tableIndex >= 1 && !ReadSection(section, *scratch, read)))
        return fail(read.message);
    return read;
}

QString RecoveryFileName(qint64 pid, qint64 startMs) {
    return QStringLiteral("recovery-%1-%2.kovi").arg(pid).arg(startMs);
}

QString RecoveryLockName(const QString& fileName) {
    // ".kovi" and ".lock" are both five characters long: "recovery-4711-1000.kovi" gives
    // "recovery-4711-1000.lock". The name must come from RecoveryFileName or have passed
    // IsRecoveryFileName.
    return fileName.chopped(5) + QStringLiteral(".lock");
}

bool IsRecoveryFileName(const QString& fileName) {
    return FileNamePattern().match(fileName).hasMatch();
}

bool IsRecoveryLockName(const QString& fileName) {
    // Swaps the ending back, so that one pattern decides for both kinds of name.
    return fileName.endsWith(QStringLiteral(".lock")) &&
           IsRecoveryFileName(fileName.chopped(5) + QStringLiteral(".kovi"));
}

QString RecoveryNameOfTemporary(const QString& fileName) {
    // "." + name + "." + twelve hexadecimal digits + ".tmp", as the safe save routine makes them.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(recovery-\\d+-\\d+\\.kovi)\\.[0-9a-f]{12}\\.tmp$"));
    // ".recovery-4711-1000.kovi.0123456789ab.tmp" gives "recovery-4711-1000.kovi", the file it was
    // to become; any other name gives an empty string.
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace qmx
