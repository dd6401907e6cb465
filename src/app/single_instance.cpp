#include "single_instance.h"

#include <iostream>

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

bool ClaimSingleInstance(CHUSBUtils& link) {
    std::vector<HeldBoard> held;
    bool usable = false;
    for (const HidDeviceInfo& device : link.MatchingDevices()) {
        if (!link.BoardChoice().empty() && !IsChosenDevice(device, link.BoardChoice()))
            continue;
        if (const auto holder = link.HolderOf(device))
            held.push_back({BoardLabel(device), *holder});
        else
            usable = true;
    }
    if (usable || held.empty())
        return true;
    const QString text = RefusalText(held);
    std::cerr << "qmx40xx: " << text.toStdString() << "\n";
    CurrentPrompts().ShowMessage(text, QStringLiteral("Kovi QMX40XX"), PromptIcon::Information,
                                 PromptButtons::Ok);
    return false;
}

}  // namespace qmx
