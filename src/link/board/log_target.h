// Where the board link writes its log: the log pane of the main window, or a console.
#pragma once

#include <QString>

namespace qmx {

// A multi-line text pane. CHUSBUtils::Log keeps the pane rules (entries begin with CR LF, the pane
// is emptied once it holds 256 lines, the end is scrolled into view) and calls these on the thread
// that owns the link (the UI thread). Texts use CR LF line breaks; a widget adapter may turn them
// into its own line breaks but must count lines as separated by LF.
class ILogTarget {
public:
    virtual ~ILogTarget() = default;

    // False when the pane is gone (its window was destroyed); Log then does nothing.
    virtual bool Exists() const { return true; }
    // Number of lines in the pane: the count of line breaks plus one (an empty pane has one).
    virtual int LineCount() const = 0;
    // Empties the pane.
    virtual void Clear() = 0;
    // Appends text at the end of the pane exactly as given.
    virtual void Append(const QString& text) = 0;
    // Scrolls so that the last line is visible.
    virtual void ScrollToEnd() = 0;
};

}  // namespace qmx
