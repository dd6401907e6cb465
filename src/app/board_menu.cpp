/*
 * Turns the link's device list into menu entries and a click on one into a new choice for the
 * link. Refresh alone fills boards_ and creates the entries, while MarkInUse only updates check
 * marks and enabled states on those that exist. Choose and TitleName look devices up in the
 * boards_ of the last Refresh, so they can work with a list older than what is plugged in now.
 * Entries are matched to devices by path.
 */
#include "board_menu.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "board_identify.h"
#include "board_names.h"
#include "board_paths.h"
#include "board_title.h"
#include "brightness_form.h"
#include "chip_model_text.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "main_form.h"
#include "play_on_all_boards.h"
#include "user_prompts.h"

namespace qmx {

CBoardMenu::CBoardMenu(CMainForm* window, CHUSBUtils& link)
    : QObject(window),
      link_(link),
      menu_(new QMenu(QStringLiteral("&Board"), window)),
      startChoice_(link.BoardChoice()) {
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    const QList<QAction*> menus = window->menuBar()->actions();
    // Goes in front of the last menu; with an empty menu bar the null makes it the only one.
    window->menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), menu_);
    connect(menu_, &QMenu::aboutToShow, this, &CBoardMenu::Refresh);
    // Must exist before the first Refresh, which connects an action to it and, through MarkInUse,
    // asks for its phase.
    playAll_ = new CPlayOnAllBoards(*window, link, this);
    connect(playAll_, &CPlayOnAllBoards::PhaseChanged, this, [this] { MarkInUse(); });
    Refresh();
}

QString CBoardMenu::EntryText(const HidDeviceInfo& device, const std::string& chipModel) {
    const QString text = QString::fromStdString(BoardIdentityText(device, chipModel));
    return device.path.starts_with(kVirtualPathPrefix) ? text + QStringLiteral(" (virtual)") : text;
}

std::string CBoardMenu::ChoiceFor(const HidDeviceInfo& device,
                                  const std::vector<HidDeviceInfo>& present) {
    if (device.serial.empty())
        return device.path;
    // Counts with the same test that recognizes a chosen device. One match makes the serial number
    // unambiguous; two boards sharing it give 2, and the path is used instead.
    const auto sameSerial = std::count_if(present.begin(), present.end(), [&](const auto& other) {
        return IsChosenDevice(other, device.serial);
    });
    return sameSerial == 1 ? device.serial : device.path;
}

void CBoardMenu::Refresh() {
    boards_ = link_.MatchingDevices();
    menu_->clear();  // deletes the actions, Identify's too
    // MarkInUse tests these two pointers before using them, so they must not keep pointing at
    // deleted actions.
    identify_ = nullptr;
    playAllAction_ = nullptr;
    for (QAction* action : group_->actions())
        group_->removeAction(action);
    if (boards_.empty())
        menu_->addAction(QStringLiteral("No board found"))->setEnabled(false);
    for (std::size_t n = 0; n < boards_.size(); ++n) {
        const HidDeviceInfo& device = boards_[n];
        std::string chip;
        if (const auto code = link_.ReportedArrangement(device))
            chip = Chip(ChipTypeFromArrangement(*code)).model;
        // Numbered as the recent files are: Alt and the digit chooses one of the first nine. A
        // '&' in a board's name is shown as it is.
        QString text = EntryText(device, chip).replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Added after the escaping above, so that this '&' still marks the shortcut key: n = 0
        // gives "&1 " and n = 8 gives "&9 ".
        if (n < 9)
            text.prepend(QStringLiteral("&%1 ").arg(n + 1));
        QAction* action = menu_->addAction(text);
        // A board another copy (or qmxctl) drives is shown but cannot be chosen. One that Play on
        // all boards drives is this window's own: choosing it stops the play and takes it over.
        if (const auto holder =
                link_.HeldByThisProgram(device) ? std::nullopt : link_.HolderOf(device)) {
            // The arguments fill only the appended literal, so a "%1" in the board's own name
            // stays as it is.
            action->setText(action->text() + QStringLiteral(" - in use by %1 (process %2)")
                                                 .arg(holder->program)
                                                 .arg(holder->pid));
            action->setEnabled(false);
        }
        action->setCheckable(true);
        action->setData(QString::fromStdString(device.path));
        action->setStatusTip(QString::fromStdString(device.path));
        group_->addAction(action);
        // The path is captured by value, because the next Refresh replaces the boards_ element
        // that device refers to.
        connect(action, &QAction::triggered, this, [this, path = device.path] { Choose(path); });
    }
    menu_->addSeparator();
    identify_ = menu_->addAction(QStringLiteral("&Identify"));
    identify_->setStatusTip(
        QStringLiteral("The board in use blinks all its LEDs three times, then shows its frame"));
    connect(identify_, &QAction::triggered, this, &CBoardMenu::Identify);
    playAllAction_ = menu_->addAction(QStringLiteral("Play on &all boards of this chip"));
    playAllAction_->setStatusTip(
        QStringLiteral("Plays the animation in step on every free board of the current chip; "
                       "Stop stops them all"));
    connect(playAllAction_, &QAction::triggered, playAll_, &CPlayOnAllBoards::Start);
    // Runs once all actions exist, and the signal follows last, so its receivers find a complete
    // menu.
    MarkInUse();
    emit BoardsListed();
}

void CBoardMenu::MarkInUse() {
    const auto& inUse = link_.DeviceInUse();
    const QString path = inUse ? QString::fromStdString(inUse->path) : QString();
    for (QAction* action : group_->actions())
        action->setChecked(action->data().toString() == path);
    // Blinks go only to a board that has answered.
    if (identify_ != nullptr)
        identify_->setEnabled(inUse.has_value() && link_.boardReady.load());
    // Once the last playback on all boards has let its boards go.
    if (playAllAction_ != nullptr)
        playAllAction_->setEnabled(playAll_->CurrentPhase() == CPlayOnAllBoards::Phase::Idle);
}

void CBoardMenu::Identify() {
    auto* window = qobject_cast<CMainForm*>(parent());
    const auto& inUse = link_.DeviceInUse();
    if (window == nullptr || !inUse)
        return;
    const QString name = QString::fromStdString(TitleName());
    if (IdentifyBoard(link_, *window->PwmPage()))
        link_.Log(QStringLiteral("Board %1 blinks all its LEDs %2 times.")
                      .arg(name, QString::number(kIdentifyBlinks)));
}

std::string CBoardMenu::TitleName() {
    // The only place that sets lastInUse_: a board that comes and goes without a call here in
    // between is not remembered, and the title then goes by the earlier board or startChoice_.
    if (const auto& inUse = link_.DeviceInUse())
        lastInUse_ = *inUse;
    return BoardTitleName(startChoice_, lastInUse_, boards_);
}

QString CBoardMenu::ChipReportText(int chipType) {
    return QStringLiteral("Board %1 reports chip %2: the %2 frames are shown.")
        .arg(QString::fromStdString(TitleName()), ChipModelText(chipType));
}

void CBoardMenu::Choose(const std::string& path) {
    const auto& inUse = link_.DeviceInUse();
    // The same path is chosen again when the link's present flag is false, so a click can start a
    // new search for that board.
    if (link_.present && inUse && inUse->path == path)
        return;
    // A path no longer in boards_ is not refused: the holder check is skipped and the path itself
    // becomes the choice.
    const auto chosen =
        std::find_if(boards_.begin(), boards_.end(),
                     [&](const HidDeviceInfo& device) { return device.path == path; });
    if (chosen != boards_.end()) {
        // Asked again here, because another program may have taken the board since the menu was
        // built. Refresh then shows it as held.
        if (const auto holder =
                link_.HeldByThisProgram(*chosen) ? std::nullopt : link_.HolderOf(*chosen)) {
            CurrentPrompts().ShowMessage(HeldBoardText(BoardName(*chosen, boards_), *holder),
                                         QStringLiteral("Kovi QMX40XX"), PromptIcon::Information,
                                         PromptButtons::Ok);
            Refresh();
            return;
        }
    }
    // The board left hears the end of what it was sent and the disconnect, nothing after.
    if (auto* window = qobject_cast<CMainForm*>(parent()))
        window->PwmPage()->StopPlayback();
    // Set before Open(), so that the search already goes by the new choice.
    link_.SetBoardChoice(chosen != boards_.end() ? ChoiceFor(*chosen, boards_) : path);
    link_.Open();
    // The click has already checked its entry; this puts the mark on the device the link really
    // uses.
    MarkInUse();
}

}  // namespace qmx
