// Keeps the keyboard where the user put it, across one window:
//  - A value box (spin box, drop-down list, slider) changes its value only by keys and the wheel
//    once the user has entered it (a click, Tab or its label's Alt key). The arrow keys on a
//    button or check box move the focus as Qt does, along the tab chain, but pass over value
//    boxes: Qt's own move landed in the next box, where Page Down then changed its value. The
//    wheel over a box without the focus does nothing, and no list takes the focus by the wheel.
//  - Enter and Escape in a value box give the focus back to the page's grid (the home widget),
//    after the box has taken Enter as its own.
//  - Plain keys that are window shortcuts (the frame keys, the tool letters) reach the window
//    unless the focus is in a text field that types them: an editable line, a spin box's text, an
//    editable text pane. A letter a number box rejects goes to the window. Space stays with a
//    button, check box or list that the keyboard brought the focus to, and plays when a click
//    did.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace qmx {

class CKeyFocusGuard : public QObject {
    Q_OBJECT

public:
    // home: where Enter and Escape in a value box send the focus (may give null: nowhere).
    CKeyFocusGuard(QWidget* window, std::function<QWidget*()> home);
    ~CKeyFocusGuard() override;

    // Spin boxes, drop-down lists and sliders, or a control inside one (a spin box's line).
    static bool IsValueBox(const QWidget* widget);
    // Types the plain key (no Control, Alt or Meta) rather than leaving it to a window shortcut.
    static bool TypesKey(const QWidget* widget, const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnShortcutOverride(QWidget* widget, QKeyEvent* key);
    bool OnKeyPress(QWidget* widget, QKeyEvent* key);
    // Moves the focus from a button as an arrow key would, skipping value boxes.
    void MoveFocusFrom(QWidget* from, bool forward);
    void SendFocusHome();

    QWidget* window_;
    std::function<QWidget*()> home_;
    // The widget that last got the focus from the keyboard (Tab, Backtab or a label's key).
    QPointer<QWidget> keyboardFocus_;
};

}  // namespace qmx
