#include "left_over_recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "lock_file.h"
#include "recovery_format.h"
#include "shown_file_name.h"

namespace qmx {

namespace {

namespace fs = std::filesystem;

struct Entry {
    QString name;  // in the folder
    QString path;
    qint64 modifiedNs = 0;
    std::uintmax_t size = 0;
};

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A regular file of this user (never a link), with its time and size.
bool OwnRegularFile(const QString& path, Entry& entry) {
    struct stat info {};
    if (::lstat(Native(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    entry.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    entry.size = static_cast<std::uintmax_t>(info.st_size);
    return true;
}

bool Newer(const Entry& a, const Entry& b) {
    return a.modifiedNs != b.modifiedNs ? a.modifiedNs > b.modifiedNs : a.name > b.name;
}

// True when a running copy holds the lock at lockPath; asks without taking it.
bool Held(const QString& lockPath) {
    return HeldLockContent(Native(lockPath)).has_value();
}

std::string OwnerText() {
    return "qmx40xx " + std::to_string(QCoreApplication::applicationPid()) +
           " (offering unsaved frames)";
}

}  // namespace

LeftRecovery::LeftRecovery() = default;
LeftRecovery::~LeftRecovery() = default;
LeftRecovery::LeftRecovery(LeftRecovery&&) noexcept = default;
LeftRecovery& LeftRecovery::operator=(LeftRecovery&&) noexcept = default;

bool LeftRecovery::Remove(std::string& error) {
    const bool removed = ::unlink(Native(file).c_str()) == 0 || errno == ENOENT;
    if (!removed)
        error = std::strerror(errno);
    if (lock != nullptr)
        lock->Release();  // removes the lock file as it lets go
    lock.reset();
    return removed;
}

LeftOverScan FindLeftOverRecovery(const QString& folder, const QString& ownFile, int limit) {
    LeftOverScan scan;
    const QString ownName = ownFile.isEmpty() ? QString() : ownFile.section(QLatin1Char('/'), -1);
    std::vector<Entry> files;
    std::vector<Entry> temporaries;
    std::vector<QString> locks;
    std::error_code ec;
    // One descriptor for the folder, whatever it holds.
    for (fs::directory_iterator it(Native(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        Entry entry{name, folder + QLatin1Char('/') + name};
        if (IsRecoveryLockName(name)) {
            locks.push_back(name);
        } else if (IsRecoveryFileName(name)) {
            if (name != ownName && OwnRegularFile(entry.path, entry))
                files.push_back(entry);
        } else if (const QString of = RecoveryNameOfTemporary(name); !of.isEmpty()) {
            if (of != ownName && OwnRegularFile(entry.path, entry))
                temporaries.push_back(entry);
        }
    }

    // Stray temporary files, oldest first, so that the newest whole one of a file is kept.
    std::sort(temporaries.begin(), temporaries.end(),
              [](const Entry& a, const Entry& b) { return Newer(b, a); });
    for (const Entry& temporary : temporaries) {
        const QString name = RecoveryNameOfTemporary(temporary.name);
        if (Held(folder + QLatin1Char('/') + RecoveryLockName(name)))
            continue;  // a write under way
        const bool whole = RecoveryFileWhole(Native(temporary.path), temporary.size);
        if (!whole) {
            if (::unlink(Native(temporary.path).c_str()) == 0)
                scan.notes << QStringLiteral(
                                  "Removed %1: a write of unsaved frames that did "
                                  "not complete")
                                  .arg(ShownFileName(temporary.path));
            continue;
        }
        // The write was complete but for its rename: finished here.
        Entry completed = temporary;
        completed.name = name;
        completed.path = folder + QLatin1Char('/') + name;
        if (::rename(Native(temporary.path).c_str(), Native(completed.path).c_str()) != 0)
            completed = temporary;  // a folder that cannot be written: offered as it is
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const Entry& e) { return e.name == completed.name; }),
                    files.end());
        files.push_back(completed);
    }

    // A copy that ended without unsaved frames leaves at most its lock: a free one goes.
    for (const QString& lockName : locks) {
        const QString file = lockName.chopped(5) + QStringLiteral(".kovi");
        if (file == ownName ||
            std::any_of(files.begin(), files.end(), [&](const Entry& e) { return e.name == file; }))
            continue;
        LockFile lock(Native(folder + QLatin1Char('/') + lockName));
        if (lock.TryLock(std::string()) == LockFileState::Taken)
            lock.Release();
    }

    std::sort(files.begin(), files.end(), Newer);
    for (const Entry& entry : files) {
        const QString lockPath = folder + QLatin1Char('/') +
                                 RecoveryLockName(RecoveryNameOfTemporary(entry.name).isEmpty()
                                                      ? entry.name
                                                      : RecoveryNameOfTemporary(entry.name));
        if (static_cast<int>(scan.offered.size()) >= limit) {
            if (!Held(lockPath))
                scan.rest << entry.name;
            continue;
        }
        auto lock = std::make_unique<LockFile>(Native(lockPath));
        const LockFileState state = lock->TryLock(OwnerText());
        if (state == LockFileState::Held)
            continue;  // its copy still runs
        if (state == LockFileState::Failed) {
            // A folder that cannot be written to keeps its files readable: offered unlocked,
            // unless a copy runs there after all.
            if (Held(lockPath))
                continue;
            lock.reset();
        }
        const auto header = ReadRecoveryHeader(Native(entry.path));
        if (!header) {
            scan.rest << entry.name;  // not a pattern file: left alone
            continue;
        }
        LeftRecovery left;
        left.file = entry.path;
        left.written = QDateTime::fromMSecsSinceEpoch(entry.modifiedNs / 1000000);
        left.chipType = header->chipType;
        left.changedFrames = header->changedFrames;
        left.documentFile = header->file;
        left.more = header->more;
        left.lock = std::move(lock);
        scan.offered.push_back(std::move(left));
    }
    return scan;
}

}  // namespace qmx
