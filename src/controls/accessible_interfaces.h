// Accessibility interfaces for the tool's own controls, and for drop-down lists so that they are
// named by their labels: screen readers and test tools see the LED grids as tables of cells, the
// navigation bar's items and the colour swatches as buttons, and every list by what it sets
// rather than by its current value.
#pragma once

namespace qmx {

// Installs the interfaces for the whole application; later calls do nothing. Call it before any
// window is shown, so that no interface of these controls has been made by Qt's own rules.
void InstallAccessibleInterfaces();

}  // namespace qmx
