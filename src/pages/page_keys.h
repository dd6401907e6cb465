// Enter and Escape close or default nothing on the main window and its pages.
#pragma once

#include <QKeyEvent>

namespace qmx {

// Accepts an Enter or Escape key press so that it goes no further; true when it was one.
inline bool SwallowEnterAndEscape(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return false;
    event->accept();
    return true;
}

}  // namespace qmx
