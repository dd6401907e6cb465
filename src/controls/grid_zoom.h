// The zoom of the LED grids: the cell size at each step. 100% is the grid's own 25-pixel cells,
// 800% gives cells of 200 pixels; Fit gives the cells as much of the grid's room as the matrix can
// use, and never less than 100%.
#pragma once

#include <QSize>

namespace qmx {

enum class GridZoom {
    Percent100,
    Percent150,
    Percent200,
    Percent300,
    Percent400,
    Percent600,
    Percent800,
    Fit,
};

// The side of one square cell, in pixels, for a matrix of rows x columns cells drawn with a
// margin of `margin` pixels around it in a widget of `room` (room only matters for Fit).
int ZoomedCellSize(GridZoom zoom, QSize room, int rows, int columns, int margin);

// The next step up and down; from Fit, the first step with larger or smaller cells than Fit's
// (`fitCell`, the cell size Fit gives now). The ends stay where they are.
GridZoom ZoomIn(GridZoom zoom, int fitCell = 0);
GridZoom ZoomOut(GridZoom zoom, int fitCell = 0);

}  // namespace qmx
