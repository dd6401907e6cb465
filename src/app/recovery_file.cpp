#include "recovery_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "atomic_file.h"
#include "frame_store.h"
#include "left_over_recovery.h"
#include "lock_file.h"
#include "recovery_format.h"

namespace qmx {

namespace {

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

QString DefaultRecoveryFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/qmx40xx");
}

CRecoveryFile::CRecoveryFile(const QString& folder, Report report)
    : folder_(QDir::cleanPath(folder)), report_(std::move(report)) {
    place_ = PlaceOfFolder(Native(folder_));
    // A folder that is there but fails the check is never touched: not made, not changed.
    if (problem_ = OwnFolderProblem(place_); !problem_.empty()) {
        problem_ += "; it must be yours, not a symbolic link, and closed to group and others";
        return;
    }
    if (problem_ = MakeOwnFolder(place_, "state folder"); !problem_.empty()) {
        // Missing and not makeable, or there and trusted but not writable (then readable).
        readable_ = QFileInfo(folder_).isDir() && OwnFolderProblem(place_).empty();
        return;
    }
    readable_ = true;
    // The start time keeps a new copy off a file left by an earlier one with the same id.
    const QString name =
        RecoveryFileName(QCoreApplication::applicationPid(), QDateTime::currentMSecsSinceEpoch());
    path_ = folder_ + QLatin1Char('/') + name;
    auto lock =
        std::make_unique<LockFile>(Native(folder_ + QLatin1Char('/') + RecoveryLockName(name)));
    if (lock->TryLock("qmx40xx " + std::to_string(QCoreApplication::applicationPid())) !=
        LockFileState::Taken) {
        problem_ = lock->Detail();
        return;
    }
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

void CRecoveryFile::Write(const CFrameStore& store, std::vector<RecoveryTable> tables,
                          std::shared_ptr<LeftRecovery> replaces) {
    if (tables.empty())
        return;
    Put(Request{std::make_shared<const CFrameStore>(store), std::move(tables),
                std::move(replaces)});
}

void CRecoveryFile::Write(const CFrameStore& store, int chipType, int changedFrames,
                          std::shared_ptr<LeftRecovery> replaces) {
    Write(store, {RecoveryTable{chipType, changedFrames, {}}}, std::move(replaces));
}

void CRecoveryFile::Remove() {
    Put(Request{});
}

void CRecoveryFile::Put(Request request) {
    if (!Ready())
        return;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // A restored file waits for whatever comes next: a newer write holds its frames too,
        // and a removal means they were saved elsewhere.
        if (pending_ && pending_->replaces != nullptr && request.replaces == nullptr)
            request.replaces = std::move(pending_->replaces);
        pending_ = std::move(request);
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

std::string CRecoveryFile::WriteNow(const Request& request) {
    // The folder is looked at again before every write: one that was swapped or opened since
    // the start is not written into.
    if (std::string problem = OwnFolderProblem(place_); !problem.empty())
        return problem;
    if (!QFileInfo(folder_).isDir())
        return std::strerror(ENOENT);
    return SavePrivateFile(std::filesystem::path(Native(path_)),
                           FormatRecoveryFile(*request.store, request.tables))
        .error;
}

void CRecoveryFile::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
        if (!pending_)
            return;  // stopping with nothing left to do
        Request request = std::move(*pending_);
        pending_.reset();
        working_ = true;
        lock.unlock();
        std::string error;
        if (request.store != nullptr) {
            error = WriteNow(request);
        } else {
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::path(Native(path_)), ignored);
        }
        if (request.replaces != nullptr && error.empty()) {
            std::string ignored;
            request.replaces->Remove(ignored);
        }
        request.replaces.reset();  // a file kept lets its lock go
        if (request.store != nullptr && report_)
            report_(error);
        lock.lock();
        working_ = false;
        lastError_ = error;
        idle_.notify_all();
    }
}

}  // namespace qmx
