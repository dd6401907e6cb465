#include "single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace qmx {

SingleInstanceLock::SingleInstanceLock(const QString& path) : lock_(new QLockFile(path)) {
    // Never stale by age: the tool may run for days; a lock is stale only when its process ended.
    lock_->setStaleLockTime(0);
}

bool SingleInstanceLock::TryAcquire() {
    if (lock_->tryLock(0)) {
        refused_ = false;
        return true;
    }
    switch (lock_->error()) {
        case QLockFile::LockFailedError:
            refused_ = true;
            return false;
        case QLockFile::PermissionError:
            reason_ = QStringLiteral("no permission to create %1").arg(lock_->fileName());
            break;
        default:
            reason_ = QStringLiteral("cannot create %1").arg(lock_->fileName());
            break;
    }
    return true;
}

QString SingleInstanceLock::DefaultPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("qmx40xx.lock"));
}

}  // namespace qmx
