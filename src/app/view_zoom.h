// The "&View" menu's zoom of the LED grids: 100% (the grids' own geometry) up to 800%, and Fit to
// window, for the PWM grid and the ABM grid alike, with Ctrl+plus, Ctrl+minus, Ctrl+0 and
// Ctrl+wheel over a grid (about the pointer). The grids scroll inside their views, so the window
// keeps its size; above 100% a view takes its page's spare room, and at Fit the grid fills it.
#pragma once

#include <QObject>
#include <QWidget>
#include <map>

#include "grid_zoom.h"

class QAction;
class QMenu;

namespace qmx {

class CColorGrid;
class CGridView;
class CMainForm;

class CViewZoom : public QObject {
    Q_OBJECT

public:
    // Builds the menu and puts it in front of "&Help" on the window's menu bar.
    explicit CViewZoom(CMainForm* window);

    QMenu* Menu() const { return menu_; }
    QAction* ZoomAction(GridZoom zoom) const { return zoomActions_.at(zoom); }
    QAction* ZoomInAction() const { return zoomIn_; }
    QAction* ZoomOutAction() const { return zoomOut_; }

    void SetZoom(GridZoom zoom);
    GridZoom Zoom() const { return zoom_; }
    // A step in (+1) or out (-1) about `anchor`, a point in the viewport of `view`; the other
    // view keeps its middle.
    void StepZoom(int direction, CGridView* view, QPoint anchor);

private:
    void SetZoom(GridZoom zoom, CGridView* anchored, QPoint anchor);
    void ApplyTo(CGridView* view, CGridView* anchored, QPoint anchor);
    // The "&LED look" item below the zoom steps.
    void AddLedLook();

    CMainForm* window_;
    QMenu* menu_ = nullptr;
    std::map<GridZoom, QAction*> zoomActions_;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    GridZoom zoom_ = GridZoom::Percent100;
    // How each view was aligned in its page before a zoom first stretched it.
    std::map<QWidget*, Qt::Alignment> alignments_;
};

}  // namespace qmx
