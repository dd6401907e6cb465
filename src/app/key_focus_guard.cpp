/*
 * Filters the events of the whole application and settles, for one window, which control gets a
 * key or a wheel turn. Wheel focus is taken from value boxes first, by the constructor and on
 * Polish. After that, FocusIn records whether the keyboard brought the focus, ShortcutOverride
 * uses that record to decide who gets a plain key, and KeyPress moves the focus. Qt sends
 * ShortcutOverride before it tries the shortcuts and KeyPress only if none fired, so the two
 * handlers see a key in that order.
 */
#include "key_focus_guard.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace qmx {

namespace {

// Tries the widget itself, then its parents up to and including the window; the nearest match
// wins. A null widget gives null.
template <typename T>
T* SelfOrAncestor(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w != nullptr; w = w->parentWidget()) {
        if (auto* hit = qobject_cast<T*>(w))
            return hit;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The value box a widget is or belongs to.
QWidget* ValueBoxOf(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr)
            return w;
        // Scroll bars are sliders to Qt, but hold no value of the user's: left out, they keep
        // scrolling by the wheel without the focus.
        if (qobject_cast<QAbstractSlider*>(w) != nullptr && qobject_cast<QScrollBar*>(w) == nullptr)
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Shift and the keypad flag are masked out before the test, so Shift+A and a keypad 5 are plain
// while Ctrl+A is not.
bool PlainKey(const QKeyEvent& key) {
    return (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
}

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

CKeyFocusGuard::CKeyFocusGuard(QWidget* window, std::function<QWidget*()> home)
    : QObject(window), window_(window), home_(std::move(home)) {
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        // WheelFocus is StrongFocus plus one more bit, hence the comparison with the whole mask.
        // StrongFocus keeps Tab and click.
        if (IsValueBox(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
    qApp->installEventFilter(this);
}

CKeyFocusGuard::~CKeyFocusGuard() {
    qApp->removeEventFilter(this);
}

bool CKeyFocusGuard::IsValueBox(const QWidget* widget) {
    return ValueBoxOf(widget) != nullptr;
}

bool CKeyFocusGuard::TypesKey(const QWidget* widget, const QKeyEvent& key) {
    if (!PlainKey(key) || key.text().isEmpty() || !key.text().at(0).isPrint())
        return false;
    // Spin box and drop-down list are tried before the plain line edit: both can hold a line edit,
    // which would otherwise match first and skip their own rules.
    if (auto* spin = SelfOrAncestor<QAbstractSpinBox>(widget)) {
        if (spin->isReadOnly())
            return false;
        // A letter the box would refuse is not typing: it goes to the window (the tool keys).
        if (key.text().at(0).isLetter()) {
            // The letter is tried behind the box's present text: "12" and an "a" make "12a", which
            // a whole-number box refuses, so the key is left to the window. validate may change
            // both arguments, so it gets copies.
            QString probe = spin->text() + key.text();
            int position = static_cast<int>(probe.size());
            return spin->validate(probe, position) != QValidator::Invalid;
        }
        return true;
    }
    if (auto* combo = SelfOrAncestor<QComboBox>(widget))
        return combo->isEditable();
    if (auto* line = SelfOrAncestor<QLineEdit>(widget))
        return !line->isReadOnly();
    if (auto* pane = SelfOrAncestor<QPlainTextEdit>(widget))
        return !pane->isReadOnly();
    if (auto* pane = SelfOrAncestor<QTextEdit>(widget))
        return !pane->isReadOnly();
    return false;
}

bool CKeyFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The type is looked at first because this filter sees each event of the application; the ones
    // of no interest leave here before the window is compared.
    switch (event->type()) {
        case QEvent::Polish:
        case QEvent::FocusIn:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            break;
        default:
            return false;
    }
    if (widget->window() != window_)
        return false;
    switch (event->type()) {
        case QEvent::Polish:
            // A box made after the window: no focus, and so no value change, by the wheel.
            if (IsValueBox(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Activating the window or closing a popup gives the focus back without a move by the
            // user, so the record stays as it was. Other reasons, such as a click, clear it.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason) {
                keyboardFocus_ = widget;
            } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                keyboardFocus_ = nullptr;
            }
            return false;
        }
        case QEvent::Wheel: {
            QWidget* box = ValueBoxOf(widget);
            if (box == nullptr)
                return false;
            QWidget* focus = QApplication::focusWidget();
            // True swallows the wheel turn. The focus may sit on a control inside the box, so that
            // counts as the box having it.
            return focus == nullptr || (focus != box && !box->isAncestorOf(focus));
        }
        case QEvent::ShortcutOverride:
            return OnShortcutOverride(widget, static_cast<QKeyEvent*>(event));
        case QEvent::KeyPress:
            return OnKeyPress(widget, static_cast<QKeyEvent*>(event));
        default:
            return false;
    }
}

bool CKeyFocusGuard::OnShortcutOverride(QWidget* widget, QKeyEvent* key) {
    // Keys without text, such as the arrows, are left to Qt here; OnKeyPress deals with them.
    if (!PlainKey(*key) || key->text().isEmpty())
        return false;
    // After a click keyboardFocus_ is null, so Space falls through to the ignore below and a
    // window shortcut on Space can fire.
    if (key->key() == Qt::Key_Space && keyboardFocus_ == widget &&
        (qobject_cast<QAbstractButton*>(widget) != nullptr ||
         qobject_cast<QComboBox*>(widget) != nullptr)) {
        key->accept();  // the control presses, opens or toggles
        return true;
    }
    if (TypesKey(widget, *key))
        return false;  // the field types it, as Qt's own text controls claim
    // Left unclaimed: a window shortcut with this key fires; without one, the control gets it.
    key->ignore();
    return true;
}

// Returning true keeps the key from the widget. That is what stops the button's own arrow handling
// from moving the focus a second time.
bool CKeyFocusGuard::OnKeyPress(QWidget* widget, QKeyEvent* key) {
    if (!PlainKey(*key))
        return false;
    const int code = key->key();
    if (IsArrow(code)) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // Radio buttons of a group keep Qt's move within their group.
        if (button == nullptr || button->autoExclusive() || button->group() != nullptr)
            return false;
        const bool forward = code == Qt::Key_Right || code == Qt::Key_Down;
        // In a right-to-left layout Left and Right swap: Left starts as backward and is turned
        // into forward. Up and Down keep their sense.
        MoveFocusFrom(button, widget->layoutDirection() == Qt::RightToLeft &&
                                      (code == Qt::Key_Left || code == Qt::Key_Right)
                                  ? !forward
                                  : forward);
        return true;
    }
    if (!IsValueBox(widget))
        return false;
    // Escape is swallowed, Enter is let through below. The zero timer fires once the event loop is
    // back, when the box has handled its key.
    if (code == Qt::Key_Escape) {
        SendFocusHome();
        return true;
    }
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        // The box takes Enter first (its value, its own signal); then the focus goes home.
        QTimer::singleShot(0, this, &CKeyFocusGuard::SendFocusHome);
    }
    return false;
}

// The focus chain is a ring, so coming back to the start means no other control qualifies and the
// focus stays put. Widgets with a focus proxy are skipped because they would hand the focus on,
// possibly to a value box. The Tab reasons make the FocusIn branch count the move as one by
// keyboard.
void CKeyFocusGuard::MoveFocusFrom(QWidget* from, bool forward) {
    QWidget* w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == nullptr || w == from)
            return;
        if (w->window() == window_ && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr &&
            !IsValueBox(w)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void CKeyFocusGuard::SendFocusHome() {
    // The home is asked for at each call, since it depends on the page shown. A hidden or disabled
    // one leaves the focus where it is.
    QWidget* home = home_ ? home_() : nullptr;
    if (home != nullptr && home->isVisible() && home->isEnabled())
        home->setFocus(Qt::OtherFocusReason);
}

}  // namespace qmx
