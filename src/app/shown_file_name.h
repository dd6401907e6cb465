// File names as the window shows them in its title and the log: a name may hold any character
// but '/' and NUL, and a line feed, a carriage return or an escape sequence in it would break the
// title or a log line, or fake another one. Control characters (and the Unicode line and
// paragraph separators) are shown escaped: "\n", "\r", "\t", else "\xHH" or "\uHHHH".
#pragma once

#include <QString>

namespace qmx {

QString ShownFileName(const QString& name);

}  // namespace qmx
