#include "grid_zoom.h"

#include <algorithm>

#include "color_grid.h"

namespace qmx {

int ZoomedCellSize(GridZoom zoom, QSize room, int rows, int columns, int margin) {
    switch (zoom) {
        case GridZoom::Percent100:
            return GRID_CELL_WIDTH;
        case GridZoom::Percent150:
            return GRID_CELL_WIDTH * 3 / 2;
        case GridZoom::Percent200:
            return GRID_CELL_WIDTH * 2;
        case GridZoom::Fit:
            break;
    }
    if (rows < 1 || columns < 1)
        return GRID_CELL_WIDTH;
    const int across = (room.width() - 2 * margin) / columns;
    const int down = (room.height() - 2 * margin) / rows;
    return std::max(GRID_CELL_WIDTH, std::min(across, down));
}

GridZoom ZoomIn(GridZoom zoom) {
    switch (zoom) {
        case GridZoom::Percent100:
        case GridZoom::Fit:
            return GridZoom::Percent150;
        case GridZoom::Percent150:
        case GridZoom::Percent200:
            return GridZoom::Percent200;
    }
    return zoom;
}

GridZoom ZoomOut(GridZoom zoom) {
    switch (zoom) {
        case GridZoom::Percent200:
            return GridZoom::Percent150;
        case GridZoom::Percent150:
        case GridZoom::Percent100:
        case GridZoom::Fit:
            return GridZoom::Percent100;
    }
    return zoom;
}

}  // namespace qmx
