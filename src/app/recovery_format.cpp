#include "recovery_format.h"

#include <QRegularExpression>
#include <fstream>
#include <system_error>

#include "chip_table.h"
#include "frame_store.h"
#include "pattern_file.h"

namespace qmx {

namespace {

constexpr const char* kRecoveryLineStart = "/* Recovery: ";
constexpr const char* kRecoveryLineEnd = " frames changed */";

std::string RecoveryLine(int changedFrames) {
    return kRecoveryLineStart + std::to_string(changedFrames) + kRecoveryLineEnd;
}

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
    if (line.size() <= start.size() + end.size() || line.compare(0, start.size(), start) != 0 ||
        line.compare(line.size() - end.size(), end.size(), end) != 0)
        return std::nullopt;
    const std::string digits = line.substr(start.size(), line.size() - start.size() - end.size());
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(digits);
    return value <= FRAME_COUNT ? std::optional<int>(value) : std::nullopt;
}

const QRegularExpression& FileNamePattern() {
    static const QRegularExpression pattern(QStringLiteral("^recovery-\\d+-\\d+\\.kovi$"));
    return pattern;
}

}  // namespace

std::string FormatRecoveryFile(const CFrameStore& store, int chipType, int changedFrames) {
    std::string text = FormatPatternFile(store, chipType);
    // After the version and chip lines.
    const std::size_t second = text.find('\n', text.find('\n') + 1);
    text.insert(second + 1, RecoveryLine(changedFrames) + "\r\n");
    return text;
}

std::optional<RecoveryHeader> ReadRecoveryHeader(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string lines[3];
    for (std::string& line : lines) {
        char c = 0;
        while (line.size() < 256 && in.get(c) && c != '\n')
            line.push_back(c);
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
    if (const auto changed = ChangedFramesOf(Trimmed(lines[2]))) {
        header.changedFrames = *changed;
        header.wholeSize = PatternFileSize(header.chipType) + RecoveryLine(*changed).size() + 2;
    }
    return header;
}

QString RecoveryFileName(qint64 pid, qint64 startMs) {
    return QStringLiteral("recovery-%1-%2.kovi").arg(pid).arg(startMs);
}

QString RecoveryLockName(const QString& fileName) {
    return fileName.chopped(5) + QStringLiteral(".lock");
}

bool IsRecoveryFileName(const QString& fileName) {
    return FileNamePattern().match(fileName).hasMatch();
}

bool IsRecoveryLockName(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".lock")) &&
           IsRecoveryFileName(fileName.chopped(5) + QStringLiteral(".kovi"));
}

QString RecoveryNameOfTemporary(const QString& fileName) {
    // "." + name + "." + twelve hexadecimal digits + ".tmp", as the safe save routine makes them.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(recovery-\\d+-\\d+\\.kovi)\\.[0-9a-f]{12}\\.tmp$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace qmx
