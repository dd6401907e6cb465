// The log pane of the main window as the board link's log target.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "log_target.h"

namespace qmx {

class LogPaneTarget : public ILogTarget {
public:
    explicit LogPaneTarget(QPlainTextEdit* pane) : pane_(pane) {}

    bool Exists() const override { return !pane_.isNull(); }
    // Lines as separated by line feeds: the pane's text blocks.
    int LineCount() const override;
    void Clear() override;
    // CR LF pairs of the link's entries become the pane's own line breaks.
    void Append(const QString& text) override;
    void ScrollToEnd() override;

private:
    QPointer<QPlainTextEdit> pane_;
};

}  // namespace qmx
