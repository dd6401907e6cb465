#include "board_menu.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "board_paths.h"
#include "brightness_form.h"
#include "chusb_utils.h"
#include "main_form.h"
#include "user_prompts.h"

namespace qmx {

CBoardMenu::CBoardMenu(CMainForm* window, CHUSBUtils& link)
    : QObject(window), link_(link), menu_(new QMenu(QStringLiteral("&Board"), window)) {
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    const QList<QAction*> menus = window->menuBar()->actions();
    window->menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), menu_);
    connect(menu_, &QMenu::aboutToShow, this, &CBoardMenu::Refresh);
    Refresh();
}

QString CBoardMenu::EntryText(const HidDeviceInfo& device) {
    QString text = QString::fromStdString(BoardLabel(device));
    if (device.path.starts_with(kVirtualPathPrefix))
        return text + QStringLiteral(" (virtual)");
    if (!device.serial.empty())
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(device.path));
    if (!device.product.empty())
        text += QStringLiteral(" - ") + QString::fromStdString(device.product);
    return text;
}

std::string CBoardMenu::ChoiceFor(const HidDeviceInfo& device,
                                  const std::vector<HidDeviceInfo>& present) {
    if (device.serial.empty())
        return device.path;
    const auto sameSerial = std::count_if(present.begin(), present.end(), [&](const auto& other) {
        return IsChosenDevice(other, device.serial);
    });
    return sameSerial == 1 ? device.serial : device.path;
}

void CBoardMenu::Refresh() {
    boards_ = link_.MatchingDevices();
    menu_->clear();
    for (QAction* action : group_->actions())
        group_->removeAction(action);
    if (boards_.empty()) {
        menu_->addAction(QStringLiteral("No board found"))->setEnabled(false);
        return;
    }
    for (const HidDeviceInfo& device : boards_) {
        QAction* action = menu_->addAction(EntryText(device));
        // A board another copy (or qmxctl) drives is shown but cannot be chosen.
        if (const auto holder = link_.HolderOf(device)) {
            action->setText(action->text() + QStringLiteral(" - in use by %1 (process %2)")
                                                 .arg(holder->program)
                                                 .arg(holder->pid));
            action->setEnabled(false);
        }
        action->setCheckable(true);
        action->setData(QString::fromStdString(device.path));
        action->setStatusTip(QString::fromStdString(device.path));
        group_->addAction(action);
        connect(action, &QAction::triggered, this, [this, path = device.path] { Choose(path); });
    }
    MarkInUse();
}

void CBoardMenu::MarkInUse() {
    const auto& inUse = link_.DeviceInUse();
    const QString path = inUse ? QString::fromStdString(inUse->path) : QString();
    for (QAction* action : group_->actions())
        action->setChecked(action->data().toString() == path);
}

void CBoardMenu::Choose(const std::string& path) {
    const auto& inUse = link_.DeviceInUse();
    if (link_.present && inUse && inUse->path == path)
        return;
    const auto chosen =
        std::find_if(boards_.begin(), boards_.end(),
                     [&](const HidDeviceInfo& device) { return device.path == path; });
    if (chosen != boards_.end()) {
        if (const auto holder = link_.HolderOf(*chosen)) {
            CurrentPrompts().ShowMessage(HeldBoardText(BoardLabel(*chosen), *holder),
                                         QStringLiteral("Kovi QMX40XX"), PromptIcon::Information,
                                         PromptButtons::Ok);
            Refresh();
            return;
        }
    }
    // The board left hears the end of what it was sent and the disconnect, nothing after.
    if (auto* window = qobject_cast<CMainForm*>(parent()))
        window->PwmPage()->StopPlayback();
    link_.SetBoardChoice(chosen != boards_.end() ? ChoiceFor(*chosen, boards_) : path);
    link_.Open();
    MarkInUse();
}

}  // namespace qmx
