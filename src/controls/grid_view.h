// The LED grid on a canvas: a scroll area that holds the grid (inside its sunken edge), so that a
// zoom changes the cells and never the size of the window. The view asks for the room of the grid
// at 100% whatever the zoom; larger cells scroll. Ctrl+wheel asks for a zoom step about the
// pointer, the middle button drags the view, and at Fit the grid fills the view.
#pragma once

#include <QPoint>
#include <QScrollArea>

#include "grid_zoom.h"

namespace qmx {

class CColorGrid;

class CGridView : public QScrollArea {
    Q_OBJECT

public:
    // Takes the grid in, inside a StaticEdge.
    explicit CGridView(CColorGrid* grid, QWidget* parent = nullptr);

    CColorGrid* Grid() const { return grid_; }

    // Sets the grid's zoom; the grid point at `anchor` (viewport pixels) stays under it. Without
    // an anchor the middle of the view stays where it is.
    void SetZoom(GridZoom zoom);
    void SetZoom(GridZoom zoom, QPoint anchor);

    ~CGridView() override;

    bool Panning() const { return panning_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Ctrl+wheel over the view: +1 for a step in, -1 for a step out, at `anchor` in viewport
    // pixels.
    void ZoomStepRequested(int direction, QPoint anchor);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Middle-button drag: the view follows the pointer.
    bool PanEvent(QEvent* event);
    // Ctrl+wheel: whole notches become zoom steps about the pointer.
    void WheelZoom(QWheelEvent* event);
    // The grid and its edge at the size the zoom asks for.
    void SizeContent();

    CColorGrid* grid_;
    bool panning_ = false;
    QPoint panFrom_;     // global pointer position at the last pan step
    int wheelRest_ = 0;  // wheel turn not yet a whole step (touchpads send small deltas)
};

}  // namespace qmx
