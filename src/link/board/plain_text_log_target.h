// Log targets without widgets: a text buffer (tests) and a console printer (qmxctl).
#pragma once

#include <QString>
#include <cstdio>
#include <functional>

#include "log_target.h"

namespace qmx {

// Keeps the pane's text in memory, exactly as a log edit control would hold it.
class PlainTextLogTarget : public ILogTarget {
public:
    int LineCount() const override;
    void Clear() override;
    void Append(const QString& text) override;
    void ScrollToEnd() override {}

    const QString& Text() const { return text_; }

private:
    QString text_;
    int lineBreaks_ = 0;
};

// Prints each log entry as one line (without the CR LF framing) through a callback; qmxctl prints
// to standard output. Never empties anything, so it reports one line.
class ConsoleLogTarget : public ILogTarget {
public:
    explicit ConsoleLogTarget(std::function<void(const QString& entry)> print);
    // Prints to a C stream, UTF-8.
    explicit ConsoleLogTarget(std::FILE* stream);

    int LineCount() const override { return 1; }
    void Clear() override {}
    void Append(const QString& text) override;
    void ScrollToEnd() override {}

private:
    std::function<void(const QString&)> print_;
};

}  // namespace qmx
