// Help > Help and F1: the user's guide in a window of its own. Its text is the README's tour and
// the sections after it, built into the program as a resource, so the help and the README are one
// source. One window per main window; asking again brings it to the front.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace qmx {

inline constexpr const char* kHelpWindowName = "helpWindow";

// The Markdown the help window shows: the README's part between its "help begins" and "help
// ends" marks.
QString HelpMarkdown();

// Shows the help window of `owner` (created on first use) and returns it.
QDialog* ShowHelpWindow(QWidget* owner);

}  // namespace qmx
