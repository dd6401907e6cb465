#include "board_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace qmx {

namespace {

QString FileNameFor(const std::string& key) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return QStringLiteral("qmx40xx-board-%1.lock").arg(QString::fromLatin1(hash.toHex().left(16)));
}

}  // namespace

QString DefaultLockFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

BoardLock::BoardLock(const HidDeviceInfo& device, const QString& folder)
    : key_(device.path), lock_(new QLockFile(QDir(folder).filePath(FileNameFor(key_)))) {
    lock_->setStaleLockTime(0);
}

LockResult BoardLock::TryAcquire() {
    if (lock_->tryLock(0))
        return LockResult::Taken;
    if (lock_->error() == QLockFile::LockFailedError) {
        QString host;
        lock_->getLockInfo(&holder_.pid, &holder_.host, &holder_.program);
        return LockResult::Held;
    }
    reason_ = QStringLiteral("cannot create %1").arg(lock_->fileName());
    return LockResult::Failed;
}

std::optional<BoardHolder> FindBoardHolder(const HidDeviceInfo& device, const QString& folder) {
    BoardLock lock(device, folder);
    if (lock.TryAcquire() != LockResult::Held)
        return std::nullopt;
    return lock.Holder();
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
