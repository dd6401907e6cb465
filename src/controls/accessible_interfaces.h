// Accessibility interfaces for the tool's own controls: screen readers and test tools see the LED
// grids as tables of cells, and the navigation bar's items and the colour swatches as buttons.
// Drop-down lists keep Qt's own interface, which names a list by its current item; what a list
// sets comes from its label, through the label's buddy (a labelled-by relation).
#pragma once

namespace qmx {

// Installs the interfaces for the whole application; later calls do nothing. Call it before any
// window is shown, so that no interface of these controls has been made by Qt's own rules.
void InstallAccessibleInterfaces();

}  // namespace qmx
