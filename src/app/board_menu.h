// The "&Board" menu of the main window: the evaluation boards present, the one in use checked.
// Choosing another board aims the link at it: what was still queued for the old board is dropped
// and the new board is probed and reports its chip like a first board. The list follows hot-plug
// arrivals and removals and is read again whenever the menu opens.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "hid_transport.h"

class QActionGroup;
class QMenu;

namespace qmx {

class CHUSBUtils;
class CMainForm;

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

    // The text that names a board in the list and what --board takes to choose it: its serial
    // number when no other board present has the same, else its path.
    static QString EntryText(const HidDeviceInfo& device);
    static std::string ChoiceFor(const HidDeviceInfo& device,
                                 const std::vector<HidDeviceInfo>& present);

private:
    CHUSBUtils& link_;
    QMenu* menu_ = nullptr;
    QActionGroup* group_ = nullptr;
    std::vector<HidDeviceInfo> boards_;
};

}  // namespace qmx
