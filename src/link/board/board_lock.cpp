#include "board_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace qmx {

BoardLock::BoardLock(const std::string& devicePath, const QString& folder)
    : lock_(new QLockFile(QDir(folder).filePath(FileNameFor(devicePath)))) {
    // Never stale by age: the tool may run for days; a lock is stale only when its process ended.
    lock_->setStaleLockTime(0);
}

bool BoardLock::TryAcquire() {
    if (lock_->tryLock(0)) {
        refused_ = false;
        return true;
    }
    switch (lock_->error()) {
        case QLockFile::LockFailedError: {
            refused_ = true;
            QString host;
            lock_->getLockInfo(&holder_.pid, &host, &holder_.program);
            return false;
        }
        case QLockFile::PermissionError:
            reason_ = QStringLiteral("no permission to create %1").arg(lock_->fileName());
            break;
        default:
            reason_ = QStringLiteral("cannot create %1").arg(lock_->fileName());
            break;
    }
    return true;
}

QString BoardLock::DefaultFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString BoardLock::FileNameFor(const std::string& devicePath) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(devicePath), QCryptographicHash::Sha256);
    return QStringLiteral("qmx40xx-board-%1.lock").arg(QString::fromLatin1(hash.toHex().left(16)));
}

QString HeldBoardText(const std::string& label, const BoardHolder& holder) {
    return QStringLiteral("The board %1 is in use by %2 (process %3).")
        .arg(QString::fromStdString(label),
             holder.program.isEmpty() ? QStringLiteral("another program") : holder.program)
        .arg(holder.pid);
}

}  // namespace qmx
