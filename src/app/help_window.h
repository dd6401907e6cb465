// Help > Help and F1: a window with a short guide to the tool. One window per main window; asking
// again brings it to the front.
#pragma once

class QDialog;
class QWidget;

namespace qmx {

inline constexpr const char* kHelpWindowName = "helpWindow";

// Shows the help window of `owner` (created on first use) and returns it.
QDialog* ShowHelpWindow(QWidget* owner);

}  // namespace qmx
