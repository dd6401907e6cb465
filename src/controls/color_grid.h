// The LED grid: a rectangle of square cells (25 pixels at 100% zoom), one per LED, each holding one
// colour, and a rectangular cell selection made with the mouse. The owning page learns of a
// finished selection through WM_COLORGRID_ONSELECTED, recolours it with SetSelectedColor and ends
// with ClearSelection.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;
#include <functional>
#include <vector>

#include "color_ref.h"
#include "grid_zoom.h"

namespace qmx {

// Offset of the cell area from the control's top-left corner, in pixels.
inline constexpr int GRID_MARGIN = 5;
inline constexpr int GRID_CELL_WIDTH = 25;
inline constexpr int GRID_CELL_HEIGHT = 25;
// The largest matrix any chip has.
inline constexpr int GRID_MAX_ROWS = 12;
inline constexpr int GRID_MAX_COLUMNS = 16;

// One LED: its colour and the square it was last painted in.
class CGridCell {
public:
    ColorRef GetColor() const { return color_; }
    void SetColor(ColorRef color) { color_ = color; }

    QRect rect;  // recomputed at every paint

private:
    ColorRef color_ = 0;
};

// One row of cells, a plain record held by value in the grid.
class CGridRow {
public:
    // Column index 0 is the leftmost cell; callers keep to 0 .. cell count - 1.
    CGridCell& GetCell(int column);
    const CGridCell& GetCell(int column) const;
    // Stores n; grows the row to n cells (new cells black) when it has fewer.
    void SetColumnCount(int count);
    int ColumnCount() const { return columnCount_; }
    int CellCount() const { return static_cast<int>(cells_.size()); }

    QRect rect;  // recomputed at every paint
    int cellWidth = GRID_CELL_WIDTH;

private:
    int columnCount_ = 0;
    std::vector<CGridCell> cells_;
};

// What the mouse does on the grid: select a rectangle of cells for the page (the default), or
// report the cells under the pointer while a button is held, for drawing tools.
enum class GridMouseMode { Select, Cells };

// How the outline of SetMarquee is drawn: a selection (dashed), or a block floating over the
// frame (solid, in the highlight colour, with the moving cursor over it).
enum class MarqueeStyle { Selection, Floating };

class CColorGrid : public QWidget {
    Q_OBJECT

public:
    explicit CColorGrid(QWidget* parent = nullptr);

    // Kept for the page that owns the grid; the notification itself is the signal below.
    void SetNotifyWindow(QObject* window) { notifyWindow_ = window; }
    QObject* NotifyWindow() const { return notifyWindow_; }

    // Rebuilds the matrix with rows x columns black cells; the selection is left as it is.
    void SetGridSize(int rows, int columns);
    // Gives every selected cell the colour, without repainting; no-op without a selection.
    void SetSelectedColor(ColorRef color);
    void SetAllColor(ColorRef color);
    // Every cell of colour oldColor gets newColor; nothing at all happens when they are equal.
    void ReplaceColor(ColorRef oldColor, ColorRef newColor);
    // No selection, band hidden.
    void ClearSelection();

    // How a cell's colour reads as text for screen readers and test tools ("#RRGGBB" unless the
    // page says what its colours stand for).
    void SetCellDescriber(std::function<QString(ColorRef)> describe) {
        describe_ = std::move(describe);
    }
    QString DescribeCell(int row, int column) const;
    bool IsCellSelected(int row, int column) const;

    // Row index 0 is the top row; callers keep to 0 .. RowCount() - 1.
    CGridRow& GetRow(int row);
    const CGridRow& GetRow(int row) const;
    int RowCount() const { return rowCount_; }
    int ColumnCount() const { return columnCount_; }

    // Selected cells as a half-open range; all four are -1 when nothing is selected.
    int SelectionLeft() const { return selLeft_; }
    int SelectionTop() const { return selTop_; }
    int SelectionRight() const { return selRight_; }
    int SelectionBottom() const { return selBottom_; }

    // The inverted rectangle as stored (left, top, right, bottom; right and bottom excluded).
    bool BandVisible() const { return bandVisible_; }
    int BandLeft() const { return band_.left; }
    int BandTop() const { return band_.top; }
    int BandRight() const { return band_.right; }
    int BandBottom() const { return band_.bottom; }

    // In Cells mode a press of the left or right button, the moves while it is held and its
    // release are reported as cells (CellPressed, CellMoved, CellReleased) and nothing is
    // selected. Switching mode ends a stroke without a release.
    void SetMouseMode(GridMouseMode mode);
    GridMouseMode MouseMode() const { return mouseMode_; }
    // The cell under a client pixel: column, row; outside the matrix for pixels beside it.
    QPoint CellAt(QPoint pixel) const;
    // The square a cell is painted in, in client pixels, at the zoom in use.
    QRect CellRect(int row, int column) const;

    // The zoom: cells of 25 pixels at 100% (the default), up to 200 pixels at 800%; Fit sizes
    // them to the widget (which its view then sizes to the room it has). Every mouse action, the
    // selection and the outline below follow the zoom.
    void SetZoom(GridZoom zoom);
    GridZoom Zoom() const { return zoom_; }
    int CellSize() const { return cellWidth_; }

    // An outline drawn around the cells of `cells` (column, row, width, height in cells), for a
    // marquee or a block being moved; a null rectangle for none.
    void SetMarquee(QRect cells, MarqueeStyle style = MarqueeStyle::Selection);
    QRect Marquee() const { return marquee_; }
    MarqueeStyle MarqueeStyleShown() const { return marqueeStyle_; }

    // Colours painted faintly (at `strength`, 0..1) inside the dark cells, row-major rows x
    // columns; empty for none. Only painted, never part of a cell's colour.
    void SetUnderlay(std::vector<ColorRef> colors, double strength = 0.45);
    double UnderlayStrength() const { return underlayStrength_; }
    bool HasUnderlay() const { return !underlay_.empty(); }

    // The LED look: each cell painted as a lit LED on a dark board, without grid lines; its level
    // is the cell colour's PWM value (ColorToValue). Off by default: the flat squares.
    void SetLedLook(bool on);
    bool LedLook() const { return ledLook_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A mouse selection has been made; emitted after the repaint that shows it snapped.
    void WM_COLORGRID_ONSELECTED();
    // Cells mode: the button went down over (column, row), the pointer moved to another cell
    // while it is held, the button came up.
    void CellPressed(int column, int row, Qt::MouseButton button);
    void CellMoved(int column, int row);
    void CellReleased(int column, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Band {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    int CellAreaRight() const { return GRID_MARGIN + cellWidth_ * columnCount_; }
    int CellAreaBottom() const { return GRID_MARGIN + cellHeight_ * rowCount_; }
    // The cell size for the zoom and the widget's size; repaints when it changes.
    void UpdateCellSize();
    void PaintMarquee(QPainter& painter);
    // The moving cursor over a floating block, the cross elsewhere.
    void UpdateCursor(QPoint pixel);
    bool HasSelection() const;
    void ClampBand();
    void SelectFromPoints();
    void PaintUnderlay(QPainter& painter);
    bool CellsPress(QMouseEvent* event);
    bool CellsMove(QMouseEvent* event);
    bool CellsRelease(QMouseEvent* event);

    std::vector<CGridRow> rows_;
    QPointer<QObject> notifyWindow_;
    std::function<QString(ColorRef)> describe_;
    ColorRef backColor_ = MakeColorRef(168, 168, 168);
    ColorRef lineColor_ = MakeColorRef(230, 230, 230);
    int columnCount_ = 20;
    int rowCount_ = 10;
    int selLeft_ = -1;
    int selTop_ = -1;
    int selRight_ = -1;
    int selBottom_ = -1;

    // Drag state: press and release points in client pixels, the band the paint inverts.
    QPoint press_;
    QPoint release_;
    Band band_;
    bool bandVisible_ = false;

    GridMouseMode mouseMode_ = GridMouseMode::Select;
    Qt::MouseButton strokeButton_ = Qt::NoButton;    // Cells mode: the button held, if any
    QPoint strokeCell_;                              // the cell last reported
    Qt::MouseButton selectButton_ = Qt::NoButton;    // Select mode: a button pressed, not released
    Qt::MouseButton swallowRelease_ = Qt::NoButton;  // held across a mode switch
    std::vector<ColorRef> underlay_;
    bool ledLook_ = false;
    double underlayStrength_ = 0.45;

    GridZoom zoom_ = GridZoom::Percent100;
    int cellWidth_ = GRID_CELL_WIDTH;
    int cellHeight_ = GRID_CELL_HEIGHT;
    QRect marquee_;
    MarqueeStyle marqueeStyle_ = MarqueeStyle::Selection;
};

}  // namespace qmx
