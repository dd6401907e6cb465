/*
 * Builds the Edit menu and carries out its commands on the frames of the current chip type.
 * Commands that change frames work out the new values first and hand them to the frame history as
 * one step. Exports and the import ask for their settings in dialogs, then start a job whose
 * worker leaves its outcome in shared objects, which the closing function reads to warn or to log.
 * UpdateState picks the undo stack and enables the editing actions; it has to run whenever the
 * tab, the enabled state of the tabs or the chip type changes.
 */
#include "edit_menu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "abm_undo.h"
#include "abms_form.h"
#include "atomic_file.h"
#include "brightness_form.h"
#include "c_header_export.h"
#include "chip_table.h"
#include "clipboard_actions.h"
#include "color_grid.h"
#include "frame_actions.h"
#include "frame_picture.h"
#include "frame_range_dialog.h"
#include "frame_store.h"
#include "frame_undo.h"
#include "gif_export_dialog.h"
#include "image_import.h"
#include "job_runner.h"
#include "main_form.h"
#include "picture_export_dialog.h"
#include "shown_file_name.h"
#include "user_prompts.h"

namespace qmx {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// Menu text of a frame tool; the history names the step without the accelerator. The scroll
// tools sit in their own submenu, so each letter of the Edit menu stands for one item.
QString ToolMenuText(FrameTool tool) {
    switch (tool) {
        case FrameTool::FlipLeftRight:
            return QStringLiteral("Flip left-rig&ht");
        case FrameTool::FlipTopBottom:
            return QStringLiteral("Flip top-&bottom");
        case FrameTool::Invert:
            return QStringLiteral("In&vert");
        case FrameTool::Rotate180:
            return QStringLiteral("Rotate &180 degrees");
        case FrameTool::ScrollUp:
            return QStringLiteral("&Up");
        case FrameTool::ScrollDown:
            return QStringLiteral("&Down");
        case FrameTool::ScrollLeft:
            return QStringLiteral("&Left");
        case FrameTool::ScrollRight:
            return QStringLiteral("&Right");
    }
    // Reached only by a value without a case above; its menu entry would have no text.
    return {};
}

QString GeneratorMenuText(GeneratorKind kind) {
    switch (kind) {
        case GeneratorKind::ScrollingText:
            return QStringLiteral("&Scrolling text...");
        case GeneratorKind::Fade:
            return QStringLiteral("&Fade...");
        case GeneratorKind::Tween:
            return QStringLiteral("&Tween...");
        case GeneratorKind::Shift:
            // The accelerator is h because S already belongs to Scrolling text in the same
            // submenu.
            return QStringLiteral("S&hift sequence...");
    }
    return {};
}

// Returns a copy, so a caller can alter the values while the store keeps the old ones until the
// history applies the step.
std::vector<std::uint8_t> CurrentFrameValues() {
    const auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
    return {frame.begin(), frame.end()};
}

}  // namespace

CEditMenu::CEditMenu(CMainForm* window) : QObject(window), window_(window) {
    // The histories are made first: the undo group needs their stacks, and the clipboard and frame
    // actions below are given the frame history.
    history_ = new CFrameHistory(window->PwmPage(), this);
    undoGroup_.addStack(&history_->Stack());
    abmHistory_ = new CAbmHistory(window->AbmPage(), this);
    undoGroup_.addStack(&abmHistory_->Stack());

    menu_ = new QMenu(QStringLiteral("&Edit"), window);
    // Actions made by the group follow whichever stack is active, so one Undo and one Redo entry
    // serve both the PWM and the ABM page.
    undoAction_ = undoGroup_.createUndoAction(menu_, QStringLiteral("&Undo"));
    undoAction_->setShortcuts(QKeySequence::Undo);
    redoAction_ = undoGroup_.createRedoAction(menu_, QStringLiteral("&Redo"));
    // Both usual redo keys are named outright, since the standard redo key differs between
    // platforms.
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    menu_->addAction(undoAction_);
    menu_->addAction(redoAction_);

    menu_->addSeparator();
    clipboard_ = new CClipboardActions(window, *history_, menu_, nullptr, this);
    // Del alone: the platform's Delete keys add Ctrl+D on X11, which is Duplicate frame's, and
    // one key on two actions fires neither. Shift+Del stays Cut's.
    clipboard_->DeleteAction()->setShortcut(QKeySequence(Qt::Key_Delete));
    QMenu* scroll = nullptr;
    for (FrameTool tool : kFrameTools) {
        const bool scrolls = tool == FrameTool::ScrollUp || tool == FrameTool::ScrollDown ||
                             tool == FrameTool::ScrollLeft || tool == FrameTool::ScrollRight;
        // The submenu is made at the first scroll tool, so it takes that tool's place in the order
        // of kFrameTools; later scroll tools join it even if others come between.
        if (scrolls && scroll == nullptr)
            scroll = menu_->addMenu(QStringLiteral("&Scroll (wrap around)"));
        QAction* action = (scrolls ? scroll : menu_)->addAction(ToolMenuText(tool));
        // The tool is captured by value: the loop variable is gone by the time the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, tool] { ApplyTool(tool); });
        toolActions_[tool] = action;
    }
    menu_->addSeparator();
    frameActions_ = new CFrameActions(*history_, menu_, window->PwmPage()->FrameActionRow(), this);
    frameActions_->SetTimeline(window->PwmPage()->Timeline());
    QMenu* generate = menu_->addMenu(QStringLiteral("&Generate"));
    for (GeneratorKind kind : {GeneratorKind::ScrollingText, GeneratorKind::Fade,
                               GeneratorKind::Tween, GeneratorKind::Shift}) {
        QAction* action = generate->addAction(GeneratorMenuText(kind));
        connect(action, &QAction::triggered, this, [this, kind] { Generate(kind); });
        generateActions_[kind] = action;
    }
    menu_->addSeparator();
    clearAction_ = menu_->addAction(QStringLiteral("Clear &frames..."));
    fillAction_ = menu_->addAction(QStringLiteral("F&ill frames..."));
    connect(clearAction_, &QAction::triggered, this, &CEditMenu::ClearFrames);
    connect(fillAction_, &QAction::triggered, this, &CEditMenu::FillFrames);
    menu_->addSeparator();
    QMenu* exports = menu_->addMenu(QStringLiteral("E&xport"));
    exportHeaderAction_ = exports->addAction(QStringLiteral("As C &header..."));
    exportPicturesAction_ = exports->addAction(QStringLiteral("As &pictures..."));
    exportGifAction_ = exports->addAction(QStringLiteral("As animated &GIF..."));
    importAction_ = menu_->addAction(QStringLiteral("Imp&ort image..."));
    connect(exportHeaderAction_, &QAction::triggered, this, &CEditMenu::ExportCHeader);
    connect(exportPicturesAction_, &QAction::triggered, this, &CEditMenu::ExportPictures);
    connect(exportGifAction_, &QAction::triggered, this, &CEditMenu::ExportGif);
    connect(importAction_, &QAction::triggered, this, &CEditMenu::ImportImage);

    // Between "&File" and "&Help".
    const QList<QAction*> menus = window->menuBar()->actions();
    // The new menu goes before the one now second: with File and Help present, Help is at 1 and
    // moves to third place. With fewer than two menus the null position makes insertMenu append at
    // the end.
    window->menuBar()->insertMenu(menus.size() > 1 ? menus.at(1) : nullptr, menu_);

    connect(window->Tabs(), &QTabWidget::currentChanged, this, [this](int) { UpdateState(); });
    // QTabWidget has no signal for being enabled or disabled, so the change is caught as an event.
    window->Tabs()->installEventFilter(this);
    // Sets the state for the page already shown, for which no currentChanged will come.
    UpdateState();
}

bool CEditMenu::eventFilter(QObject* watched, QEvent* event) {
    // The tabs are disabled while the board runs a mode of its own: no edits then.
    if (watched == window_->Tabs() && event->type() == QEvent::EnabledChange)
        UpdateState();
    // The event is only observed; passing it on lets the tab widget handle it as usual.
    return QObject::eventFilter(watched, event);
}

// Disabled tabs count as not active even while the first one is shown. The editing commands ask
// this themselves as well, since they are public and can be called without going through a
// disabled action.
bool CEditMenu::PwmPageActive() const {
    return window_->Tabs()->isEnabled() && window_->Tabs()->currentIndex() == 0;
}

void CEditMenu::UpdateState() {
    const bool pwm = PwmPageActive();
    // The second tab holds the ABM page except for the audio chips.
    const bool abm = window_->Tabs()->isEnabled() && window_->Tabs()->currentIndex() == 1 &&
                     Chip(CurrentChipType()).secondTab == SecondTab::Abm;
    // At most one stack is active. On any other page, or while the tabs are disabled, it is null,
    // which leaves Undo and Redo disabled.
    undoGroup_.setActiveStack(pwm ? &history_->Stack() : abm ? &abmHistory_->Stack() : nullptr);
    for (auto& [tool, action] : toolActions_)
        action->setEnabled(pwm);
    // The export actions are left out on purpose of this list's rule: they only read frames, so
    // they stay open on every page.
    for (QAction* action : {clearAction_, fillAction_, importAction_})
        action->setEnabled(pwm);
    frameActions_->SetEnabled(pwm);
    for (auto& [kind, action] : generateActions_)
        action->setEnabled(pwm);
}

void CEditMenu::OnChipChanged() {
    history_->SetChipType(CurrentChipType());
    abmHistory_->Clear();
    // A chip change can turn the second tab from the ABM page into another one, or back, without
    // changing the tab index. No currentChanged comes then, and the undo group would keep
    // following the wrong stack.
    UpdateState();
}

int CEditMenu::DefaultFrameCount() const {
    // The loop end: the frames the playback shows.
    return std::clamp(window_->PwmPage()->LoopEndSpin()->value(), 1, FRAME_COUNT);
}

PictureLook CEditMenu::ShownLook() const {
    return window_->PwmPage()->Grid()->LedLook() ? PictureLook::Led : PictureLook::Grid;
}

void CEditMenu::Warn(const QString& text, const QString& caption) const {
    CurrentPrompts().ShowMessage(text, caption, PromptIcon::Warning, PromptButtons::Ok);
}

void CEditMenu::ApplyTool(FrameTool tool) {
    if (!PwmPageActive())
        return;
    const FrameShape shape = CFrameStore::Shape(CurrentChipType());
    std::vector<std::uint8_t> values = CurrentFrameValues();
    // Changes the copy in place; rows and columns tell the tool how the flat list of values is
    // laid out. The store changes only with the history step below.
    ApplyFrameTool(tool, values, shape.rows, shape.columns);
    const int current = FrameStore().CurrentFrame();
    history_->Apply(Latin1(FrameToolName(tool)), current, std::move(values), current);
}

void CEditMenu::ClearFrames() {
    if (!PwmPageActive())
        return;
    const int current = FrameStore().CurrentFrame();
    // Frames count from 0 in the code and from 1 in the dialogs: index 4 is offered as Frame# 5,
    // and From() - 1 below turns 5 back into 4. The range starts out as the current frame alone.
    CFrameRangeDialog dialog(QStringLiteral("Clear frames"),
                             QStringLiteral("Set every LED of these frames to 0:"), current + 1,
                             current + 1, window_);
    if (CurrentPrompts().RunModal(dialog) != QDialog::Accepted)
        return;
    const auto perFrame =
        static_cast<std::size_t>(CFrameStore::Shape(CurrentChipType()).valuesPerFrame);
    history_->Apply(
        QStringLiteral("Clear frames"), dialog.From() - 1,
        std::vector<std::uint8_t>(perFrame * static_cast<std::size_t>(dialog.Count()), 0), current);
}

void CEditMenu::FillFrames() {
    if (!PwmPageActive())
        return;
    const int current = FrameStore().CurrentFrame();
    CFrameRangeDialog dialog(QStringLiteral("Fill frames"),
                             QStringLiteral("Copy Frame# %1 onto these frames:").arg(current + 1),
                             current + 1, DefaultFrameCount(), window_);
    if (CurrentPrompts().RunModal(dialog) != QDialog::Accepted)
        return;
    const std::vector<std::uint8_t> frame = CurrentFrameValues();
    // The history takes the frames of a range one after another in a single list, so the source
    // frame is repeated Count() times. Being one step, the whole fill is undone at once.
    std::vector<std::uint8_t> values;
    values.reserve(frame.size() * static_cast<std::size_t>(dialog.Count()));
    for (int i = 0; i < dialog.Count(); ++i)
        values.insert(values.end(), frame.begin(), frame.end());
    history_->Apply(QStringLiteral("Fill frames"), dialog.From() - 1, std::move(values), current);
}

void CEditMenu::Generate(GeneratorKind kind) {
    if (!PwmPageActive())
        return;
    const int current = FrameStore().CurrentFrame();
    // The preview shows each frame for the display interval, as playback would.
    const int interval = window_->PwmPage()->IntervalSpin()->value();
    // An interval of 0 is replaced by 64, which gives the preview 64 * 30 = 1920; a setting of 10
    // gives 300. Without the replacement the preview would get a frame time of 0.
    CGeneratorDialog dialog(kind, CurrentChipType(), current, (interval == 0 ? 64 : interval) * 30,
                            window_);
    // Accepting the dialog without any frames made adds no step to the history.
    if (CurrentPrompts().RunModal(dialog) != QDialog::Accepted || dialog.Frames().empty())
        return;
    // At least 1, because the count below divides by it.
    const auto perFrame = std::max(1, CFrameStore::Shape(CurrentChipType()).valuesPerFrame);
    // Used for the log line only: the generated frames, but no more than fit from the current one
    // to the last. Twenty frames made with five places left are logged as 5.
    const int count =
        std::min(static_cast<int>(dialog.Frames().size()) / perFrame, FRAME_COUNT - current);
    history_->Apply(CGeneratorDialog::Name(kind), current, dialog.Frames(), current);
    window_->LogLine(QStringLiteral("Generated %1 frames (%2) from Frame# %3")
                         .arg(count)
                         .arg(CGeneratorDialog::Name(kind))
                         .arg(current + 1));
}

void CEditMenu::ExportCHeader() {
    // Checked before any dialog opens, so nobody fills in settings for a job that cannot start.
    // The other exports and the import do the same.
    if (window_->Jobs().Busy())
        return;
    const int chipType = CurrentChipType();
    CFrameRangeDialog dialog(QStringLiteral("Export as C header"),
                             QStringLiteral("Frames from Frame# 1 on:"), DefaultFrameCount(),
                             window_);
    if (CurrentPrompts().RunModal(dialog) != QDialog::Accepted)
        return;
    FileDialogRequest request;
    request.caption = QStringLiteral("Export as C header");
    request.initialName = QStringLiteral("qmx%1_frames.h").arg(Latin1(Chip(chipType).model));
    request.filter = QStringLiteral("C header (*.h);;All files (*)");
    request.defaultSuffix = QStringLiteral("h");
    const QString path = CurrentPrompts().GetSaveFileName(request);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // The worker formats and writes a copy of the frames as they are now.
    auto store = std::make_shared<const CFrameStore>(FrameStore());
    // Shared by the worker, which fills it in, and the closing function, which reads it. Both run
    // after this method may have returned, so a local variable would not live long enough.
    auto saved = std::make_shared<SaveResult>();
    const int count = dialog.Count();
    // Built from UTF-16, so characters outside the narrow character set of the system survive in
    // the file name.
    const std::filesystem::path target(path.toStdU16String());
    window_->Jobs().Start(
        QStringLiteral("Exporting frames as a C header..."),
        [store, saved, chipType, count, target](JobProgress& progress) {
            // The worker captures no window and no this: it runs off the user-interface thread,
            // where widgets must not be touched. Cancelling is looked at between formatting and
            // writing, so a cancel seen here leaves the target file alone.
            const std::string text = FormatCHeader(*store, chipType, count);
            if (!progress.Cancelled())
                *saved = SaveFile(target, text);
        },
        [this, saved, path, target, count](bool cancelled) {
            // The result is judged before the cancel flag. A cancel that came too late to stop the
            // write still gets its log line, as the file is there; a cancel that prevented the
            // write ends without a warning.
            if (!saved->ok) {
                if (!cancelled) {
                    Warn(QStringLiteral("Cannot write %1: %2")
                             .arg(path, QString::fromStdString(saved->error)),
                         QStringLiteral("Export as C header"));
                }
                return;
            }
            if (const std::string note = InPlaceNote(target, saved->inPlace); !note.empty())
                window_->LogLine(QString::fromStdString(note));
            window_->LogLine(QStringLiteral("Exported %1 frames as a C header to %2")
                                 .arg(count)
                                 .arg(ShownFileName(path)));
        });
}

void CEditMenu::ExportPictures() {
    if (window_->Jobs().Busy())
        return;
    const int chipType = CurrentChipType();
    CPictureExportDialog dialog(DefaultFrameCount(), ShownLook(), window_);
    if (CurrentPrompts().RunModal(dialog) != QDialog::Accepted)
        return;
    FileDialogRequest request;
    request.caption = QStringLiteral("Export pictures (overview; the frames go beside it)");
    request.initialName = QStringLiteral("qmx%1_frames.png").arg(Latin1(Chip(chipType).model));
    request.filter = QStringLiteral("PNG picture (*.png)");
    request.defaultSuffix = QStringLiteral("png");
    const QString path = CurrentPrompts().GetSaveFileName(request);
    if (path.isEmpty())
        return;
    // The job works on its own copy, so edits made while it runs do not get into the pictures.
    auto store = std::make_shared<const CFrameStore>(FrameStore());
    auto error = std::make_shared<QString>();
    const int count = dialog.Count();
    const PictureStyle style = dialog.Style();
    window_->Jobs().Start(
        QStringLiteral("Exporting pictures..."),
        [store, error, chipType, count, path, style](JobProgress& progress) {
            WriteFramePictures(*store, chipType, count, path, *error, &progress, style);
        },
        [this, error, count, path](bool cancelled) {
            // An error is shown even if the job was cancelled too, unlike in the C header export.
            // A cancel without an error ends silently.
            if (!error->isEmpty())
                Warn(*error, QStringLiteral("Export pictures"));
            else if (!cancelled)
                window_->LogLine(QStringLiteral("Exported %1 frames as pictures to %2")
                                     .arg(count)
                                     .arg(ShownFileName(path)));
        });
}

void CEditMenu::ExportGif() {
    if (window_->Jobs().Busy())
        return;
    const int chipType = CurrentChipType();
    // The dialog is given the playback interval and the look of the grid, so the GIF starts out
    // from what the page shows.
    CGifExportDialog dialog(DefaultFrameCount(), window_->PwmPage()->IntervalSpin()->value(),
                            window_, ShownLook());
    if (CurrentPrompts().RunModal(dialog) != QDialog::Accepted)
        return;
    FileDialogRequest request;
    request.caption = QStringLiteral("Export as animated GIF");
    request.initialName = QStringLiteral("qmx%1_frames.gif").arg(Latin1(Chip(chipType).model));
    request.filter = QStringLiteral("GIF picture (*.gif)");
    request.defaultSuffix = QStringLiteral("gif");
    const QString path = CurrentPrompts().GetSaveFileName(request);
    if (path.isEmpty())
        return;
    auto store = std::make_shared<const CFrameStore>(FrameStore());
    auto error = std::make_shared<QString>();
    auto note = std::make_shared<QString>();
    GifExportOptions options = dialog.Options();
    // The order comes from the playback setting of the PWM page and replaces whatever the dialog's
    // options hold. It is read here, before the job starts, because the worker must not ask a
    // widget; a later change of the box has no effect on this export.
    options.pingPong =
        window_->PwmPage()->PlaybackOrderBox()->currentIndex() == CBrightnessForm::ORDER_PING_PONG;
    window_->Jobs().Start(
        QStringLiteral("Exporting an animated GIF..."),
        [store, error, note, chipType, options, path](JobProgress& progress) {
            WriteAnimatedGif(*store, chipType, options, path, *error, note.get(), &progress);
        },
        [this, error, note, options, path](bool cancelled) {
            if (!error->isEmpty()) {
                Warn(*error, QStringLiteral("Export as animated GIF"));
                return;
            }
            if (cancelled)
                return;
            // The note is apart from the error: it is logged for an export that went through,
            // ahead of the line that reports it.
            if (!note->isEmpty())
                window_->LogLine(*note);
            window_->LogLine(
                QStringLiteral("Exported %1 frames (%2) as an animated GIF to %3")
                    .arg(std::clamp(options.count, 1, FRAME_COUNT))
                    .arg(options.pingPong ? QStringLiteral("Ping-pong") : QStringLiteral("Loop"))
                    .arg(ShownFileName(path)));
        });
}

void CEditMenu::ImportImage() {
    // Unlike the exports, the import changes frames, so it needs the PWM page as well as an idle
    // job runner.
    if (!PwmPageActive() || window_->Jobs().Busy())
        return;
    FileDialogRequest request;
    request.caption = QStringLiteral("Import image");
    request.filter = QStringLiteral("Pictures (*.png *.bmp *.jpg *.jpeg *.gif);;All files (*)");
    // The file is opened for reading, so there is nothing to overwrite.
    request.confirmOverwrite = false;
    const QString path = CurrentPrompts().GetOpenFileName(request);
    if (path.isEmpty())
        return;
    const int chipType = CurrentChipType();
    const FrameShape shape = CFrameStore::Shape(chipType);
    // Fixed before the job starts: the pictures go in from this frame on, even if another one is
    // selected while the file is read. It also limits the reading, as only FRAME_COUNT - current
    // frames fit: from index 10 on, that is ten fewer than FRAME_COUNT.
    const int current = FrameStore().CurrentFrame();
    auto pictures = std::make_shared<PictureFrames>();
    window_->Jobs().Start(
        QStringLiteral("Importing the picture..."),
        [pictures, path, shape, current](JobProgress& progress) {
            *pictures = ReadPictureFrames(path, shape.rows, shape.columns, FRAME_COUNT - current,
                                          &progress);
        },
        [this, pictures, path, chipType, current](bool) {
            // The cancel flag handed to this function is not used, because the pictures carry
            // their own.
            ApplyImportedPictures(*pictures, path, chipType, current);
        });
}

void CEditMenu::ApplyImportedPictures(const PictureFrames& pictures, const QString& path,
                                      int chipType, int first) {
    // Has to come before the test for no frames, or a cancelled import could be reported as an
    // unreadable picture.
    if (pictures.cancelled)
        return;
    if (pictures.frames.empty()) {
        Warn(QStringLiteral("Cannot read the picture %1: %2").arg(path, pictures.error),
             QStringLiteral("Import image"));
        return;
    }
    // The frames were made for the chip type of the time; the history holds another one now.
    if (chipType != CurrentChipType()) {
        Warn(QStringLiteral("Another chip type was selected while %1 was read; nothing was "
                            "imported.")
                 .arg(path),
             QStringLiteral("Import image"));
        return;
    }
    // Joins the pictures into one list in their order, so that the whole import is a single undo
    // step starting at `first`.
    std::vector<std::uint8_t> values;
    for (const auto& frame : pictures.frames)
        values.insert(values.end(), frame.begin(), frame.end());
    history_->Apply(QStringLiteral("Import image"), first, std::move(values), first);
    // The number is capped at the frames from `first` to the last one, and `first` is shown
    // counted from 1.
    window_->LogLine(
        QStringLiteral("Imported %1 frames from %2 at Frame# %3")
            .arg(std::min(static_cast<int>(pictures.frames.size()), FRAME_COUNT - first))
            .arg(ShownFileName(path))
            .arg(first + 1));
}

}  // namespace qmx
