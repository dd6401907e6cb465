/*
 * Turns a device and a folder into a lock file name, takes that lock, and puts the outcome into
 * words for the user. TryAcquire checks the folder first, then hands LockFile the text from
 * OwnerText. A program that finds the lock held gets that text back through ParseHolder, as does
 * FindBoardHolder, which only looks. Both sides must therefore keep the same line order.
 */
#include "board_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

#include "board_trust.h"
#include "device_identity.h"
#include "lock_file.h"

namespace qmx {

namespace {

// The default folder keeps the place it lives in (its folders below /run/user/<uid> or /tmp are
// checked too); a folder given by name is checked alone.
BoardFolderPlace PlaceOf(const QString& folder) {
    const BoardFolderPlace standard = BoardLockPlace();
    // The match is on the exact text, so another spelling of the default folder counts as a folder
    // given by name.
    return folder.toStdString() == standard.dir ? standard : PlaceOfFolder(folder.toStdString());
}

std::string OwnerText() {
    // The two names go in with one call, so a "%3" inside the program name stays as it is.
    return QStringLiteral("%1\n%2\n%3\n")
        .arg(QCoreApplication::applicationPid())
        .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
        .toStdString();
}

BoardHolder ParseHolder(const std::string& content) {
    const QStringList lines = QString::fromStdString(content).split(QLatin1Char('\n'));
    BoardHolder holder;
    // value() gives an empty string past the end, so short or empty content is harmless:
    // "412\ntool" gives pid 412, program "tool" and an empty host.
    holder.pid = lines.value(0).trimmed().toLongLong();  // 0 when empty or not a number
    holder.program = lines.value(1).trimmed();
    holder.host = lines.value(2).trimmed();
    return holder;
}

}  // namespace

BoardLock::BoardLock(const HidDeviceInfo& device, const QString& folder)
    : folder_(folder),
      key_(DeviceLockKey(device)),
      file_(std::make_unique<LockFile>(BoardLockFileName(folder, key_).toStdString())) {}

// Defined here because unique_ptr needs the complete LockFile, which the header only declares.
BoardLock::~BoardLock() = default;

QString BoardLock::FileName() const {
    return QString::fromStdString(file_->Path());
}

LockResult BoardLock::TryAcquire() {
    // Once taken, a repeated call returns here without checking the folder again.
    if (file_->Taken())
        return LockResult::Taken;
    if (const std::string problem = MakeTrustedFolder(PlaceOf(folder_), "lock folder");
        !problem.empty()) {
        reason_ = QString::fromStdString(problem);
        return LockResult::Failed;
    }
    switch (file_->TryLock(OwnerText())) {
        case LockFileState::Taken:
            reason_.clear();
            return LockResult::Taken;
        case LockFileState::Held:
            // Detail() depends on the state: the holder's text after Held, the reason after
            // Failed.
            holder_ = ParseHolder(file_->Detail());
            return LockResult::Held;
        case LockFileState::Failed:
            break;
    }
    reason_ = QString::fromStdString(file_->Detail());
    return LockResult::Failed;
}

QString DefaultLockFolder() {
    return QString::fromStdString(BoardLockPlace().dir);
}

QString BoardLockFileName(const QString& folder, const std::string& key) {
    return QDir(folder).filePath(
        QStringLiteral("qmx40xx-board-%1.lock").arg(QString::fromStdString(key)));
}

std::optional<BoardHolder> FindBoardHolder(const HidDeviceInfo& device, const QString& folder) {
    // A folder that fails its check is not looked into: what lies there proves nothing.
    if (!BoardFolderProblem(PlaceOf(folder)).empty())
        return std::nullopt;
    const auto content =
        HeldLockContent(BoardLockFileName(folder, DeviceLockKey(device)).toStdString());
    if (!content)
        return std::nullopt;
    return ParseHolder(*content);
}

QString HeldBoardText(const std::string& label, const BoardHolder& holder) {
    return QStringLiteral("The board %1 is in use by %2 (process %3).")
        .arg(QString::fromStdString(label),
             holder.program.isEmpty() ? QStringLiteral("another program") : holder.program)
        .arg(holder.pid);
}

QString LockFailedText(const std::string& label, const QString& reason) {
    return QStringLiteral("The board %1 is not used: no lock can be made (%2).")
        .arg(QString::fromStdString(label), reason);
}

}  // namespace qmx
