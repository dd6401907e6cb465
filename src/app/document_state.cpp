/*
 * Keeps a copy of every chip type's frame table as it was last saved, loaded or restored, and
 * tells modified tables by comparing the live ones with these copies. MarkSaved, MarkRestored and
 * KeepUnmodified replace a copy and then call Recheck, which alone sets the modified flags and
 * emits Changed. Nothing here watches the frame store, so the flags are as old as the last
 * Recheck, while ChangedFrames compares afresh. The list of recent files is independent of the
 * tables and is written to the settings on each change.
 */
#include "document_state.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "chip_table.h"
#include "frame_store.h"
#include "shown_file_name.h"

namespace qmx {

namespace {

constexpr const char* kRecentKey = "recentFiles";

std::vector<std::uint8_t> TableCopy(int chipType) {
    const auto table = FrameStore().Table(chipType);
    return {table.begin(), table.end()};
}

// A number out of range lands on the nearest record: -1 gives 0, CHIP_TYPE_COUNT gives the last
// one.
int RecordIndex(int chipType) {
    return std::clamp(chipType, 0, CHIP_TYPE_COUNT - 1);
}

}  // namespace

QString ComposeWindowTitle(const QString& documentName, const std::string& board) {
    QString title = documentName + QStringLiteral("[*] - ");
    if (!board.empty())
        title += QString::fromStdString(board) + QStringLiteral(" - ");
    return title + QStringLiteral("Kovi QMX40XX");
}

// Needs no Recheck: the flags start out false, which fits copies just taken.
CDocumentState::CDocumentState(QObject* parent) : QObject(parent) {
    for (int chipType = 0; chipType < CHIP_TYPE_COUNT; ++chipType)
        records_[static_cast<std::size_t>(chipType)].saved = TableCopy(chipType);
}

CDocumentState::~CDocumentState() = default;

CDocumentState::Record& CDocumentState::Current() {
    return records_[static_cast<std::size_t>(RecordIndex(CurrentChipType()))];
}

const CDocumentState::Record& CDocumentState::Current() const {
    return records_[static_cast<std::size_t>(RecordIndex(CurrentChipType()))];
}

void CDocumentState::MarkSaved(const QString& path, int chipType) {
    Record& record = records_[static_cast<std::size_t>(RecordIndex(chipType))];
    record.path = path;
    record.saved = TableCopy(chipType);
    record.restored = false;
    Recheck();
}

void CDocumentState::MarkRestored(int chipType, int changedFrames, const QString& path) {
    Record& record = records_[static_cast<std::size_t>(RecordIndex(chipType))];
    record.path = path;
    // The restored frames become the base of comparison, so ChangedFrames finds only later edits
    // and adds restoredChanged to them.
    record.saved = TableCopy(chipType);
    record.restored = true;
    // Turns the -1 for "not known" into 0, which would otherwise lower the sum in ChangedFrames.
    record.restoredChanged = std::max(0, changedFrames);
    Recheck();
}

int CDocumentState::ChangedFrames(int chipType) const {
    const Record& record = records_[static_cast<std::size_t>(RecordIndex(chipType))];
    const auto table = FrameStore().Table(chipType);
    const auto perFrame = static_cast<std::size_t>(CFrameStore::Shape(chipType).valuesPerFrame);
    // A frame size of 0 would keep the loop from advancing, and a shorter copy would be read past
    // its end.
    if (perFrame == 0 || record.saved.size() != table.size())
        return 0;
    int changed = 0;
    for (std::size_t start = 0; start + perFrame <= table.size(); start += perFrame) {
        if (!std::equal(table.begin() + static_cast<std::ptrdiff_t>(start),
                        table.begin() + static_cast<std::ptrdiff_t>(start + perFrame),
                        record.saved.begin() + static_cast<std::ptrdiff_t>(start)))
            ++changed;
    }
    // Three frames changed before the restore and two edited since make 5. A frame in both groups
    // counts twice, hence the cap below.
    if (record.restored)
        changed += record.restoredChanged;
    return std::min(changed, FRAME_COUNT);
}

void CDocumentState::KeepUnmodified() {
    Record& record = Current();
    record.saved = TableCopy(CurrentChipType());
    // Left set, this would keep the table modified although it equals its copy.
    record.restored = false;
    Recheck();
}

void CDocumentState::Recheck() {
    bool modified = false;
    for (int chipType = 0; chipType < CHIP_TYPE_COUNT; ++chipType) {
        Record& record = records_[static_cast<std::size_t>(chipType)];
        const auto table = FrameStore().Table(chipType);
        const bool differs =
            !std::equal(table.begin(), table.end(), record.saved.begin(), record.saved.end());
        // A restored table that is changed and changed back is still one no file holds.
        record.modified = differs || record.restored;
        modified = modified || record.modified;
    }
    const Record& shown = Current();
    // A second table becoming modified while another already is emits nothing; its own flag is up
    // to date all the same.
    if (modified == modified_ && shown.path == shownPath_)
        return;
    // Stored before the signal, so a slot that asks IsModified gets the new answer.
    modified_ = modified;
    shownPath_ = shown.path;
    emit Changed();
}

bool CDocumentState::IsModified(int chipType) const {
    return records_[static_cast<std::size_t>(RecordIndex(chipType))].modified;
}

std::vector<int> CDocumentState::ModifiedChipTypes() const {
    std::vector<int> chipTypes;
    if (IsModified(CurrentChipType()))
        chipTypes.push_back(RecordIndex(CurrentChipType()));
    for (int chipType = 0; chipType < CHIP_TYPE_COUNT; ++chipType) {
        // The current type is already in front: with 0 and 2 modified and 2 current, the result is
        // 2, 0.
        if (chipType != RecordIndex(CurrentChipType()) && IsModified(chipType))
            chipTypes.push_back(chipType);
    }
    return chipTypes;
}

QString CDocumentState::FilePath() const {
    return Current().path;
}

QString CDocumentState::FilePath(int chipType) const {
    return records_[static_cast<std::size_t>(RecordIndex(chipType))].path;
}

QString CDocumentState::DisplayName() const {
    const QString path = FilePath();
    return path.isEmpty() ? QString::fromLatin1(kUntitled)
                          : ShownFileName(QFileInfo(path).fileName());
}

void CDocumentState::SetRecentStore(std::unique_ptr<QSettings> settings) {
    settings_ = std::move(settings);
    // A new store may report its own write failure once.
    storeFailed_ = false;
    recent_.clear();
    if (settings_ != nullptr) {
        // A damaged or hand-edited file may hold anything: only files that are there stay.
        for (const QString& path : settings_->value(QLatin1String(kRecentKey)).toStringList()) {
            if (recent_.size() < kRecentLimit && QDir::isAbsolutePath(path) &&
                QFileInfo(path).isFile() && !recent_.contains(path))
                recent_ << path;
        }
    }
    emit RecentFilesChanged();
}

void CDocumentState::AddRecent(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removed before it is put in front, so a known file moves up instead of appearing twice.
    recent_.removeAll(absolute);
    recent_.prepend(absolute);
    while (recent_.size() > kRecentLimit)
        recent_.removeLast();
    StoreRecent();
}

void CDocumentState::RemoveRecent(const QString& path) {
    if (recent_.removeAll(QFileInfo(path).absoluteFilePath()) > 0)
        StoreRecent();
}

void CDocumentState::StoreRecent() {
    if (settings_ != nullptr) {
        settings_->setValue(QLatin1String(kRecentKey), recent_);
        // QSettings may put off writing; sync does it now, so that status() can tell whether it
        // worked.
        settings_->sync();
        if (settings_->status() == QSettings::AccessError && !storeFailed_) {
            storeFailed_ = true;
            emit RecentStoreNotWritten(settings_->fileName());
        }
    }
    emit RecentFilesChanged();
}

}  // namespace qmx
