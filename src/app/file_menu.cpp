#include "file_menu.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <filesystem>

#include "brightness_form.h"
#include "chip_table.h"
#include "edit_menu.h"
#include "frame_store.h"
#include "frame_undo.h"
#include "job_runner.h"
#include "main_form.h"
#include "pattern_file.h"
#include "recovery_file.h"
#include "user_prompts.h"

namespace qmx {

namespace {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

}  // namespace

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
    recoveryTimer_->setSingleShot(true);
    recoveryTimer_->setInterval(kRecoveryDelay);
    connect(recoveryTimer_, &QTimer::timeout, this, &CFileMenu::WriteRecovery);
    connect(&document_, &CDocumentState::RecentFilesChanged, this, &CFileMenu::UpdateRecentMenu);
    UpdateRecentMenu();
}

CFileMenu::~CFileMenu() = default;

void CFileMenu::Watch(QUndoStack& history) {
    connect(&history, &QUndoStack::indexChanged, this, &CFileMenu::OnFramesChanged);
}

void CFileMenu::OnChipChanged() {
    OnFramesChanged();
}

void CFileMenu::OnFramesChanged() {
    document_.Recheck();
    if (recovery_ != nullptr)
        recoveryTimer_->start();
}

bool CFileMenu::Save() {
    const QString path = document_.FilePath();
    return path.isEmpty() ? SaveAs() : SaveTo(path);
}

bool CFileMenu::SaveAs() {
    const QString path = CurrentPrompts().GetSaveFileName(PatternFileRequest());
    return !path.isEmpty() && SaveTo(path);
}

bool CFileMenu::SaveTo(const QString& path) {
    const int chipType = CurrentChipType();
    const PatternResult result = SavePatternFile(ToPath(path), FrameStore(), chipType);
    if (!result.ok()) {
        CurrentPrompts().ShowMessage(QString::fromStdString(result.message),
                                     QStringLiteral("Save data"), PromptIcon::Warning,
                                     PromptButtons::Ok);
        return false;
    }
    if (!result.note.empty())
        window_->LogLine(QString::fromStdString(result.note));
    document_.MarkSaved(path, chipType);
    document_.AddRecent(path);
    window_->LogLine(QStringLiteral("Saved %1 frames to %2").arg(FRAME_COUNT).arg(path));
    recoveryTimer_->stop();
    if (recovery_ != nullptr)
        recovery_->Remove();
    return true;
}

bool CFileMenu::MayDiscardChanges(const QString& doing) {
    document_.Recheck();
    if (!document_.IsModified())
        return true;
    const PromptAnswer answer = CurrentPrompts().ShowMessage(
        QStringLiteral("The frames of %1 have changed since they were last saved.\n"
                       "Save the changes before %2?")
            .arg(document_.DisplayName(), doing),
        QStringLiteral("Kovi QMX40XX"), PromptIcon::Warning, PromptButtons::SaveDiscardCancel);
    if (answer == PromptAnswer::Yes)
        return Save();
    return answer == PromptAnswer::No;
}

void CFileMenu::Loaded(const QString& path, int chipType, int frames) {
    document_.MarkSaved(path, chipType);
    document_.AddRecent(path);
    window_->LogLine(QStringLiteral("Loaded %1 frames from %2").arg(frames).arg(path));
    recoveryTimer_->stop();
    if (recovery_ != nullptr)
        recovery_->Remove();
}

void CFileMenu::OpenRecent(const QString& path) {
    if (window_->Jobs().Busy() || !MayDiscardChanges(QStringLiteral("loading another file")))
        return;
    if (!QFileInfo::exists(path)) {
        document_.RemoveRecent(path);
        CurrentPrompts().ShowMessage(QStringLiteral("%1 no longer exists.").arg(path),
                                     Latin1(kPatternLoadCaption), PromptIcon::Warning,
                                     PromptButtons::Ok);
        return;
    }
    window_->LoadDataFrom(path);
}

void CFileMenu::UpdateRecentMenu() {
    recentMenu_->clear();
    const QStringList files = document_.RecentFiles();
    for (int n = 0; n < files.size(); ++n) {
        const QString& path = files[n];
        QAction* action = recentMenu_->addAction(
            QStringLiteral("&%1 %2").arg(n + 1).arg(QDir::toNativeSeparators(path)));
        connect(action, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    recentMenu_->setEnabled(!files.isEmpty());
}

// --- Recovery ---------------------------------------------------------------------------------

void CFileMenu::EnableRecovery(const QString& folder, std::chrono::milliseconds delay) {
    recovery_ = std::make_unique<CRecoveryFile>(folder);
    if (!recovery_->Ready()) {
        window_->LogLine(
            QStringLiteral("Unsaved frames cannot be kept for recovery in %1").arg(folder));
        recovery_.reset();
        return;
    }
    recoveryTimer_->setInterval(delay);
}

void CFileMenu::WriteRecovery() {
    if (recovery_ == nullptr)
        return;
    document_.Recheck();
    if (document_.IsModified())
        recovery_->Write(FrameStore(), CurrentChipType());
    else
        recovery_->Remove();
}

void CFileMenu::EndCleanly() {
    recoveryTimer_->stop();
    if (recovery_ != nullptr) {
        recovery_->Remove();
        recovery_->Flush();
    }
}

void CFileMenu::OfferRecovery() {
    if (recovery_ == nullptr)
        return;
    for (LeftRecovery& left : recovery_->FindLeftOver()) {
        const std::optional<int> chipType = PatternFileChipType(ToPath(left.file));
        if (!chipType)
            continue;  // not a pattern file: left alone
        const PromptAnswer answer = CurrentPrompts().ShowMessage(
            QStringLiteral("Kovi QMX40XX ended without saving its frames (%1 of %2).\n"
                           "Restore the unsaved frames?")
                .arg(Latin1(Chip(*chipType).model),
                     QLocale().toString(left.written, QLocale::ShortFormat)),
            QStringLiteral("Recover unsaved frames"), PromptIcon::Question, PromptButtons::YesNo);
        if (answer != PromptAnswer::Yes) {
            left.Remove();
            continue;
        }
        if (Restore(left.file, *chipType)) {
            left.Remove();
            return;
        }
    }
}

bool CFileMenu::Restore(const QString& file, int chipType) {
    if (chipType != CurrentChipType()) {
        // A board in use decides the chip type; its frames are not replaced by another's.
        if (!window_->ChipSelector()->isEnabled())
            return false;
        window_->ChipSelector()->setCurrentIndex(chipType);
        window_->OnChipChanged();
    }
    const PatternRead read = ReadPatternPath(ToPath(file), chipType);
    if (!read.result.ok()) {
        window_->LogLine(QStringLiteral("Cannot restore the frames of %1: %2")
                             .arg(file, QString::fromStdString(read.result.message)));
        return false;
    }
    CFrameHistory& history = window_->EditMenu()->History();
    history.BeginEdit(QStringLiteral("Restore"), 0, FRAME_COUNT, 0);
    ApplyPatternRead(read, FrameStore(), chipType);
    history.EndEdit();
    document_.MarkRestored(chipType);
    window_->PwmPage()->RewindFrames();
    window_->LogLine(QStringLiteral("Restored %1 unsaved frames").arg(FRAME_COUNT));
    // Kept again at once, in this copy's own file, before the file they came from goes.
    recoveryTimer_->stop();
    recovery_->Write(FrameStore(), chipType);
    recovery_->Flush();
    return true;
}

}  // namespace qmx
