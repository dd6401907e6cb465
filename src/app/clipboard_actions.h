// Cut, Copy, Paste and Delete of the Edit menu, on the system clipboard. They act on the frames
// selected in the timeline while the timeline has the focus, and otherwise on the LEDs of the
// Marquee tool (its selection or floating block). Frames paste in before the current frame; cells
// paste as a floating block at the cells they were copied from (see cell_marquee.h). Every change
// of frames is one step of the frame history and reaches the board like every other edit.
//
// The clipboard holds the program's own form (clipboard_format.h) and plain text, so blocks
// travel between files and copies of the program, and text from a spreadsheet or an editor
// pastes: one frame of text pastes as cells (or as a frame into the timeline), more as frames.
#pragma once

#include <QObject>
#include <optional>

#include "clipboard_format.h"

class QAction;
class QMenu;
class QMimeData;

namespace qmx {

class CFrameHistory;
class CMainForm;

class CClipboardActions : public QObject {
    Q_OBJECT

public:
    // What a command acts on.
    enum class Target { None, Cells, Frames };

    // Adds the four commands to `menu` in front of `before` (at the end when null).
    CClipboardActions(CMainForm* window, CFrameHistory& history, QMenu* menu, QAction* before,
                      QObject* parent);

    QAction* CutAction() const { return cut_; }
    QAction* CopyAction() const { return copy_; }
    QAction* PasteAction() const { return paste_; }
    QAction* DeleteAction() const { return delete_; }

    void Copy();
    void Cut();
    void Paste();
    void Delete();

    // What Copy, Cut and Delete act on now.
    Target SelectionTarget() const;

    // The clipboard's forms of a block, and the block a clipboard holds (own form first, then
    // text); `kind` says which own form is looked for.
    static QMimeData* ToMimeData(BlockKind kind, const LedBlock& block);
    static std::optional<LedBlock> FromMimeData(const QMimeData* data, BlockKind kind);

private:
    bool PwmPageActive() const;
    bool TimelineHasFocus() const;
    LedBlock SelectedFrames() const;
    void PasteFrames(const LedBlock& block);
    void DeleteFrames(const QString& name);

    CMainForm* window_;
    CFrameHistory& history_;
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* delete_ = nullptr;
};

}  // namespace qmx
