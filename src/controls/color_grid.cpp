/*
 * Draws a matrix of coloured cells and turns the mouse into either a rectangular selection or
 * strokes over cells. The mouse handlers offer events to CellsPress, CellsMove and CellsRelease,
 * which take them in Cells mode; otherwise the press and release points meet in SelectFromPoints,
 * which snaps them to cells and emits the selection signal. The selection is held in cell indexes
 * and its band in pixels, so UpdateCellSize has to recompute the band when the cell size changes.
 * Painting and hit testing share that cell size and GRID_MARGIN.
 */
#include "color_grid.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "frame_store.h"
#include "led_look.h"

namespace qmx {

// Q_ASSERT is compiled out of release builds, so the caller must keep the column below
// CellCount().
CGridCell& CGridRow::GetCell(int column) {
    Q_ASSERT(column >= 0 && column < CellCount());
    return cells_[static_cast<std::size_t>(column)];
}

const CGridCell& CGridRow::GetCell(int column) const {
    Q_ASSERT(column >= 0 && column < CellCount());
    return cells_[static_cast<std::size_t>(column)];
}

// Cells are added but not removed: a smaller count leaves the cells past it in place with their
// colours. That is why painting takes the lesser of ColumnCount() and CellCount().
void CGridRow::SetColumnCount(int count) {
    columnCount_ = count;
    if (count > CellCount()) {
        cells_.resize(static_cast<std::size_t>(count));
    }
}

CColorGrid::CColorGrid(QWidget* parent) : QWidget(parent) {
    // Until SetGridSize, rows without cells: the paint shows frame and lines of the default layout.
    rows_.resize(static_cast<std::size_t>(rowCount_));
    setCursor(Qt::CrossCursor);
    // Qt no longer clears the background for this widget, so paintEvent must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize CColorGrid::sizeHint() const {
    return minimumSizeHint();
}

QSize CColorGrid::minimumSizeHint() const {
    // Fit never draws smaller than 100%, so its least size is that of 100%.
    const int cell = zoom_ == GridZoom::Fit ? GRID_CELL_WIDTH : cellWidth_;
    // Based on the largest matrix, not the current one, so the least size does not change when
    // SetGridSize does.
    return QSize(2 * GRID_MARGIN + cell * GRID_MAX_COLUMNS, 2 * GRID_MARGIN + cell * GRID_MAX_ROWS);
}

// Negative counts become 0. The rows are built anew, so old colours are lost and references from
// GetRow() no longer hold; the selection indexes stay as they are.
void CColorGrid::SetGridSize(int rows, int columns) {
    rowCount_ = std::max(0, rows);
    columnCount_ = std::max(0, columns);
    rows_.clear();
    rows_.resize(static_cast<std::size_t>(rowCount_));
    for (CGridRow& row : rows_) {
        row.SetColumnCount(columnCount_);
    }
    // The counts are passed into the cell size calculation, so it has to run again after they
    // change.
    UpdateCellSize();
    update();
}

CGridRow& CColorGrid::GetRow(int row) {
    Q_ASSERT(row >= 0 && row < static_cast<int>(rows_.size()));
    return rows_[static_cast<std::size_t>(row)];
}

const CGridRow& CColorGrid::GetRow(int row) const {
    Q_ASSERT(row >= 0 && row < static_cast<int>(rows_.size()));
    return rows_[static_cast<std::size_t>(row)];
}

QString CColorGrid::DescribeCell(int row, int column) const {
    // Positions outside the matrix give an empty string, so callers may pass unchecked indexes
    // here, unlike to GetRow().
    if (row < 0 || row >= rowCount_ || column < 0 || column >= columnCount_) {
        return QString();
    }
    const ColorRef color = GetRow(row).GetCell(column).GetColor();
    // A describer, when set, replaces the default text, which is the colour as "#RRGGBB" in
    // capitals.
    if (describe_) {
        return describe_(color);
    }
    return ToQColor(color).name(QColor::HexRgb).toUpper();
}

bool CColorGrid::IsCellSelected(int row, int column) const {
    // Right and bottom are exclusive: with selLeft_ 2 and selRight_ 5, columns 2, 3 and 4 are
    // selected.
    return HasSelection() && row >= selTop_ && row < selBottom_ && column >= selLeft_ &&
           column < selRight_;
}

bool CColorGrid::HasSelection() const {
    return selLeft_ != -1 && selTop_ != -1 && selRight_ != -1 && selBottom_ != -1;
}

// Writes the cell colours without calling update(); the repaint is left to the caller.
void CColorGrid::SetSelectedColor(ColorRef color) {
    if (!HasSelection()) {
        return;
    }
    // The selection is kept across SetGridSize; never write past the current matrix.
    const int bottom = std::min(selBottom_, rowCount_);
    const int right = std::min(selRight_, columnCount_);
    for (int r = selTop_; r < bottom; ++r) {
        for (int c = selLeft_; c < right; ++c) {
            GetRow(r).GetCell(c).SetColor(color);
        }
    }
}

void CColorGrid::SetAllColor(ColorRef color) {
    for (int r = 0; r < rowCount_; ++r) {
        for (int c = 0; c < columnCount_; ++c) {
            GetRow(r).GetCell(c).SetColor(color);
        }
    }
    update();
}

// Compares exact colour values over the whole matrix, whatever is selected. Equal colours return
// early without a repaint.
void CColorGrid::ReplaceColor(ColorRef oldColor, ColorRef newColor) {
    if (oldColor == newColor) {
        return;
    }
    for (int r = 0; r < rowCount_; ++r) {
        for (int c = 0; c < columnCount_; ++c) {
            CGridCell& cell = GetRow(r).GetCell(c);
            if (cell.GetColor() == oldColor) {
                cell.SetColor(newColor);
            }
        }
    }
    update();
}

void CColorGrid::ClearSelection() {
    // HasSelection() reads -1 as "none", so all four indexes are reset together. No signal is
    // emitted here.
    selLeft_ = selTop_ = selRight_ = selBottom_ = -1;
    bandVisible_ = false;
    update();
}

// Keeps the band inside the frame; the clamped values are kept for later paints.
void CColorGrid::ClampBand() {
    // An edge exactly on the frame is left alone, so a band snapped to cell boundaries does not
    // shift; an edge beyond it is put one pixel inside.
    const int right = CellAreaRight();
    const int bottom = CellAreaBottom();
    if (band_.top < GRID_MARGIN) {
        band_.top = GRID_MARGIN + 1;
    }
    if (band_.left < GRID_MARGIN) {
        band_.left = GRID_MARGIN + 1;
    }
    if (band_.right > right) {
        band_.right = right - 1;
    }
    if (band_.bottom > bottom) {
        band_.bottom = bottom - 1;
    }
}

// Paints in layers: background, cells, lines, underlay, marquee and last the band. The band
// inverts what lies below it, so a layer moved behind it in this order would cover it or miss the
// inversion.
void CColorGrid::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), ledLook_ ? QColor::fromRgb(kLedBoardColor) : ToQColor(backColor_));

    const int right = CellAreaRight();
    const int bottom = CellAreaBottom();
    const int rowCount = std::min(rowCount_, static_cast<int>(rows_.size()));
    for (int r = 0; r < rowCount; ++r) {
        CGridRow& row = rows_[static_cast<std::size_t>(r)];
        const int top = GRID_MARGIN + cellHeight_ * r;
        // The rectangles stored in rows and cells are those of the last paint; CellRect() computes
        // a cell's place without waiting for one.
        row.rect = QRect(GRID_MARGIN, top, right - GRID_MARGIN, cellHeight_);
        row.cellWidth = cellWidth_;
        const int cells = std::min(row.ColumnCount(), row.CellCount());
        for (int c = 0; c < cells; ++c) {
            CGridCell& cell = row.GetCell(c);
            cell.rect = QRect(GRID_MARGIN + cellWidth_ * c, top, cellWidth_, cellHeight_);
            if (ledLook_)
                PaintLed(painter, cell.rect, ColorToValue(cell.GetColor()), true);
            else
                painter.fillRect(cell.rect, ToQColor(cell.GetColor()));
        }
    }

    // Frame and lines are one logical pixel wide, filled as rectangles so that they cover whole
    // device pixels at any scale.
    const QColor line = ToQColor(lineColor_);
    const int width = right - GRID_MARGIN;
    const int height = bottom - GRID_MARGIN;
    // The LED look shows no frame or lines. Without columns or rows the width or height is 0, and
    // there is nothing to frame.
    if (width > 0 && height > 0 && !ledLook_) {
        painter.fillRect(QRect(GRID_MARGIN, GRID_MARGIN, width, 1), line);
        painter.fillRect(QRect(GRID_MARGIN, bottom - 1, width, 1), line);
        painter.fillRect(QRect(GRID_MARGIN, GRID_MARGIN, 1, height), line);
        painter.fillRect(QRect(right - 1, GRID_MARGIN, 1, height), line);
        // Starts at 1 because the frame already drew the line at 0. Each line takes the first
        // pixel row of the cells below it.
        for (int j = 1; j < rowCount_; ++j) {
            painter.fillRect(QRect(GRID_MARGIN, GRID_MARGIN + cellHeight_ * j, width, 1), line);
        }
        for (int k = 1; k < columnCount_; ++k) {
            painter.fillRect(QRect(GRID_MARGIN + cellWidth_ * k, GRID_MARGIN, 1, height), line);
        }
    }

    PaintUnderlay(painter);
    PaintMarquee(painter);

    if (bandVisible_) {
        ClampBand();
        // A band dragged leftwards or upwards is shown as the rectangle its two corners span,
        // kept inside the frame like a band dragged the other way.
        int left = std::min(band_.left, band_.right);
        int top = std::min(band_.top, band_.bottom);
        int bandRight = std::max(band_.left, band_.right);
        int bandBottom = std::max(band_.top, band_.bottom);
        // ClampBand() tests left and top against the low side and right and bottom against the
        // high side. In a band dragged backwards these are swapped, so the ordered edges are
        // clamped again here.
        if (top < GRID_MARGIN) {
            top = GRID_MARGIN + 1;
        }
        if (left < GRID_MARGIN) {
            left = GRID_MARGIN + 1;
        }
        if (bandRight > right) {
            bandRight = right - 1;
        }
        if (bandBottom > bottom) {
            bandBottom = bottom - 1;
        }
        if (bandRight > left && bandBottom > top) {
            // This raster operation inverts the pixels already there and ignores the black given
            // to fillRect, so the band stands out from the colours below it.
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.fillRect(QRect(left, top, bandRight - left, bandBottom - top), Qt::black);
        }
    }
}

namespace {

bool IsSelectButton(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton;
}

// Client pixel under the pointer; positions can be fractional at a scaled display.
QPoint PixelOf(const QMouseEvent* event) {
    // floor() sends -0.5 to -1, where a plain cast would give 0 and put the point inside the
    // widget.
    const QPointF pos = event->position();
    return QPoint(static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y())));
}

}  // namespace

void CColorGrid::mousePressEvent(QMouseEvent* event) {
    if (CellsPress(event))
        return;
    if (!IsSelectButton(event->button())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The widget keeps the mouse until the release, so moves and the release come here even
    // when the pointer leaves the grid.
    press_ = PixelOf(event);
    // Remembered so that SetMouseMode can tell whether a button is still held when the mode
    // changes.
    selectButton_ = event->button();
    event->accept();
}

void CColorGrid::mouseMoveEvent(QMouseEvent* event) {
    // Runs before the mode is tested, so the cursor follows a floating block in both modes.
    UpdateCursor(PixelOf(event));
    // While a release is waiting to be swallowed, the drag belongs to no mode and must not draw a
    // band.
    if (CellsMove(event) || swallowRelease_ != Qt::NoButton)
        return;
    const Qt::MouseButtons buttons = event->buttons();
    const bool oneButton = buttons == Qt::LeftButton || buttons == Qt::RightButton;
    const bool modified = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    if (!oneButton || modified) {
        return;
    }
    const QPoint pos = PixelOf(event);
    // The band holds the raw press and pointer pixels, so right may be less than left;
    // SelectFromPoints replaces it with whole cells on release.
    band_ = Band{press_.x(), press_.y(), pos.x(), pos.y()};
    bandVisible_ = true;
    update();
}

void CColorGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Swallows one release, that of the button held during a mode switch, and then lets events
    // through again.
    if (swallowRelease_ != Qt::NoButton && event->button() == swallowRelease_) {
        swallowRelease_ = Qt::NoButton;
        event->accept();
        return;
    }
    if (CellsRelease(event))
        return;
    if (!IsSelectButton(event->button())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    selectButton_ = Qt::NoButton;
    release_ = PixelOf(event);
    SelectFromPoints();
}

void CColorGrid::SelectFromPoints() {
    const int right = CellAreaRight();
    const int bottom = CellAreaBottom();
    // Points count as outside past the right or bottom edge alone; those in the left and top
    // margin belong to column or row 0. With both points outside, the selection is cleared and no
    // signal is sent, while one outside point is cut to the matrix further down.
    const bool releaseOutside = release_.x() > right || release_.y() > bottom;
    const bool pressOutside = press_.x() > right || press_.y() > bottom;
    if (releaseOutside && pressOutside) {
        bandVisible_ = false;
        update();
        selLeft_ = selTop_ = selRight_ = selBottom_ = -1;
        return;
    }
    if (columnCount_ == 0 || rowCount_ == 0) {
        return;
    }
    bandVisible_ = true;

    // Orders the corners axis by axis: a press at (50, 10) and a release at (20, 40) become (20,
    // 10) and (50, 40). The steps below rely on press_ being the upper left corner.
    if (press_.x() > release_.x() || press_.y() > release_.y()) {
        const QPoint low(std::min(press_.x(), release_.x()), std::min(press_.y(), release_.y()));
        const QPoint high(std::max(press_.x(), release_.x()), std::max(press_.y(), release_.y()));
        press_ = low;
        release_ = high;
    }
    // A drag that leaves the widget at the left or top gives negative coordinates; starting from
    // the margin makes it begin at column or row 0.
    if (press_.x() < 0) {
        press_.setX(GRID_MARGIN);
    }
    if (press_.y() < 0) {
        press_.setY(GRID_MARGIN);
    }

    // Left and top round down to a cell boundary, right and bottom round up; division truncates
    // towards zero, so points in the margin strip fall into column or row 0.
    const int dxLow = press_.x() - GRID_MARGIN;
    const int dyLow = press_.y() - GRID_MARGIN;
    const int dxHigh = release_.x() - GRID_MARGIN;
    const int dyHigh = release_.y() - GRID_MARGIN;
    // With a margin of 5 and cells 20 wide, a drag from x 30 to x 70 gives 25 / 20 = 1 for left,
    // and 65 / 20 = 3 with a remainder, so selRight is 4: columns 1, 2 and 3.
    int left = dxLow / cellWidth_;
    int top = dyLow / cellHeight_;
    int selRight = dxHigh / cellWidth_ + (dxHigh % cellWidth_ > 0 ? 1 : 0);
    int selBottom = dyHigh / cellHeight_ + (dyHigh % cellHeight_ > 0 ? 1 : 0);
    selRight = std::min(selRight, columnCount_);
    selBottom = std::min(selBottom, rowCount_);
    // After the cut to the matrix, right and bottom must not fall below left and top; equal values
    // mean an empty range.
    selRight = std::max(selRight, left);
    selBottom = std::max(selBottom, top);

    selLeft_ = left;
    selTop_ = top;
    selRight_ = selRight;
    selBottom_ = selBottom;
    // The band jumps from the dragged pixels to the boundaries of the selected cells.
    band_ = Band{GRID_MARGIN + cellWidth_ * left, GRID_MARGIN + cellHeight_ * top,
                 GRID_MARGIN + cellWidth_ * selRight, GRID_MARGIN + cellHeight_ * selBottom};
    update();
    // Emitted last, so that a slot reads the new selection and band.
    emit WM_COLORGRID_ONSELECTED();
}

void CColorGrid::SetMouseMode(GridMouseMode mode) {
    if (mode == mouseMode_)
        return;
    // The release of a button held across the switch belongs to neither mode.
    if (strokeButton_ != Qt::NoButton)
        swallowRelease_ = strokeButton_;
    else
        swallowRelease_ = selectButton_;
    // Cleared after its value went into swallowRelease_, so the new mode starts with no button
    // held.
    selectButton_ = Qt::NoButton;
    mouseMode_ = mode;
    strokeButton_ = Qt::NoButton;
    // Hides the band but keeps the selection indexes, so IsCellSelected() and SetSelectedColor()
    // still work on them in Cells mode.
    if (bandVisible_ && mode == GridMouseMode::Cells) {
        bandVisible_ = false;
        update();
    }
}

QPoint CColorGrid::CellAt(QPoint pixel) const {
    // Rounds towards minus infinity: for cells of 20, -1 gives -((1 + 19) / 20) = -1, where plain
    // division would give 0. A pixel left of or above the cells thus gets a negative index instead
    // of the first cell's.
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return QPoint(floorDiv(pixel.x() - GRID_MARGIN, cellWidth_),
                  floorDiv(pixel.y() - GRID_MARGIN, cellHeight_));
}

// The colours run row by row, at index row * columnCount_ + column. A list shorter than the matrix
// leaves the remaining cells without underlay, and an empty one turns it off.
void CColorGrid::SetUnderlay(std::vector<ColorRef> colors, double strength) {
    underlay_ = std::move(colors);
    underlayStrength_ = std::clamp(strength, 0.0, 1.0);
    update();
}

void CColorGrid::SetLedLook(bool on) {
    if (on == ledLook_)
        return;
    ledLook_ = on;
    update();
}

// Inside each dark cell, a smaller square of the underlay's colour at part strength.
void CColorGrid::PaintUnderlay(QPainter& painter) {
    if (underlay_.empty())
        return;
    // A cell of 20 pixels leaves a square of 20 - 2 * 6 = 8 in its middle.
    constexpr int kInset = 6;
    painter.save();
    painter.setOpacity(underlayStrength_);
    for (int r = 0; r < std::min(rowCount_, static_cast<int>(rows_.size())); ++r) {
        const CGridRow& row = rows_[static_cast<std::size_t>(r)];
        for (int c = 0; c < std::min(row.ColumnCount(), row.CellCount()); ++c) {
            const auto index = static_cast<std::size_t>(r * columnCount_ + c);
            // Colour 0 counts as dark: a dark underlay entry has nothing to show, and a cell with
            // a colour of its own hides the underlay.
            if (index >= underlay_.size() || underlay_[index] == 0 ||
                row.GetCell(c).GetColor() != 0)
                continue;
            const QRect cell(GRID_MARGIN + cellWidth_ * c, GRID_MARGIN + cellHeight_ * r,
                             cellWidth_, cellHeight_);
            painter.fillRect(cell.adjusted(kInset, kInset, -kInset, -kInset),
                             ToQColor(underlay_[index]));
        }
    }
    painter.restore();
}

// Returns true whenever Cells mode is on, even for a press it ignores, so that mousePressEvent
// does not start a selection as well.
bool CColorGrid::CellsPress(QMouseEvent* event) {
    if (mouseMode_ != GridMouseMode::Cells)
        return false;
    event->accept();
    // One stroke at a time: the other button pressed during it is ignored.
    if (strokeButton_ != Qt::NoButton || !IsSelectButton(event->button()))
        return true;
    strokeButton_ = event->button();
    // The cell may lie outside the matrix, with negative or too large indexes, so receivers must
    // check it. The signals pass the column first, then the row.
    strokeCell_ = CellAt(PixelOf(event));
    emit CellPressed(strokeCell_.x(), strokeCell_.y(), strokeButton_);
    return true;
}

bool CColorGrid::CellsMove(QMouseEvent* event) {
    if (mouseMode_ != GridMouseMode::Cells)
        return false;
    if (strokeButton_ == Qt::NoButton)
        return true;
    const QPoint cell = CellAt(PixelOf(event));
    // Moves within one cell send nothing. A fast pointer can jump over cells, so successive
    // signals need not name neighbours.
    if (cell != strokeCell_) {
        strokeCell_ = cell;
        emit CellMoved(cell.x(), cell.y());
    }
    return true;
}

bool CColorGrid::CellsRelease(QMouseEvent* event) {
    if (mouseMode_ != GridMouseMode::Cells)
        return false;
    event->accept();
    if (event->button() != strokeButton_ || strokeButton_ == Qt::NoButton)
        return true;
    // Cleared before the signal, so that a slot which switches the mode finds no stroke in
    // progress and leaves no release to be swallowed.
    strokeButton_ = Qt::NoButton;
    const QPoint cell = CellAt(PixelOf(event));
    emit CellReleased(cell.x(), cell.y());
    return true;
}

// Pure arithmetic from the current cell size; row and column are not checked against the matrix.
QRect CColorGrid::CellRect(int row, int column) const {
    return QRect(GRID_MARGIN + cellWidth_ * column, GRID_MARGIN + cellHeight_ * row, cellWidth_,
                 cellHeight_);
}

void CColorGrid::SetZoom(GridZoom zoom) {
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    // At Fit the widget asks its layout for all the room it can get, since the cell size is then
    // worked out from that room.
    setSizePolicy(zoom == GridZoom::Fit ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  zoom == GridZoom::Fit ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    UpdateCellSize();
    updateGeometry();
    update();
}

void CColorGrid::UpdateCellSize() {
    // One number serves for width and height, so cells stay square. When it has not changed, the
    // band and layout are left alone.
    const int cell = ZoomedCellSize(zoom_, size(), rowCount_, columnCount_, GRID_MARGIN);
    if (cell == cellWidth_ && cell == cellHeight_)
        return;
    // A selection is kept in cells; its band follows the new cell size.
    cellWidth_ = cellHeight_ = cell;
    if (HasSelection()) {
        band_ = Band{GRID_MARGIN + cellWidth_ * selLeft_, GRID_MARGIN + cellHeight_ * selTop_,
                     GRID_MARGIN + cellWidth_ * selRight_, GRID_MARGIN + cellHeight_ * selBottom_};
    }
    // At the fixed steps the least size follows the cell size, so the layout has to ask for it
    // again. At Fit that size is constant, which keeps a resize from changing its own limits.
    updateGeometry();
    update();
}

void CColorGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (zoom_ == GridZoom::Fit)
        UpdateCellSize();
}

void CColorGrid::SetMarquee(QRect cells, MarqueeStyle style) {
    if (cells == marquee_ && style == marqueeStyle_)
        return;
    marquee_ = cells;
    marqueeStyle_ = style;
    // The cursor follows the pointer over a floating block even with no button held.
    setMouseTracking(style == MarqueeStyle::Floating && !cells.isEmpty());
    // The block can appear under or leave a pointer that stands still, and no mouse event would
    // then correct the cursor.
    UpdateCursor(mapFromGlobal(QCursor::pos()));
    update();
}

void CColorGrid::UpdateCursor(QPoint pixel) {
    const QPoint cell = CellAt(pixel);
    // The marquee is measured in cells, with x as column and y as row, the same form that CellAt()
    // returns.
    const bool overBlock =
        marqueeStyle_ == MarqueeStyle::Floating && !marquee_.isEmpty() && marquee_.contains(cell);
    const Qt::CursorShape shape = overBlock ? Qt::SizeAllCursor : Qt::CrossCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

// A selection: a dashed outline, black on white, just inside the marquee's cells so that it shows
// on any colour. A floating block: a solid outline in the highlight colour on white, a little
// wider, so that a paste not yet placed never looks like a selection.
void CColorGrid::PaintMarquee(QPainter& painter) {
    if (marquee_.isNull() || marquee_.isEmpty())
        return;
    // Scales the marquee from cells to pixels: left 2 and width 3 cover columns 2, 3 and 4.
    const QRect area(GRID_MARGIN + cellWidth_ * marquee_.left(),
                     GRID_MARGIN + cellHeight_ * marquee_.top(), cellWidth_ * marquee_.width(),
                     cellHeight_ * marquee_.height());
    // The pen is centred on the outline. For an area 60 wide starting at 0, the outline runs from
    // 1 to 58, and a pen of 2 covers about 0 to 59, which stays within the cells.
    const QRect outline = area.adjusted(1, 1, -2, -2);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (marqueeStyle_ == MarqueeStyle::Floating) {
        // The white pen of 4 under the highlight pen of 2 leaves a white rim of one pixel on
        // either side.
        painter.setPen(QPen(Qt::white, 4));
        painter.drawRect(outline);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(outline);
    } else {
        // The solid white line goes first and shows through the gaps between the black dashes.
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRect(outline);
        painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
        painter.drawRect(outline);
    }
    painter.restore();
}

}  // namespace qmx
