// The "&Board" menu of the main window: the evaluation boards present, each by its name, serial
// number and (once it has answered during this run) its chip, the one in use checked; boards
// another program holds are greyed out with the holder. Choosing another board aims the link at
// it: what was still queued for the old board is dropped and the new board is probed and reports
// its chip like a first board. The list follows hot-plug arrivals and removals and is read again
// whenever the menu opens. "&Identify" makes the board in use blink; "Play on all boards of this
// chip" plays the animation in step on every free board of the current chip. The menu also names
// the board in use for the title and the log.
#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "hid_transport.h"

class QAction;
class QActionGroup;
class QMenu;

namespace qmx {

class CHUSBUtils;
class CMainForm;
class CPlayOnAllBoards;

class CBoardMenu : public QObject {
    Q_OBJECT

public:
    // Builds the menu and puts it before "&Help" in the window's menu bar.
    CBoardMenu(CMainForm* window, CHUSBUtils& link);

    QMenu* Menu() const { return menu_; }
    // Lists the boards present again.
    void Refresh();
    // Checks the board in use (after every search).
    void MarkInUse();
    // Aims the link at the board at path and searches; nothing when it is already in use.
    void Choose(const std::string& path);
    // Board > Identify: the board in use blinks all its LEDs three times, then shows its frame
    // again (a running playback is stopped first).
    void Identify();
    QAction* IdentifyAction() const { return identify_; }
    QAction* PlayOnAllBoardsAction() const { return playAllAction_; }
    CPlayOnAllBoards& PlayOnAllBoards() const { return *playAll_; }

    // The board's name in the window title (see BoardTitleName): the board in use, else the one
    // in use last; remembers the board in use for when it goes.
    std::string TitleName();
    // The log line for a board whose report changed the chip type to chipType.
    QString ChipReportText(int chipType);

    // The text that names a board in the list (chipModel empty while its chip is not known) and
    // what --board takes to choose it: its serial number when no other board present has the
    // same, else its path.
    static QString EntryText(const HidDeviceInfo& device, const std::string& chipModel = {});
    static std::string ChoiceFor(const HidDeviceInfo& device,
                                 const std::vector<HidDeviceInfo>& present);

signals:
    // The list of boards present was read again.
    void BoardsListed();

private:
    CHUSBUtils& link_;
    QMenu* menu_ = nullptr;
    QActionGroup* group_ = nullptr;
    QAction* identify_ = nullptr;
    QAction* playAllAction_ = nullptr;
    CPlayOnAllBoards* playAll_ = nullptr;
    std::vector<HidDeviceInfo> boards_;
    // What --board named when the window opened (later choices in the menu do not change it).
    std::string startChoice_;
    std::optional<HidDeviceInfo> lastInUse_;
};

}  // namespace qmx
