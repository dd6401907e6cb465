// The Marquee tool of the PWM page: a rectangle of LEDs selected on the grid, and a block of cells
// floating over the current frame after a paste.
//
// A drag selects the rectangle from the cell pressed to the cell released. A pasted block floats
// at the cells it was copied from: the grid shows it over the frame, while the frame and the board
// keep what they had; a drag that starts on it or the arrow keys move it. Enter, a click outside
// it, another tool or another paste put it into the current frame as one undo step, which is then
// sent to the board; Escape drops it. Delete and Cut darken the selected cells as one step.
//
// The selection outlives the tool: while it stands, the drawing tools change only its cells. Escape
// (on the grid, with any tool) or a click outside it with Marquee or Select clears it. A floating
// block has an outline of its own, and the pointer over it shows that it can be moved.
#pragma once

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "drawing.h"
#include "led_block.h"

namespace qmx {

class CBrightnessForm;
class CColorGrid;

class CCellMarquee : public QObject {
    Q_OBJECT

public:
    // `upload` queues an upload of the current frame the way the other tools do.
    CCellMarquee(CBrightnessForm* page, CColorGrid* grid, std::function<void()> upload,
                 QObject* parent = nullptr);

    // The tool was chosen (true) or left (false): leaving puts a floating block into the frame and
    // hides the outline.
    void SetActive(bool active);
    bool Active() const { return active_; }

    // The grid's cell presses, moves and releases while the tool is active.
    void Press(GridPoint cell);
    void Move(GridPoint cell);
    void Release(GridPoint cell);

    // The selected rectangle, in cells; nothing when none is selected.
    std::optional<CellRect> Selection() const { return selection_; }
    bool IsFloating() const { return floating_.has_value(); }
    // Where the floating block's top-left cell is now.
    GridPoint FloatingAt() const;
    // Something the clipboard commands can act on: a selection or a floating block.
    bool HasCells() const { return selection_.has_value() || floating_.has_value(); }

    // The floating block, or the selected cells of the current frame, with the cell they start at.
    std::optional<LedBlock> SelectedBlock() const;
    // Delete: a floating block is dropped; otherwise the selected cells go dark as one step.
    void Clear(const QString& editName);
    // A block to float at its origin (its first frame only); a block floating already goes in
    // first.
    void Float(const LedBlock& block);
    void MoveFloating(int columns, int rows);
    void Commit();
    void Drop();

    // No selection any more; the outline goes.
    void ClearSelection();

    // The page showed another frame or new content: a floating block is shown over it again.
    void OnFrameShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Floating {
        LedBlock block;
        int left = 0;
        int top = 0;
    };
    enum class Drag { None, Selecting, Moving };

    int Rows() const;
    int Columns() const;
    std::vector<std::uint8_t> CurrentValues() const;
    void ShowValues(const std::vector<std::uint8_t>& values);
    // The grid shows the frame with the floating block over it, and the outline.
    void ShowState();
    // Keeps a floating block at least partly on the grid.
    void KeepOnGrid();

    CBrightnessForm* page_;
    CColorGrid* grid_;
    std::function<void()> upload_;
    bool active_ = false;
    std::optional<CellRect> selection_;
    std::optional<Floating> floating_;
    Drag drag_ = Drag::None;
    GridPoint anchor_;  // Selecting: the cell pressed; Moving: the cell grabbed inside the block
    bool pressedOutside_ = false;  // Selecting: the press was outside the selection there was
};

}  // namespace qmx
