#include "plain_text_log_target.h"

namespace qmx {

int PlainTextLogTarget::LineCount() const {
    return lineBreaks_ + 1;
}

void PlainTextLogTarget::Clear() {
    text_.clear();
    lineBreaks_ = 0;
}

void PlainTextLogTarget::Append(const QString& text) {
    text_ += text;
    lineBreaks_ += static_cast<int>(text.count(QLatin1Char('\n')));
}

ConsoleLogTarget::ConsoleLogTarget(std::function<void(const QString&)> print)
    : print_(std::move(print)) {}

ConsoleLogTarget::ConsoleLogTarget(std::FILE* stream)
    : print_([stream](const QString& entry) {
          std::fputs(entry.toUtf8().constData(), stream);
          std::fputc('\n', stream);
          std::fflush(stream);
      }) {}

void ConsoleLogTarget::Append(const QString& text) {
    // An entry is CR LF + line [+ CR LF]; dumps hold inner CR LF pairs, printed as line breaks.
    QString entry = text;
    entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (entry.startsWith(QLatin1Char('\n')))
        entry.remove(0, 1);
    while (entry.endsWith(QLatin1Char('\n')))
        entry.chop(1);
    print_(entry);
}

}  // namespace qmx
