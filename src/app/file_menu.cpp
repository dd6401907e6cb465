/*
 * Builds the File menu and carries out saving, recent files, remembered timing and crash recovery.
 * A change of frames reaches OnFramesChanged, which rechecks the document and restarts a timer;
 * when that fires, the modified tables go to the recovery file, or the file is removed if there
 * are none. A save or load first marks its table saved, then brings the recovery file up to date
 * at once. EnableRecovery has to come before OfferRecovery, which takes the folder to search from
 * the object made there. Steps given to AfterRecoveryOffer wait for EndRecoveryOffer.
 */
#include "file_menu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "brightness_form.h"
#include "chip_model_text.h"
#include "chip_table.h"
#include "edit_menu.h"
#include "frame_store.h"
#include "frame_undo.h"
#include "job_runner.h"
#include "left_over_recovery.h"
#include "main_form.h"
#include "pattern_file.h"
#include "pattern_timing.h"
#include "recovery_dialog.h"
#include "recovery_file.h"
#include "shown_file_name.h"
#include "user_prompts.h"

namespace qmx {

namespace {

// Goes through UTF-16, so characters outside the narrow code page survive on Windows, where a
// plain std::string path would depend on that page.
std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// Passes the length along because a string_view need not end in a zero.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// "a", "a and b", "a, b and c".
QString JoinedWithAnd(const QStringList& parts) {
    // value(0) gives an empty string for an empty list, where last() would need at least one part.
    if (parts.size() <= 1)
        return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           parts.last();
}

QString FileNameOf(const QString& path) {
    return ShownFileName(QFileInfo(path).fileName());
}

// A negative count stands for "not recorded"; 0 gives "0 frames changed" and 1 takes the singular.
QString ChangedText(int changedFrames) {
    return changedFrames < 0    ? QStringLiteral("changed frames not recorded")
           : changedFrames == 1 ? QStringLiteral("1 frame changed")
                                : QStringLiteral("%1 frames changed").arg(changedFrames);
}

}  // namespace

// A left-over recovery file read for a restore: its first table as Load Data reads a pattern
// file, and the tables after it.
struct RestoreRead {
    // Filled by the restore job and read by FinishRestore; StartRestore shares one object between
    // both, so it outlives the job.
    PatternRead first;
    RecoveryTablesRead further;
};

FileDialogRequest PatternFileRequest() {
    FileDialogRequest request;
    request.initialName = Latin1(kPatternFileInitialName);
    request.filter = FilterToQt(Latin1(kPatternFileFilter));
    request.defaultSuffix = QStringLiteral("kovi");
    request.confirmOverwrite = true;
    return request;
}

CFileMenu::CFileMenu(CMainForm* window) : QObject(window), window_(window) {
    QMenuBar* bar = window_->menuBar();
    menu_ = new QMenu(QStringLiteral("&File"), bar);
    // value(0) is null on an empty menu bar, and insertMenu then appends, so the File menu ends up
    // first either way.
    bar->insertMenu(bar->actions().value(0), menu_);

    openAction_ = menu_->addAction(QStringLiteral("&Load Data"));
    openAction_->setShortcut(QKeySequence::Open);
    recentMenu_ = menu_->addMenu(QStringLiteral("Open &Recent"));
    saveAction_ = menu_->addAction(QStringLiteral("Sa&ve"));
    saveAction_->setShortcut(QKeySequence::Save);
    saveAsAction_ = menu_->addAction(QStringLiteral("&Save Data"));
    saveAsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveAsAction_->setToolTip(QStringLiteral("Save the frames to a file of your choice"));
    menu_->addSeparator();
    // Alt+F4 is only label text here; no shortcut is set on this action.
    exitAction_ = menu_->addAction(QStringLiteral("&Exit\t\tAlt+F4"));
    for (QAction* action : {openAction_, saveAction_, saveAsAction_})
        action->setShortcutContext(Qt::WindowShortcut);

    connect(openAction_, &QAction::triggered, window_, &CMainForm::OnLoadData);
    connect(saveAction_, &QAction::triggered, this, [this] { Save(); });
    connect(saveAsAction_, &QAction::triggered, window_, &CMainForm::OnSaveData);
    // Exit closes the window the way the caption's close button does (the question about
    // unsaved frames and the disconnect included).
    connect(exitAction_, &QAction::triggered, window_, &QWidget::close);

    recoveryTimer_ = new QTimer(this);
    // Single shot, and each start() begins the wait anew: with a delay of 3000 ms, changes at 0, 1
    // and 2 s lead to one write at 5 s.
    recoveryTimer_->setSingleShot(true);
    recoveryTimer_->setInterval(kRecoveryDelay);
    connect(recoveryTimer_, &QTimer::timeout, this, &CFileMenu::WriteRecovery);
    connect(&document_, &CDocumentState::RecentFilesChanged, this, &CFileMenu::UpdateRecentMenu);
    connect(&document_, &CDocumentState::RecentStoreNotWritten, this, [this](const QString& file) {
        window_->LogLine(QStringLiteral("The list of recent files cannot be kept: %1 cannot be "
                                        "written")
                             .arg(ShownFileName(file)));
    });
    // Fills the submenu from the list already held, since the signal connected above only tells of
    // later changes.
    UpdateRecentMenu();
}

// Defined here because unique_ptr needs the complete CRecoveryFile to delete it, and the header
// only declares that class.
CFileMenu::~CFileMenu() = default;

void CFileMenu::Watch(QUndoStack& history) {
    connect(&history, &QUndoStack::indexChanged, this, &CFileMenu::OnFramesChanged);
    CBrightnessForm* page = window_->PwmPage();
    connect(page->IntervalSpin(), &QSpinBox::valueChanged, this, &CFileMenu::OnTimingChanged);
    connect(page->LoopEndSpin(), &QSpinBox::valueChanged, this, &CFileMenu::OnTimingChanged);
    connect(page->PlaybackOrderBox(), &QComboBox::currentIndexChanged, this,
            &CFileMenu::OnTimingChanged);
}

// --- Timing of each pattern file -----------------------------------------------------------------

void CFileMenu::OnTimingChanged() {
    const QString path = document_.FilePath();
    // While ApplyTiming sets the controls one by one, each setter signals back here. Without the
    // flag, the new interval would be stored together with the old loop end and order, over the
    // timing being applied.
    if (applyingTiming_ || path.isEmpty() || document_.Settings() == nullptr)
        return;
    const CBrightnessForm* page = window_->PwmPage();
    RememberTiming(*document_.Settings(), path,
                   {page->IntervalSpin()->value(), page->LoopEndSpin()->value(),
                    page->PlaybackOrderBox()->currentIndex()});
}

bool CFileMenu::ApplyTiming(const QString& path) {
    if (path.isEmpty() || document_.Settings() == nullptr)
        return false;
    const auto timing = RememberedTiming(*document_.Settings(), path);
    if (!timing)
        return false;
    CBrightnessForm* page = window_->PwmPage();
    applyingTiming_ = true;
    page->IntervalSpin()->setValue(timing->interval);
    page->LoopEndSpin()->setValue(timing->loopEnd);
    // An order at or past the number of entries is skipped and the box stays as it is: with 3
    // entries, 2 is set and 3 is not. The result is still true.
    if (timing->order < page->PlaybackOrderBox()->count())
        page->PlaybackOrderBox()->setCurrentIndex(timing->order);
    applyingTiming_ = false;
    return true;
}

void CFileMenu::ShowTableTiming() {
    if (ApplyTiming(document_.FilePath()))
        return;
    // The reset runs under the flag so that it is not remembered as a timing the user chose for
    // this file.
    applyingTiming_ = true;
    window_->PwmPage()->ResetLoopEnd();
    applyingTiming_ = false;
}

void CFileMenu::OnChipChanged() {
    OnFramesChanged();
}

// The recheck happens at once, even when no recovery is kept; only the write is put off.
void CFileMenu::OnFramesChanged() {
    document_.Recheck();
    if (KeepingRecovery())
        recoveryTimer_->start();
}

bool CFileMenu::Save() {
    document_.Recheck();
    // A local list, so tables marked saved during the loop do not disturb it. With nothing
    // modified, the table shown is saved all the same.
    std::vector<int> chipTypes = document_.ModifiedChipTypes();
    if (chipTypes.empty())
        chipTypes.push_back(CurrentChipType());
    // Stops at the first table that fails or whose file dialog is cancelled; the tables saved
    // before it stay saved.
    for (const int chipType : chipTypes) {
        if (!SaveTable(chipType))
            return false;
    }
    return true;
}

bool CFileMenu::SaveTable(int chipType) {
    const QString path = document_.FilePath(chipType);
    if (!path.isEmpty())
        return SaveTo(path, chipType);
    FileDialogRequest request = PatternFileRequest();
    // The caption names the chip type only when the table asked about is not the one on screen.
    if (chipType != CurrentChipType())
        request.caption = QStringLiteral("Save the QMX %1 frames").arg(ChipModelText(chipType));
    const QString chosen = CurrentPrompts().GetSaveFileName(request);
    return !chosen.isEmpty() && SaveTo(chosen, chipType);
}

bool CFileMenu::SaveAs() {
    const QString path = CurrentPrompts().GetSaveFileName(PatternFileRequest());
    return !path.isEmpty() && SaveTo(path);
}

bool CFileMenu::SaveTo(const QString& path, int chipType) {
    if (chipType < 0)
        chipType = CurrentChipType();
    // A failed save returns before MarkSaved, so the table still counts as modified and the
    // recovery file is left alone.
    const PatternResult result = SavePatternFile(ToPath(path), FrameStore(), chipType);
    if (!result.ok()) {
        CurrentPrompts().ShowMessage(QString::fromStdString(result.message),
                                     QStringLiteral("Save data"), PromptIcon::Warning,
                                     PromptButtons::Ok);
        return false;
    }
    if (!result.note.empty())
        window_->LogLine(QString::fromStdString(result.note));
    // Has to come before KeepRecoveryNow, which writes whatever still counts as modified, and
    // before OnTimingChanged, which stores the timing under the document's file path.
    document_.MarkSaved(path, chipType);
    document_.AddRecent(path);
    if (chipType == CurrentChipType()) {
        window_->LogLine(
            QStringLiteral("Saved %1 frames to %2").arg(FRAME_COUNT).arg(ShownFileName(path)));
        // The timing shown belongs to the frames shown: kept for their file.
        OnTimingChanged();
    } else {
        window_->LogLine(QStringLiteral("Saved %1 frames of the QMX %2 to %3")
                             .arg(FRAME_COUNT)
                             .arg(ChipModelText(chipType), ShownFileName(path)));
    }
    // Other tables may still be unsaved: the recovery file keeps those.
    KeepRecoveryNow();
    return true;
}

// Works on freshly checked flags. Choosing Discard changes nothing here; it only lets the caller
// go on, and replacing the frames is the caller's work.
bool CFileMenu::MayDiscardChanges(const QString& doing, bool shownOnly) {
    document_.Recheck();
    std::vector<int> chipTypes = document_.ModifiedChipTypes();
    if (shownOnly)
        std::erase_if(chipTypes, [](int chipType) { return chipType != CurrentChipType(); });
    if (chipTypes.empty())
        return true;
    QStringList parts;
    for (const int chipType : chipTypes) {
        const QString path = document_.FilePath(chipType);
        parts << (path.isEmpty() ? QStringLiteral("%1 frames").arg(ChipModelText(chipType))
                                 : QStringLiteral("%1 frames in %2")
                                       .arg(ChipModelText(chipType), FileNameOf(path)));
    }
    // Both texts go in through one arg call, so a "%2" inside a file name is not taken for a place
    // to fill. For models A (from a.kovi) and B (no file), the question begins "A frames in a.kovi
    // and B frames are not saved."
    const PromptAnswer answer = CurrentPrompts().ShowMessage(
        QStringLiteral("%1 are not saved.\nSave the changes before %2?")
            .arg(JoinedWithAnd(parts), doing),
        QStringLiteral("Kovi QMX40XX"), PromptIcon::Warning, PromptButtons::SaveDiscardCancel);
    // Yes counts only if each listed table was saved; a cancelled file dialog or a failed write
    // holds the caller back just as Cancel does.
    if (answer == PromptAnswer::Yes) {
        for (const int chipType : chipTypes) {
            if (!SaveTable(chipType))
                return false;
        }
        return true;
    }
    return answer == PromptAnswer::No;
}

// Expects the frames to be in the store already, since the table is marked saved as it stands.
void CFileMenu::Loaded(const QString& path, int chipType, int frames) {
    document_.MarkSaved(path, chipType);
    document_.AddRecent(path);
    window_->LogLine(
        QStringLiteral("Loaded %1 frames from %2").arg(frames).arg(ShownFileName(path)));
    // The result is ignored: for a file without a remembered timing the page keeps what it shows.
    ApplyTiming(path);
    KeepRecoveryNow();
}

void CFileMenu::OpenRecent(const QString& path) {
    // Busy is tested first, so no question about unsaved frames appears while a job is running.
    if (window_->Jobs().Busy() || !MayDiscardChanges(QStringLiteral("loading another file"), true))
        return;
    if (!QFileInfo::exists(path)) {
        document_.RemoveRecent(path);
        CurrentPrompts().ShowMessage(
            QStringLiteral("%1 no longer exists.").arg(ShownFileName(path)),
            Latin1(kPatternLoadCaption), PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    window_->LoadDataFrom(path);
}

void CFileMenu::UpdateRecentMenu() {
    // clear() also deletes the actions the menu owns, and their connections with them, so the list
    // is rebuilt from nothing each time.
    recentMenu_->clear();
    const QStringList files = document_.RecentFiles();
    for (int n = 0; n < files.size(); ++n) {
        const QString& path = files[n];
        // The number goes in first, so the file name is inserted last and is not searched for
        // place markers. The "&" makes the digit the access key: the first entry starts with "&1".
        QAction* action = recentMenu_->addAction(
            QStringLiteral("&%1 %2").arg(n + 1).arg(ShownFileName(QDir::toNativeSeparators(path))));
        // The lambda keeps its own copy of path, because files is gone once this method returns.
        connect(action, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

// --- Recovery ---------------------------------------------------------------------------------

bool CFileMenu::KeepingRecovery() const {
    // False both before EnableRecovery and when the recovery file is not ready; timer starts,
    // writes and removals depend on it. OfferRecovery asks Readable() instead, so frames may be
    // offered even when none can be kept.
    return recovery_ != nullptr && recovery_->Ready();
}

void CFileMenu::EnableRecovery(const QString& folder, std::chrono::milliseconds delay) {
    // Each write reports on the writer thread; what it says is handled here, on this one.
    recovery_ = std::make_unique<CRecoveryFile>(folder, [this](const std::string& error) {
        // Runs on the writer thread, so it touches only the queue, under the mutex, and leaves the
        // window to the queued call.
        std::lock_guard lock(recoveryReportsMutex_);
        // Only the report that finds the queue empty posts a call, because one delivery takes all
        // that is waiting: three reports arriving before it runs cause one call, not three.
        const bool first = recoveryReports_.empty();
        recoveryReports_.push_back(error);
        if (first)
            QMetaObject::invokeMethod(this, "DeliverRecoveryReports", Qt::QueuedConnection);
    });
    recoveryTimer_->setInterval(delay);
    // The object is kept even when it is not ready, since OfferRecovery may still read left-over
    // files through it.
    if (!recovery_->Ready()) {
        window_->LogLine(QStringLiteral("Unsaved frames cannot be kept for recovery in %1: %2")
                             .arg(ShownFileName(folder),
                                  ShownFileName(QString::fromStdString(recovery_->Problem()))));
        window_->SetStatusNote(QStringLiteral("Unsaved frames are not kept for recovery"));
    }
}

// Uses the flags as last checked, so WriteRecovery calls Recheck before it. A table without a file
// gets an empty path.
std::vector<RecoveryTable> CFileMenu::UnsavedTables() const {
    std::vector<RecoveryTable> tables;
    for (const int chipType : document_.ModifiedChipTypes())
        tables.push_back(
            {chipType, document_.ChangedFrames(chipType), document_.FilePath(chipType)});
    return tables;
}

void CFileMenu::WriteRecovery() {
    if (!KeepingRecovery())
        return;
    document_.Recheck();
    if (document_.IsModified())
        recovery_->Write(FrameStore(), UnsavedTables());
    else
        recovery_->Remove();
}

void CFileMenu::KeepRecoveryNow() {
    // Drops a pending delayed write, which would only repeat the one made now.
    recoveryTimer_->stop();
    WriteRecovery();
}

void CFileMenu::DeliverRecoveryReports() {
    std::deque<std::string> reports;
    {
        // The queue is swapped out under the lock and handled after its release, so logging does
        // not hold up the writer thread. The order is kept, which OnRecoveryWritten needs to tell
        // a failure from a return to normal.
        std::lock_guard lock(recoveryReportsMutex_);
        reports.swap(recoveryReports_);
    }
    for (const std::string& error : reports)
        OnRecoveryWritten(QString::fromStdString(error));
}

// An empty error means the write succeeded. Two failures and then a success give one failure line
// in the log, two status notes, then one "again" line and a cleared note.
void CFileMenu::OnRecoveryWritten(const QString& error) {
    if (!error.isEmpty()) {
        // Said once in the log for as long as writes keep failing; the status area keeps it.
        if (!recoveryFailing_) {
            window_->LogLine(QStringLiteral("Unsaved frames could not be kept for recovery in "
                                            "%1: %2")
                                 .arg(ShownFileName(recovery_->Path()), error));
        }
        recoveryFailing_ = true;
        window_->SetStatusNote(
            QStringLiteral("Unsaved frames are not being kept for recovery: %1").arg(error));
        return;
    }
    // A success after a success does nothing, so the status note is cleared only when a failure
    // had set it.
    if (recoveryFailing_) {
        recoveryFailing_ = false;
        window_->LogLine(QStringLiteral("Unsaved frames are kept for recovery again in %1")
                             .arg(ShownFileName(recovery_->Path())));
        window_->SetStatusNote(QString());
    }
}

void CFileMenu::EndCleanly() {
    // Stopped first, so that a late timeout cannot write the file again after it was removed.
    recoveryTimer_->stop();
    if (KeepingRecovery()) {
        recovery_->Remove();
        recovery_->Flush();
    }
}

// The first table's details lie in left itself and the others in left.more. A result reads like
// "<time> - QMX A in a.kovi - 3 frames changed; QMX B - 1 frame changed"; only the first table is
// shown with its file.
QString CFileMenu::RecoveryItemText(const LeftRecovery& left) {
    QString first = QStringLiteral("QMX %1").arg(ChipModelText(left.chipType));
    if (!left.documentFile.isEmpty())
        first += QStringLiteral(" in %1").arg(FileNameOf(left.documentFile));
    QStringList tables{first + QStringLiteral(" - ") + ChangedText(left.changedFrames)};
    for (const RecoveryTable& more : left.more)
        tables << QStringLiteral("QMX %1 - %2")
                      .arg(ChipModelText(more.chipType), ChangedText(more.changedFrames));
    return QStringLiteral("%1 - %2").arg(QLocale().toString(left.written, QLocale::ShortFormat),
                                         tables.join(QStringLiteral("; ")));
}

void CFileMenu::AfterRecoveryOffer(std::function<void()> step) {
    if (!offeringRecovery_) {
        step();
        return;
    }
    afterOffer_ = std::move(step);
}

// The flag is cleared and the slot emptied before the step runs, so a step that calls
// AfterRecoveryOffer itself has its new step run at once. With no step waiting, only the flag
// changes.
void CFileMenu::EndRecoveryOffer() {
    offeringRecovery_ = false;
    if (auto step = std::exchange(afterOffer_, nullptr))
        step();
}

// Each way out has to reach EndRecoveryOffer, or a step held since HoldUntilRecoveryOffered would
// wait forever. For a restore, StartRestore takes over that duty.
void CFileMenu::OfferRecovery() {
    if (recovery_ == nullptr || !recovery_->Readable()) {
        EndRecoveryOffer();
        return;
    }
    LeftOverScan scan = FindLeftOverRecovery(recovery_->Folder(), recovery_->Path(), kOfferLimit);
    for (const QString& note : scan.notes)
        window_->LogLine(note);
    if (!scan.rest.isEmpty()) {
        QStringList names;
        for (const QString& name : scan.rest)
            names << ShownFileName(name);
        window_->LogLine(
            QStringLiteral("%1 more files of unsaved frames in %2 are not offered "
                           "and are left as they are: %3")
                .arg(scan.rest.size())
                .arg(ShownFileName(recovery_->Folder()), names.join(QStringLiteral(", "))));
    }
    if (scan.offered.empty()) {
        EndRecoveryOffer();
        return;
    }
    QStringList items;
    for (const LeftRecovery& left : scan.offered)
        items << RecoveryItemText(left);
    CRecoveryDialog dialog(items, static_cast<int>(scan.rest.size()), window_);
    // Set before the dialog because a modal dialog goes on handling events, and a step that
    // arrives meanwhile has to wait.
    offeringRecovery_ = true;
    CurrentPrompts().RunModal(dialog);
    switch (dialog.Chosen()) {
        case CRecoveryDialog::Choice::Later:
            window_->LogLine(QStringLiteral("Unsaved frames of %1 earlier runs are kept in %2 "
                                            "for the next start")
                                 .arg(scan.offered.size())
                                 .arg(ShownFileName(recovery_->Folder())));
            EndRecoveryOffer();
            return;
        case CRecoveryDialog::Choice::Discard:
            for (LeftRecovery& left : scan.offered) {
                std::string error;
                // A file that cannot be removed is logged, and the loop goes on to the next one.
                if (!left.Remove(error))
                    window_->LogLine(
                        QStringLiteral("Cannot remove %1: %2")
                            .arg(ShownFileName(left.file), QString::fromStdString(error)));
            }
            window_->LogLine(QStringLiteral("Discarded the unsaved frames of %1 earlier runs")
                                 .arg(scan.offered.size()));
            EndRecoveryOffer();
            return;
        case CRecoveryDialog::Choice::Restore:
            break;
    }
    // offered is not empty here, so the upper bound is at least 0, as clamp requires. With 3
    // entries, row -1 becomes 0 and row 7 becomes 2.
    const auto row = static_cast<std::size_t>(
        std::clamp(dialog.Row(), 0, static_cast<int>(scan.offered.size()) - 1));
    // Moved out before the list is cleared, so this entry alone lives on; it is shared because the
    // job's completion and the recovery writer both need it.
    auto chosen = std::make_shared<LeftRecovery>(std::move(scan.offered[row]));
    scan.offered.clear();  // the others' locks go now: they are offered again next time
    StartRestore(std::move(chosen));
}

void CFileMenu::StartRestore(std::shared_ptr<LeftRecovery> left) {
    if (window_->Jobs().Busy()) {
        RefuseRestore(*left, QStringLiteral("another task is still running"));
        EndRecoveryOffer();
        return;
    }
    // The table shown when the frames were kept is shown again, unless a board in use decides
    // the chip type; every table goes back to its own chip type's place either way.
    const int chipType = left->chipType;
    if (chipType != CurrentChipType() && window_->ChipSelector()->isEnabled()) {
        // Switched before the read starts, so that FinishRestore finds this table on screen and
        // makes its restore a step of the history.
        window_->ChipSelector()->setCurrentIndex(chipType);
        window_->OnChipChanged();
    }
    // Read beside the window, as Load Data reads, with progress and Cancel for a big file.
    auto read = std::make_shared<RestoreRead>();
    window_->Jobs().Start(
        QStringLiteral("Restoring unsaved frames..."),
        [read, file = ToPath(left->file), chipType,
         further = !left->more.empty()](JobProgress& progress) {
            // The job fills only the shared result and uses copied values; the frame store is not
            // touched until FinishRestore, so a cancelled or failed read leaves the frames as they
            // were.
            read->first = ReadPatternPath(file, chipType, &progress);
            if (read->first.result.ok() && further)
                read->further = ReadFurtherRecoveryTables(file, &progress);
        },
        [this, read, left](bool) {
            // The completion flag is not used, because FinishRestore judges by the results in
            // read. The offer ends only afterwards, whatever the outcome.
            FinishRestore(*read, left);
            EndRecoveryOffer();
        });
}

void CFileMenu::FinishRestore(const RestoreRead& read, const std::shared_ptr<LeftRecovery>& left) {
    // Sorted out before the ok checks, so the user's own Cancel gives a log line and no warning
    // box.
    if (read.first.result.status == PatternStatus::Cancelled || read.further.cancelled) {
        window_->LogLine(
            QStringLiteral("Restoring unsaved frames was cancelled; they are kept in %1")
                .arg(ShownFileName(left->file)));
        return;
    }
    if (!read.first.result.ok()) {
        RefuseRestore(*left, QString::fromStdString(read.first.result.message));
        return;
    }
    // Tested even when no further tables were read, so a default RecoveryTablesRead has to count
    // as ok for a file with one table. All checks come before the first ApplyPatternRead: either
    // every table is restored or none.
    if (!read.further.ok) {
        RefuseRestore(*left, QString::fromStdString(read.further.message));
        return;
    }
    // tables and reads run in step: with two further tables both hold three entries, and reads[1]
    // points to furtherReads[0].
    std::vector<RecoveryTable> tables{{left->chipType, left->changedFrames, left->documentFile}};
    std::vector<const PatternRead*> reads{&read.first};
    std::vector<PatternRead> furtherReads;
    furtherReads.reserve(read.further.tables.size());
    for (std::size_t n = 0; n < read.further.tables.size(); ++n) {
        tables.push_back(read.further.tables[n]);
        furtherReads.push_back({{}, read.further.values[n]});
    }
    // Pointers are taken only once furtherReads is complete, because growing the vector could move
    // its elements and leave them dangling.
    for (const PatternRead& further : furtherReads)
        reads.push_back(&further);
    QStringList chips;
    for (std::size_t n = 0; n < tables.size(); ++n) {
        const RecoveryTable& table = tables[n];
        if (table.chipType == CurrentChipType()) {
            // The table shown: one step of its history, as Load Data is.
            CFrameHistory& history = window_->EditMenu()->History();
            history.BeginEdit(QStringLiteral("Restore"), 0, FRAME_COUNT, 0);
            ApplyPatternRead(*reads[n], FrameStore(), table.chipType);
            history.EndEdit();
        } else {
            ApplyPatternRead(*reads[n], FrameStore(), table.chipType);
        }
        // Records the table with the count and file from the recovery data, which UnsavedTables
        // then passes on to the new recovery file.
        document_.MarkRestored(table.chipType, table.changedFrames, table.file);
        chips << QStringLiteral("QMX %1").arg(ChipModelText(table.chipType));
    }
    window_->PwmPage()->RewindFrames();
    // Uses the file of the table now shown, which need not be the first restored one if the chip
    // selector was disabled.
    ApplyTiming(document_.FilePath());
    if (tables.size() == 1)
        window_->LogLine(QStringLiteral("Restored %1 unsaved frames from %2")
                             .arg(FRAME_COUNT)
                             .arg(ShownFileName(left->file)));
    else
        window_->LogLine(QStringLiteral("Restored the unsaved frames of the %1 from %2")
                             .arg(JoinedWithAnd(chips), ShownFileName(left->file)));
    // Kept again at once, in this copy's own file; the file they came from goes once they are
    // written there. Where this copy cannot keep them, that file stays their only copy.
    recoveryTimer_->stop();
    // Written directly and not through KeepRecoveryNow, because this call also has to hand over
    // left.
    if (KeepingRecovery())
        recovery_->Write(FrameStore(), UnsavedTables(), left);
}

void CFileMenu::RefuseRestore(const LeftRecovery& left, const QString& why) {
    window_->LogLine(QStringLiteral("Cannot restore the unsaved frames of %1: %2; the file is kept")
                         .arg(ShownFileName(left.file), why));
    // Takes back a wait cursor, if one is set, before the message box waits for the user; with
    // none set, Qt does nothing.
    QApplication::restoreOverrideCursor();
    CurrentPrompts().ShowMessage(
        QStringLiteral("The unsaved frames of %1 cannot be restored:\n%2\nThey are kept in %3.")
            .arg(QLocale().toString(left.written, QLocale::ShortFormat), why,
                 ShownFileName(left.file)),
        QStringLiteral("Recover unsaved frames"), PromptIcon::Warning, PromptButtons::Ok);
}

}  // namespace qmx
