/*
 * Turns a file name into a one-line text for display, copying ordinary characters and escaping
 * those that BreaksALine picks out.
 */
#include "shown_file_name.h"

namespace qmx {

namespace {

// Goes by Unicode category, so surrogate halves are not matched and characters outside the basic
// plane pass through whole.
bool BreaksALine(QChar c) {
    switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString ShownFileName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (!BreaksALine(c)) {
            shown += c;
            continue;
        }
        switch (c.unicode()) {
            case u'\n':
                shown += QStringLiteral("\\n");
                break;
            case u'\r':
                shown += QStringLiteral("\\r");
                break;
            case u'\t':
                shown += QStringLiteral("\\t");
                break;
            default:
                shown += c.unicode() < 0x100
                             ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                break;
        }
    }
    return shown;
}

}  // namespace qmx
