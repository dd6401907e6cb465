/*
 * Decides at start whether this copy may go on, from the boards present, the board chosen and who
 * holds each one. Both checks ask the link for its matching devices; one refuses a choice that
 * fits several boards, the other a start where the usable boards are all held.
 */
#include "single_instance.h"

#include <iostream>

#include "board_names.h"
#include "chusb_utils.h"
#include "user_prompts.h"

namespace qmx {

QString RefusalText(const std::vector<HeldBoard>& held) {
    const bool byTool = std::any_of(held.begin(), held.end(), [](const HeldBoard& board) {
        return board.holder.program == QStringLiteral("qmx40xx");
    });
    QString text = byTool ? QString::fromLatin1(kAlreadyRunningText)
                          : QStringLiteral("The board is in use by another program.");
    for (const HeldBoard& board : held)
        text += QStringLiteral("\n") + HeldBoardText(board.label, board.holder);
    return text;
}

std::optional<int> RefuseAmbiguousChoice(CHUSBUtils& link, std::ostream& err) {
    const std::string& choice = link.BoardChoice();
    if (choice.empty())
        return std::nullopt;
    const std::vector<HidDeviceInfo> present = link.MatchingDevices();
    std::vector<HidDeviceInfo> named;
    for (const HidDeviceInfo& device : present) {
        if (IsChosenDevice(device, choice))
            named.push_back(device);
    }
    // No match at all is not refused here; only two or more are ambiguous.
    if (named.size() < 2)
        return std::nullopt;
    err << "qmx40xx: more than one board matches '" << choice
        << "'; choose one with --board PATH:\n";
    for (const HidDeviceInfo& device : named)
        err << "  " << device.path << " (" << BoardName(device, present) << ")\n";
    return 2;
}

bool ClaimSingleInstance(CHUSBUtils& link) {
    std::vector<HeldBoard> held;
    bool usable = false;
    const std::vector<HidDeviceInfo> present = link.MatchingDevices();
    for (const HidDeviceInfo& device : present) {
        // With a choice set, other boards count neither as held nor as usable.
        if (!link.BoardChoice().empty() && !IsChosenDevice(device, link.BoardChoice()))
            continue;
        // The holder is asked for first, so a held board never counts as usable.
        if (const auto holder = link.HolderOf(device))
            held.push_back({BoardName(device, present), *holder});
        else if (link.Reachable(device))
            usable = true;  // a socket file left by a killed board is no board to use
    }
    // One free board is enough, even beside held ones. With none held the start goes on too,
    // whether or not a board is reachable.
    if (usable || held.empty())
        return true;
    const QString text = RefusalText(held);
    std::cerr << "qmx40xx: " << text.toStdString() << "\n";
    CurrentPrompts().ShowMessage(text, QStringLiteral("Kovi QMX40XX"), PromptIcon::Information,
                                 PromptButtons::Ok);
    return false;
}

}  // namespace qmx
