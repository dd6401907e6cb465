// View > "LED look": the PWM page's grid drawn as lit LEDs on a dark board, brightness as the eye
// sees the LEDs, without grid lines, instead of the flat squares (the default). The choice is
// kept in the settings once a store is given, and comes back at the next start.
#pragma once

#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QSettings;

namespace qmx {

class CColorGrid;

class CLedLookSwitch : public QObject {
    Q_OBJECT

public:
    // Adds the checkable item to the menu; the switch belongs to the menu.
    CLedLookSwitch(QMenu* menu, CColorGrid* grid);
    ~CLedLookSwitch() override;

    QAction* Action() const { return action_; }
    bool IsOn() const;
    // Takes the stored choice at once and stores every change from now on.
    void SetStore(std::unique_ptr<QSettings> settings);

private:
    void Apply(bool on);

    CColorGrid* grid_;
    QAction* action_ = nullptr;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace qmx
