/*
 * Turns a zoom step into a cell size in pixels and finds the step next to it. All lookups share
 * one table in rising order, which the searches for a larger or smaller step rely on. Fit has no
 * entry there, so it is worked out from the room or the current Fit cell size.
 */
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

// Multiplies before dividing and drops the fraction: 150% of a 25-pixel cell gives 37.
int StepCell(int percent) {
    return GRID_CELL_WIDTH * percent / 100;
}

// The index of a fixed step.
std::size_t StepIndex(GridZoom zoom) {
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        if (kSteps[i].first == zoom)
            return i;
    }
    return 0;
}

}  // namespace

int ZoomedCellSize(GridZoom zoom, QSize room, int rows, int columns, int margin) {
    for (const auto& [step, percent] : kSteps) {
        if (step == zoom)
            return StepCell(percent);
    }
    // Only Fit gets past the table; an empty matrix would divide by zero below.
    if (rows < 1 || columns < 1)
        return GRID_CELL_WIDTH;
    const int across = (room.width() - 2 * margin) / columns;
    const int down = (room.height() - 2 * margin) / rows;
    return std::max(GRID_CELL_WIDTH, std::min(across, down));
}

GridZoom ZoomIn(GridZoom zoom, int fitCell) {
    if (zoom == GridZoom::Fit) {
        // The first step with cells larger than Fit's.
        for (const auto& [step, percent] : kSteps) {
            // With a Fit cell of 60, the 50-pixel step is passed over and 75 (300%) is taken.
            if (StepCell(percent) > fitCell)
                return step;
        }
        return kSteps.back().first;
    }
    return kSteps[std::min(StepIndex(zoom) + 1, kSteps.size() - 1)].first;
}

GridZoom ZoomOut(GridZoom zoom, int fitCell) {
    if (zoom == GridZoom::Fit) {
        // The last step with cells smaller than Fit's.
        for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
            // Walking down from 800%, a Fit cell of 60 stops at 50 (200%).
            if (StepCell(it->second) < fitCell)
                return it->first;
        }
        return kSteps.front().first;
    }
    const std::size_t i = StepIndex(zoom);
    return kSteps[i > 0 ? i - 1 : 0].first;
}

}  // namespace qmx
