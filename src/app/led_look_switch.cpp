/*
 * Ties a checkable menu item to the grid's drawing style and to a stored setting. The item's check
 * mark is the one state: a click and a stored choice both change it, and its toggled signal leads
 * to Apply, which updates the grid and the store.
 */
#include "led_look_switch.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

#include "color_grid.h"

namespace qmx {

namespace {

constexpr char kLedLookKey[] = "view/ledLook";

}  // namespace

CLedLookSwitch::CLedLookSwitch(QMenu* menu, CColorGrid* grid) : QObject(menu), grid_(grid) {
    action_ = menu->addAction(QStringLiteral("&LED look"));
    action_->setCheckable(true);
    action_->setToolTip(
        QStringLiteral("Draw each LED as a lit disc on a dark board, as bright as the LED looks"));
    // Set before the connection, so taking over the grid's present look does not run Apply.
    action_->setChecked(grid_->LedLook());
    connect(action_, &QAction::toggled, this, &CLedLookSwitch::Apply);
}

// Defined here, where QSettings is a complete type, as the unique_ptr needs.
CLedLookSwitch::~CLedLookSwitch() = default;

bool CLedLookSwitch::IsOn() const {
    return action_->isChecked();
}

void CLedLookSwitch::SetStore(std::unique_ptr<QSettings> settings) {
    settings_ = std::move(settings);
    if (settings_ == nullptr)
        return;
    const bool stored = settings_->value(QLatin1String(kLedLookKey), false).toBool();
    if (stored != action_->isChecked())
        action_->setChecked(stored);  // applies it through toggled
}

void CLedLookSwitch::Apply(bool on) {
    grid_->SetLedLook(on);
    if (settings_ != nullptr) {
        settings_->setValue(QLatin1String(kLedLookKey), on);
        settings_->sync();
    }
}

}  // namespace qmx
