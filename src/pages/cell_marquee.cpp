/*
 * Keeps at most one floating block and one selected rectangle, and works on a copy of the current
 * frame until an edit is finished. Press, Move and Release form one drag and must come in that
 * order, sharing the drag state and its anchor. Floating changes only what the grid displays;
 * Commit and Clear are the two places that write to the frame store, each between BeginFrameEdit
 * and EndFrameEdit and followed by an upload. The event filter on the grid adds the keys and the
 * outside press in Select mode.
 */
#include "cell_marquee.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "brightness_form.h"
#include "chip_table.h"
#include "color_grid.h"
#include "frame_store.h"

namespace qmx {

namespace {

// The right and bottom edges are exclusive: left 2 with width 3 covers columns 2 to 4. A rectangle
// without width or height contains nothing.
bool Contains(const CellRect& rect, GridPoint cell) {
    return cell.x >= rect.left && cell.x < rect.left + rect.width && cell.y >= rect.top &&
           cell.y < rect.top + rect.height;
}

}  // namespace

CCellMarquee::CCellMarquee(CBrightnessForm* page, CColorGrid* grid, std::function<void()> upload,
                           QObject* parent)
    : QObject(parent), page_(page), grid_(grid), upload_(std::move(upload)) {
    // The filter sees the grid's events first, but key presses arrive only while the grid has
    // focus, which is why Press and Float set it.
    grid_->installEventFilter(this);
}

// The smaller of the chip's and the grid's size, so that a row index is valid in both the frame
// data and the grid when the two differ.
int CCellMarquee::Rows() const {
    return std::min(Chip(CurrentChipType()).rows, grid_->RowCount());
}

int CCellMarquee::Columns() const {
    return std::min(Chip(CurrentChipType()).columns, grid_->ColumnCount());
}

// Returns a copy, so a floating block can be pasted into it for display while the stored frame
// stays as it is.
std::vector<std::uint8_t> CCellMarquee::CurrentValues() const {
    const auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
    return {frame.begin(), frame.end()};
}

void CCellMarquee::ShowValues(const std::vector<std::uint8_t>& values) {
    const int columns = Chip(CurrentChipType()).columns;
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Columns(); ++c) {
            // The index steps by the chip's full column count, even if the grid is narrower. With
            // 16 columns, row 2 and column 3 is value 35.
            grid_->GetRow(r).GetCell(c).SetColor(
                ValueToColor(values[static_cast<std::size_t>(r * columns + c)]));
        }
    }
    grid_->update();
}

void CCellMarquee::ShowState() {
    if (floating_) {
        // Each redraw starts from the stored frame, so cells the block has moved away from get
        // their own values back.
        std::vector<std::uint8_t> values = CurrentValues();
        const ChipInfo& chip = Chip(CurrentChipType());
        PasteCells(values, chip.rows, chip.columns, floating_->block, floating_->left,
                   floating_->top);
        ShowValues(values);
        grid_->SetMarquee(
            QRect(floating_->left, floating_->top, floating_->block.columns, floating_->block.rows),
            MarqueeStyle::Floating);
        return;
    }
    // This branch changes just the outline. Whoever removes a floating block must repaint the
    // cells first, as Drop and Commit do with ShowValues.
    grid_->SetMarquee(
        selection_ ? QRect(selection_->left, selection_->top, selection_->width, selection_->height)
                   : QRect());
}

void CCellMarquee::SetActive(bool active) {
    if (active == active_)
        return;
    if (!active) {
        // The selection stays and limits the other tools.
        Commit();
        drag_ = Drag::None;
    }
    active_ = active;
    ShowState();
}

GridPoint CCellMarquee::FloatingAt() const {
    return floating_ ? GridPoint{floating_->left, floating_->top} : GridPoint{};
}

void CCellMarquee::Press(GridPoint cell) {
    if (!active_)
        return;
    grid_->setFocus(Qt::MouseFocusReason);
    if (floating_ &&
        Contains({floating_->left, floating_->top, floating_->block.columns, floating_->block.rows},
                 cell)) {
        drag_ = Drag::Moving;
        // The anchor is the offset inside the block, so the grabbed cell stays under the pointer.
        // For a block at (3, 2) pressed at (5, 3) it is (2, 1); moving to (9, 3) puts the block at
        // (7, 2).
        anchor_ = {cell.x - floating_->left, cell.y - floating_->top};
        return;
    }
    Commit();
    // Must be read before the selection is replaced below. After a Commit the selection is the
    // cells just placed, so a plain click beside a block places it and Release then clears that
    // selection.
    pressedOutside_ = selection_.has_value() && !Contains(*selection_, cell);
    if (cell.x < 0 || cell.y < 0 || cell.x >= Columns() || cell.y >= Rows()) {
        // A press beside the matrix selects nothing.
        selection_.reset();
        drag_ = Drag::None;
        ShowState();
        return;
    }
    drag_ = Drag::Selecting;
    anchor_ = cell;
    selection_ = CellRect{cell.x, cell.y, 1, 1};
    ShowState();
}

void CCellMarquee::Move(GridPoint cell) {
    if (!active_)
        return;
    if (drag_ == Drag::Selecting) {
        // A drag past the edge selects up to the edge. The corners may come in either order: from
        // (4, 1) to (2, 3) gives left 2, top 1, width 3 and height 3.
        const int column = std::clamp(cell.x, 0, std::max(Columns() - 1, 0));
        const int row = std::clamp(cell.y, 0, std::max(Rows() - 1, 0));
        selection_ = CellRect{std::min(anchor_.x, column), std::min(anchor_.y, row),
                              std::abs(column - anchor_.x) + 1, std::abs(row - anchor_.y) + 1};
        ShowState();
    } else if (drag_ == Drag::Moving && floating_) {
        floating_->left = cell.x - anchor_.x;
        floating_->top = cell.y - anchor_.y;
        KeepOnGrid();
        ShowState();
    }
}

void CCellMarquee::Release(GridPoint cell) {
    // The release position counts as the last move, so the rectangle or block ends there even if
    // no move event came before it.
    Move(cell);
    // A click outside the selection, without a drag, clears it as pixel editors do.
    if (drag_ == Drag::Selecting && pressedOutside_ && cell == anchor_)
        ClearSelection();
    drag_ = Drag::None;
    pressedOutside_ = false;
}

void CCellMarquee::ClearSelection() {
    if (!selection_)
        return;
    selection_.reset();
    ShowState();
}

std::optional<LedBlock> CCellMarquee::SelectedBlock() const {
    if (floating_) {
        LedBlock block = floating_->block;
        // A block hanging over the left or top edge has a negative position; the copy's origin is
        // brought onto the grid (-2 becomes 0) while all its cells are kept.
        block.left = std::clamp(floating_->left, 0, Columns() - 1);
        block.top = std::clamp(floating_->top, 0, Rows() - 1);
        return block;
    }
    if (!selection_)
        return std::nullopt;
    const ChipInfo& chip = Chip(CurrentChipType());
    LedBlock block = CopyCells(CurrentValues(), chip.rows, chip.columns, *selection_);
    if (block.frames == 0)
        return std::nullopt;
    return block;
}

void CCellMarquee::Clear(const QString& editName) {
    // A floating block is not in the frame yet, so dropping it needs no edit step and no upload.
    if (floating_) {
        Drop();
        return;
    }
    if (!selection_)
        return;
    std::vector<std::uint8_t> values = CurrentValues();
    const ChipInfo& chip = Chip(CurrentChipType());
    FillCells(values, chip.rows, chip.columns, *selection_, 0);
    // The edit is announced while the store still holds the old values, and ended after the new
    // ones are in. The upload comes last because it sends the current frame.
    page_->BeginFrameEdit(editName);
    auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
    std::copy_n(values.begin(), std::min(values.size(), frame.size()), frame.begin());
    ShowValues(values);
    page_->EndFrameEdit();
    upload_();
}

void CCellMarquee::Float(const LedBlock& block) {
    if (block.frames < 1 || block.rows < 1 || block.columns < 1)
        return;
    Commit();
    Floating floating;
    floating.block = block;
    floating.block.frames = 1;
    // Cuts the values to one frame's worth, in line with the frame count set above.
    floating.block.values.resize(static_cast<std::size_t>(block.rows * block.columns));
    floating.left = block.left;
    floating.top = block.top;
    floating_ = std::move(floating);
    drag_ = Drag::None;
    KeepOnGrid();
    grid_->setFocus(Qt::OtherFocusReason);
    ShowState();
}

void CCellMarquee::KeepOnGrid() {
    if (!floating_)
        return;
    // At least one column stays on the grid: a block 3 wide on 12 columns may have its left edge
    // from -2 to 11. Float refuses empty blocks, which keeps the lower limit from exceeding the
    // upper.
    floating_->left =
        std::clamp(floating_->left, 1 - floating_->block.columns, std::max(Columns() - 1, 0));
    floating_->top = std::clamp(floating_->top, 1 - floating_->block.rows, std::max(Rows() - 1, 0));
}

void CCellMarquee::MoveFloating(int columns, int rows) {
    if (!floating_)
        return;
    floating_->left += columns;
    floating_->top += rows;
    KeepOnGrid();
    ShowState();
}

void CCellMarquee::Commit() {
    if (!floating_)
        return;
    const Floating floating = std::move(*floating_);
    // Emptied before the page emits its signals, so that a ShowState or Commit reached from them
    // neither draws nor stores the block a second time.
    floating_.reset();
    drag_ = Drag::None;
    std::vector<std::uint8_t> values = CurrentValues();
    const ChipInfo& chip = Chip(CurrentChipType());
    PasteCells(values, chip.rows, chip.columns, floating.block, floating.left, floating.top);
    page_->BeginFrameEdit(QStringLiteral("Paste"));
    auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
    std::copy_n(values.begin(), std::min(values.size(), frame.size()), frame.begin());
    ShowValues(values);
    page_->EndFrameEdit();
    upload_();
    // The pasted cells stay selected, so that they can be copied or cleared again.
    const CellRect placed =
        ClipRect({floating.left, floating.top, floating.block.columns, floating.block.rows}, Rows(),
                 Columns());
    if (placed.width > 0 && placed.height > 0)
        selection_ = placed;
    else
        selection_.reset();
    ShowState();
}

void CCellMarquee::Drop() {
    if (!floating_)
        return;
    // A selection made before the paste is still held, and its outline comes back here.
    floating_.reset();
    drag_ = Drag::None;
    ShowValues(CurrentValues());
    ShowState();
}

void CCellMarquee::OnFrameShown() {
    // Another chip type may have a smaller matrix.
    if (selection_) {
        const CellRect clipped = ClipRect(*selection_, Rows(), Columns());
        if (clipped.width > 0 && clipped.height > 0)
            selection_ = clipped;
        else
            selection_.reset();
    }
    // A floating block is not tied to a frame: it is drawn over the one now shown, and Commit
    // writes to whichever is current by then.
    ShowState();
}

bool CCellMarquee::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress && grid_->MouseMode() == GridMouseMode::Select &&
        selection_) {
        // The Select tool: a press outside the selection clears it.
        const QPoint cell = grid_->CellAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!Contains(*selection_, {cell.x(), cell.y()}))
            ClearSelection();
        // The press is passed on, so the grid still handles it itself.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!active_) {
        // Any other tool: Escape clears the selection that limits it.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !selection_)
            return false;
        ClearSelection();
        return true;
    }
    // Combinations with Ctrl, Alt or Meta are left to others. Keypad keys carry a modifier of
    // their own and must pass; Shift makes the arrow step 4 cells.
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    const int step = (key->modifiers() & Qt::ShiftModifier) ? 4 : 1;
    switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!floating_)
                return false;
            const int k = key->key();
            MoveFloating(k == Qt::Key_Left    ? -step
                         : k == Qt::Key_Right ? step
                                              : 0,
                         k == Qt::Key_Up     ? -step
                         : k == Qt::Key_Down ? step
                                             : 0);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!floating_)
                return false;
            Commit();
            return true;
        case Qt::Key_Escape:
            if (floating_) {
                Drop();
                return true;
            }
            // Escape works in stages: the first press drops the block, the next clears a selection
            // that was there before it.
            if (selection_) {
                selection_.reset();
                ShowState();
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace qmx
