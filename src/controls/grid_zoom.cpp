#include "grid_zoom.h"

#include <algorithm>
#include <array>

#include "color_grid.h"

namespace qmx {

namespace {

// The fixed steps, smallest first, with their zoom in percent.
constexpr std::array<std::pair<GridZoom, int>, 7> kSteps{{
    {GridZoom::Percent100, 100},
    {GridZoom::Percent150, 150},
    {GridZoom::Percent200, 200},
    {GridZoom::Percent300, 300},
    {GridZoom::Percent400, 400},
    {GridZoom::Percent600, 600},
    {GridZoom::Percent800, 800},
}};

int StepCell(int percent) {
    return GRID_CELL_WIDTH * percent / 100;
}

// The index of the step; for Fit, of the largest step whose cells are not larger than Fit's.
std::size_t StepIndex(GridZoom zoom, int fitCell) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        if (kSteps[i].first == zoom)
            return i;
        if (zoom == GridZoom::Fit && StepCell(kSteps[i].second) <= fitCell)
            found = i;
    }
    return found;
}

}  // namespace

int ZoomedCellSize(GridZoom zoom, QSize room, int rows, int columns, int margin) {
    for (const auto& [step, percent] : kSteps) {
        if (step == zoom)
            return StepCell(percent);
    }
    if (rows < 1 || columns < 1)
        return GRID_CELL_WIDTH;
    const int across = (room.width() - 2 * margin) / columns;
    const int down = (room.height() - 2 * margin) / rows;
    return std::max(GRID_CELL_WIDTH, std::min(across, down));
}

GridZoom ZoomIn(GridZoom zoom, int fitCell) {
    std::size_t i = StepIndex(zoom, fitCell);
    // From Fit, the first step with cells larger than Fit's.
    while (i + 1 < kSteps.size() &&
           (zoom != GridZoom::Fit || StepCell(kSteps[i].second) <= fitCell)) {
        ++i;
        if (zoom != GridZoom::Fit)
            break;
    }
    return kSteps[i].first;
}

GridZoom ZoomOut(GridZoom zoom, int fitCell) {
    std::size_t i = StepIndex(zoom, fitCell);
    if (zoom == GridZoom::Fit) {
        // The step just below Fit's cells, unless Fit's cells are a step's size already.
        if (StepCell(kSteps[i].second) < fitCell)
            return kSteps[i].first;
    }
    return kSteps[i > 0 ? i - 1 : 0].first;
}

}  // namespace qmx
