// The "&Edit" menu of the main window: undo and redo of frame edits (and on the ABM page of mode
// assignments and Reset), whole-frame tools, clearing
// and filling ranges of frames, export of frames as a C header, as pictures or as an animated
// GIF, and import of a
// picture into frames. Every change of frames goes through the frame history, so it can be
// undone, and reaches the board only through the PWM page's upload of the current frame. Exports
// and the import run on the window's job runner, off the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoGroup>
#include <map>

#include "frame_tools.h"
#include "generator_dialog.h"
#include "led_look.h"

class QAction;
class QMenu;

namespace qmx {

class CAbmHistory;
class CClipboardActions;
class CFrameActions;
class CFrameHistory;
class CMainForm;
struct PictureFrames;

class CEditMenu : public QObject {
    Q_OBJECT

public:
    // Builds the menu and puts it between "&File" and "&Help" of the window's menu bar.
    explicit CEditMenu(CMainForm* window);

    QMenu* Menu() const { return menu_; }
    CFrameHistory& History() const { return *history_; }
    CAbmHistory& AbmHistory() const { return *abmHistory_; }
    QUndoGroup& Undo() { return undoGroup_; }
    QAction* UndoAction() const { return undoAction_; }
    QAction* RedoAction() const { return redoAction_; }
    QAction* ToolAction(FrameTool tool) const { return toolActions_.at(tool); }
    QAction* ClearAction() const { return clearAction_; }
    QAction* FillAction() const { return fillAction_; }
    QAction* ExportHeaderAction() const { return exportHeaderAction_; }
    QAction* ExportPicturesAction() const { return exportPicturesAction_; }
    QAction* ExportGifAction() const { return exportGifAction_; }
    QAction* ImportAction() const { return importAction_; }
    CFrameActions& FrameActions() const { return *frameActions_; }
    CClipboardActions& Clipboard() const { return *clipboard_; }
    QAction* GenerateAction(GeneratorKind kind) const { return generateActions_.at(kind); }

    // The chip type changed: the history of another chip type is dropped.
    void OnChipChanged();

    // The menu commands.
    void ApplyTool(FrameTool tool);
    void ClearFrames();
    void FillFrames();
    void ExportCHeader();
    void ExportPictures();
    void ExportGif();
    void ImportImage();
    // Runs a generator's dialog from the current frame on; Apply writes its frames as one step.
    void Generate(GeneratorKind kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Which history Undo and Redo follow and which commands are open, after the page shown.
    void UpdateState();
    bool PwmPageActive() const;
    int DefaultFrameCount() const;
    // The look the PWM page's grid shows, offered first by the picture exports.
    PictureLook ShownLook() const;
    void Warn(const QString& text, const QString& caption) const;
    // Import image after the picture has been read: its frames from `first` on, as one step.
    void ApplyImportedPictures(const PictureFrames& pictures, const QString& path, int chipType,
                               int first);

    CMainForm* window_;
    QMenu* menu_ = nullptr;
    CFrameHistory* history_ = nullptr;
    CAbmHistory* abmHistory_ = nullptr;
    QUndoGroup undoGroup_;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    std::map<FrameTool, QAction*> toolActions_;
    QAction* clearAction_ = nullptr;
    QAction* fillAction_ = nullptr;
    QAction* exportHeaderAction_ = nullptr;
    QAction* exportGifAction_ = nullptr;
    QAction* exportPicturesAction_ = nullptr;
    QAction* importAction_ = nullptr;
    CFrameActions* frameActions_ = nullptr;
    CClipboardActions* clipboard_ = nullptr;
    std::map<GeneratorKind, QAction*> generateActions_;
};

}  // namespace qmx
