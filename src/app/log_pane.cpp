/*
 * Carries log output into a text pane and turns into no-ops once the pane has been destroyed.
 */
#include "log_pane.h"

#include <QScrollBar>
#include <QTextCursor>

namespace qmx {

int LogPaneTarget::LineCount() const {
    return pane_ ? pane_->document()->blockCount() : 0;
}

void LogPaneTarget::Clear() {
    if (pane_)
        pane_->clear();
}

void LogPaneTarget::Append(const QString& text) {
    if (!pane_)
        return;
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    // A cursor of its own leaves the user's cursor and selection alone. The line feeds left in the
    // text start new blocks.
    QTextCursor cursor(pane_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(plain);
}

void LogPaneTarget::ScrollToEnd() {
    if (!pane_)
        return;
    pane_->verticalScrollBar()->setValue(pane_->verticalScrollBar()->maximum());
}

}  // namespace qmx
