/*
 * Returns the user's choice unchanged, even when empty, unless a known board does not match it.
 */
#include "board_title.h"

#include "board_names.h"

namespace qmx {

std::string BoardTitleName(const std::string& userChoice, const std::optional<HidDeviceInfo>& board,
                           const std::vector<HidDeviceInfo>& present) {
    if (!board || IsChosenDevice(*board, userChoice))
        return userChoice;
    return BoardName(*board, present);
}

}  // namespace qmx
