// The window-wide frame keys, as the actions of the "&Playback" menu: Space plays and stops (from
// frame 1, and back to it, as the navigation bar's Play/Stop), Shift+Space plays from the current
// frame and stops where it is, ',' and '.' step to the previous and next frame, Alt+Home and
// Alt+End go to the first and last. They act on the PWM page while it is shown and the board runs
// the tool's patterns; while playback runs, only the two play keys do something, as on the
// navigation bar.
#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QTabWidget;

namespace qmx {

class CBrightnessForm;

class CFrameKeys : public QObject {
    Q_OBJECT

public:
    // Puts the menu before the window's "&Help" menu.
    CFrameKeys(QMainWindow* window, QTabWidget* tabs, CBrightnessForm* page);

    QMenu* Menu() const { return menu_; }
    QAction* PlayStop() const { return playStop_; }
    QAction* PlayFromCurrent() const { return playFromCurrent_; }
    QAction* Previous() const { return previous_; }
    QAction* Next() const { return next_; }
    QAction* First() const { return first_; }
    QAction* Last() const { return last_; }

private:
    bool PageActive() const;
    void UpdateEnabled();
    QAction* Add(const QString& text, const QKeySequence& key, int navigationItem);
    QAction* AddPlayFromCurrent();

    QTabWidget* tabs_;
    CBrightnessForm* page_;
    QMenu* menu_ = nullptr;
    QAction* playStop_ = nullptr;
    QAction* playFromCurrent_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* first_ = nullptr;
    QAction* last_ = nullptr;
};

}  // namespace qmx
