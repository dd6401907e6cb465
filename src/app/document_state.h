// The document the window edits: the frame tables of every chip type, each with the pattern file
// its frames were last saved to or loaded from and whether they changed since. The window shows
// one table and its file; it is marked modified while any table is. A chip change shows another
// table and never changes what any table counts as saved.
// Changed means the frames differ from those last saved or loaded: undoing back to them clears
// the mark again. Also the list of files used lately, kept in the settings when there are any.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSettings;

namespace qmx {

// "<file name>[*] - <board> - Kovi QMX40XX"; without a board "<file name>[*] - Kovi QMX40XX".
// The "[*]" is where the window shows its modified mark.
QString ComposeWindowTitle(const QString& documentName, const std::string& board);

class CDocumentState : public QObject {
    Q_OBJECT

public:
    static constexpr int kRecentLimit = 6;
    static constexpr const char* kUntitled = "Untitled";

    // Every chip type's frames as they are now count as saved (a fresh start).
    explicit CDocumentState(QObject* parent = nullptr);
    ~CDocumentState() override;

    // The frames of chipType as they are now are those of `path` (just saved or loaded).
    void MarkSaved(const QString& path, int chipType);
    // The frames of chipType came from elsewhere than a file (restored after a crash): changed,
    // under `path` (the file they belonged to; empty: untitled); changedFrames (-1: not known) is
    // how many differed from their file then.
    void MarkRestored(int chipType, int changedFrames = -1, const QString& path = QString());
    // The current chip type's frames as they are now count as unchanged, its file kept (a change
    // the tool made on its own, not the user's work).
    void KeepUnmodified();
    // Looks again at every chip type's frames; call after every change of frames and after a
    // chip change. Emits Changed when the file shown or the mark changed.
    void Recheck();

    // Some table has unsaved changes.
    bool IsModified() const { return modified_; }
    bool IsModified(int chipType) const;
    // The chip types whose tables have unsaved changes, the current one first.
    std::vector<int> ModifiedChipTypes() const;
    // How many frames of chipType differ from those last saved or loaded (a restored table
    // counts the frames it had changed as well).
    int ChangedFrames(int chipType) const;
    // The current chip type's file, empty while untitled.
    QString FilePath() const;
    QString FilePath(int chipType) const;
    // The file's name without its folder, or "Untitled"; control characters shown escaped.
    QString DisplayName() const;

    // Most recent first. Persistent once a settings store is given. Entries of the store that
    // are not absolute paths of existing files are dropped as they are read.
    QStringList RecentFiles() const { return recent_; }
    void SetRecentStore(std::unique_ptr<QSettings> settings);
    void AddRecent(const QString& path);
    void RemoveRecent(const QString& path);
    // The settings store given (null without one): what else the tool keeps between runs.
    QSettings* Settings() const { return settings_.get(); }

signals:
    // The file or the modified mark changed.
    void Changed();
    void RecentFilesChanged();
    // The settings file could not be written (said once per store): file is its path.
    void RecentStoreNotWritten(const QString& file);

private:
    struct Record {
        QString path;
        std::vector<std::uint8_t> saved;
        bool restored = false;  // changed although equal to `saved` (no file holds these frames)
        bool modified = false;
        int restoredChanged = 0;  // frames the restored table had changed
    };
    Record& Current();
    const Record& Current() const;
    void StoreRecent();

    std::array<Record, 6> records_;
    bool modified_ = false;
    QString shownPath_;
    QStringList recent_;
    std::unique_ptr<QSettings> settings_;
    bool storeFailed_ = false;
};

}  // namespace qmx
