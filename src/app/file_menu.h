// The "&File" menu of the main window and what guards the user's frames: Load Data (also Open,
// Ctrl+O), Save (Ctrl+S: every chip table with unsaved frames to the file it came from or went
// to), Save Data (Save As, Ctrl+Shift+S, the table shown), the files used lately, and Exit.
// Closing the window asks whether to save the frames of every table that changed since it was
// last saved or loaded; Load Data asks for the table it replaces. A few seconds after the last
// change the unsaved tables go to this copy's recovery file; after a crash the next start offers
// them back. The playback timing of each pattern file is kept in the settings and comes back
// with the file.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document_state.h"
#include "recovery_format.h"

class QAction;
class QMenu;
class QTimer;
class QUndoStack;

namespace qmx {

class CMainForm;
class CRecoveryFile;
struct FileDialogRequest;
struct LeftRecovery;
struct PatternRead;
struct RestoreRead;

// The file dialog of Load Data and Save Data: pattern files.
FileDialogRequest PatternFileRequest();

class CFileMenu : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRecoveryDelay{3000};

    // Builds the menu as the first of the window's menu bar.
    explicit CFileMenu(CMainForm* window);
    ~CFileMenu() override;

    QMenu* Menu() const { return menu_; }
    QMenu* RecentMenu() const { return recentMenu_; }
    QAction* OpenAction() const { return openAction_; }
    QAction* SaveAction() const { return saveAction_; }
    QAction* SaveAsAction() const { return saveAsAction_; }
    QAction* ExitAction() const { return exitAction_; }
    CDocumentState& Document() { return document_; }

    // Every step the frame history does, undoes or redoes is a change of frames.
    void Watch(QUndoStack& history);
    // The chip type changed: the document is now that chip type's frames.
    void OnChipChanged();

    // Save: every table with unsaved frames (the one shown when none has) to its file, asking
    // for a file where a table has none. True when they were all saved.
    bool Save();
    // Save As: asks for a file for the table shown. True when the frames were saved.
    bool SaveAs();
    // Saves chipType's table (-1: the one shown) to path.
    bool SaveTo(const QString& path, int chipType = -1);
    // Before frames are replaced or dropped: when any table changed (only the one shown when
    // shownOnly), names them and asks Save, Discard or Cancel. True when the caller may go on
    // (saved, discarded, or nothing to lose).
    bool MayDiscardChanges(const QString& doing, bool shownOnly = false);
    // Load Data read `path` into chipType's frames (`frames` of them).
    void Loaded(const QString& path, int chipType, int frames);
    // Load Data on a file of the recent list.
    void OpenRecent(const QString& path);

    // Keeps unsaved frames in a recovery file in `folder`, written `delay` after the last change.
    // A folder that cannot be used is said once in the log and in the status area, and so is a
    // write that fails, until one succeeds again.
    void EnableRecovery(const QString& folder, std::chrono::milliseconds delay = kRecoveryDelay);
    CRecoveryFile* Recovery() const { return recovery_.get(); }
    // Offers the frames other copies left behind when they ended without saving (a crash): the
    // newest few in one question, the rest named in the log. The one the user takes is read
    // beside the window (progress and Cancel) and becomes changed, untitled frames; one that
    // cannot be restored is kept, and the message and the log say why.
    void OfferRecovery();
    // The window closes with the user's consent: the recovery file goes.
    void EndCleanly();
    // Runs step at once, or, while the recovery question is open or the restore it started
    // runs, once that has ended (a later step replaces one waiting): the board's greeting, so
    // that nothing lights up while the user still decides about the frames.
    void AfterRecoveryOffer(std::function<void()> step);
    // Steps wait from now on until OfferRecovery has run (at start, before the window searches
    // for the board, so that a board answering first waits too).
    void HoldUntilRecoveryOffered() { offeringRecovery_ = true; }
    // The chip type shown changed: the timing of its table's file comes back, or the loop end
    // goes back to the last frame.
    void ShowTableTiming();

    // The most left-over files one question offers.
    static constexpr int kOfferLimit = 5;

private:
    void OnFramesChanged();
    bool KeepingRecovery() const;
    void WriteRecovery();
    void OnRecoveryWritten(const QString& error);
    // Hands the writes' reports queued by the recovery writer thread to OnRecoveryWritten. Called
    // by name, so that nothing made on that thread is read here but through the mutex below.
    Q_INVOKABLE void DeliverRecoveryReports();
    void UpdateRecentMenu();
    std::vector<RecoveryTable> UnsavedTables() const;
    // Writes the recovery file now, or removes it when nothing is unsaved.
    void KeepRecoveryNow();
    bool SaveTable(int chipType);
    static QString RecoveryItemText(const LeftRecovery& left);
    void StartRestore(std::shared_ptr<LeftRecovery> left);
    void FinishRestore(const RestoreRead& read, const std::shared_ptr<LeftRecovery>& left);
    void RefuseRestore(const LeftRecovery& left, const QString& why);
    void EndRecoveryOffer();
    // The timing shown, kept for the shown table's file.
    void OnTimingChanged();
    // The timing kept for path put on the page; false when none is kept.
    bool ApplyTiming(const QString& path);

    CMainForm* window_;
    CDocumentState document_;
    QMenu* menu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QTimer* recoveryTimer_ = nullptr;
    // The recovery writer's reports on their way to this thread (declared before recovery_, so
    // they outlive its thread).
    std::mutex recoveryReportsMutex_;
    std::deque<std::string> recoveryReports_;
    std::unique_ptr<CRecoveryFile> recovery_;
    bool recoveryFailing_ = false;
    bool offeringRecovery_ = false;
    std::function<void()> afterOffer_;
    bool applyingTiming_ = false;
};

}  // namespace qmx
