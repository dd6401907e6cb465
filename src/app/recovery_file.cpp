#include "recovery_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fstream>

#include "atomic_file.h"
#include "chip_table.h"
#include "frame_store.h"
#include "pattern_file.h"

namespace qmx {

namespace {

constexpr const char* kPrefix = "recovery-";
constexpr const char* kSuffix = ".kovi";

QString LockPathFor(const QString& file) {
    return file.left(file.size() - static_cast<int>(std::char_traits<char>::length(kSuffix))) +
           QStringLiteral(".lock");
}

std::string Trimmed(std::string line) {
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

}  // namespace

QString DefaultRecoveryFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/qmx40xx");
}

std::optional<int> PatternFileChipType(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Two short lines at most: the version line and the chip line.
    for (int n = 0; n < 2; ++n) {
        line.clear();
        char c = 0;
        while (line.size() < 256 && in.get(c) && c != '\n')
            line.push_back(c);
        if (!in)
            return std::nullopt;
        if (n == 0 && Trimmed(line) != PatternVersionLine())
            return std::nullopt;
    }
    for (int chipType = 0; chipType < CHIP_TYPE_COUNT; ++chipType) {
        if (Trimmed(line) == PatternChipLine(chipType))
            return chipType;
    }
    return std::nullopt;
}

void LeftRecovery::Remove() {
    QFile::remove(file);
    if (lock != nullptr)
        lock->unlock();
    lock.reset();
}

CRecoveryFile::CRecoveryFile(const QString& folder) : folder_(folder) {
    if (!QDir().mkpath(folder_))
        return;
    QFile::setPermissions(folder_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The start time keeps a new copy off a file left by an earlier one with the same id.
    path_ = QStringLiteral("%1/%2%3-%4%5")
                .arg(folder_, QLatin1String(kPrefix))
                .arg(QCoreApplication::applicationPid())
                .arg(QDateTime::currentMSecsSinceEpoch())
                .arg(QLatin1String(kSuffix));
    auto lock = std::make_unique<QLockFile>(LockPathFor(path_));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return;
    lock_ = std::move(lock);
    writer_ = std::thread([this] { Run(); });
}

CRecoveryFile::~CRecoveryFile() {
    if (writer_.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        writer_.join();
    }
}

void CRecoveryFile::Write(const CFrameStore& store, int chipType) {
    if (!Ready())
        return;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        pending_ = Request{std::make_shared<const CFrameStore>(store), chipType};
    }
    wake_.notify_all();
}

void CRecoveryFile::Remove() {
    if (!Ready())
        return;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        pending_ = Request{};
    }
    wake_.notify_all();
}

void CRecoveryFile::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !working_; });
}

std::string CRecoveryFile::LastError() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return lastError_;
}

void CRecoveryFile::Run() {
    const std::filesystem::path target(path_.toStdU16String());
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
        if (!pending_)
            return;  // stopping with nothing left to do
        const Request request = std::move(*pending_);
        pending_.reset();
        working_ = true;
        lock.unlock();
        std::string error;
        if (request.store != nullptr) {
            error = SaveFile(target, FormatPatternFile(*request.store, request.chipType)).error;
        } else {
            std::error_code ignored;
            std::filesystem::remove(target, ignored);
        }
        lock.lock();
        working_ = false;
        lastError_ = error;
        idle_.notify_all();
    }
}

std::vector<LeftRecovery> CRecoveryFile::FindLeftOver() const {
    std::vector<LeftRecovery> found;
    const QDir dir(folder_);
    // A copy that ended without unsaved frames leaves at most its lock: a free one goes.
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("recovery-*.lock")}, QDir::Files)) {
        const QString lockPath = info.absoluteFilePath();
        const QString file = lockPath.left(lockPath.size() - 5) + QLatin1String(kSuffix);
        if (QFile::exists(file))
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0))
            lock.unlock();
    }
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("recovery-*.kovi")}, QDir::Files, QDir::Time);
    for (const QFileInfo& info : files) {
        const QString file = info.absoluteFilePath();
        if (file == QFileInfo(path_).absoluteFilePath())
            continue;
        // A lock that can be taken belongs to no running copy (Qt finds the owner gone).
        auto lock = std::make_unique<QLockFile>(LockPathFor(file));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        found.push_back(LeftRecovery{file, info.lastModified(), std::move(lock)});
    }
    return found;
}

}  // namespace qmx
