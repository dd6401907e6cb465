// The "&View" menu's zoom of the LED grids: 100% (the grids' own geometry), 150%, 200% and Fit to
// window, for the PWM grid and the ABM grid alike, with Ctrl+plus, Ctrl+minus and Ctrl+0. At Fit
// a grid's place in its page stretches, so the room of a large window goes to the grid.
#pragma once

#include <QObject>
#include <QWidget>
#include <map>

#include "grid_zoom.h"

class QAction;
class QMenu;

namespace qmx {

class CColorGrid;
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

private:
    void ApplyTo(CColorGrid* grid);
    // The "&LED look" item below the zoom steps.
    void AddLedLook();

    CMainForm* window_;
    QMenu* menu_ = nullptr;
    std::map<GridZoom, QAction*> zoomActions_;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    GridZoom zoom_ = GridZoom::Percent100;
    // How each grid's edge was aligned in its page before Fit first stretched it.
    std::map<QWidget*, Qt::Alignment> alignments_;
};

}  // namespace qmx
