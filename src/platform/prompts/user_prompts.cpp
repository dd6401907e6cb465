#include "user_prompts.h"

#include <QStringList>

#include "qt_user_prompts.h"

namespace qmx {

namespace {
IUserPrompts* installed = nullptr;
}

IUserPrompts& CurrentPrompts() {
    if (installed != nullptr) {
        return *installed;
    }
    return QtUserPrompts::Instance();
}

void SetCurrentPrompts(IUserPrompts* prompts) {
    installed = prompts;
}

IUserPrompts* InstalledPrompts() {
    return installed;
}

QString FilterToQt(const QString& pipeFilter) {
    QStringList parts = pipeFilter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        if (description.isEmpty()) {
            break;  // the closing "||"
        }
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == "*.*") {
                pattern = "*";
            }
        }
        const QString joined = patterns.join(' ');
        // Qt takes the patterns from a parenthesised list at the end of the text; a description
        // that already ends with exactly that list is kept as written.
        if (description.endsWith("(" + joined + ")")) {
            filters << description;
        } else {
            filters << description + " (" + joined + ")";
        }
    }
    return filters.join(";;");
}

}  // namespace qmx
