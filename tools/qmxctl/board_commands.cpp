#include "commands.h"

namespace qmxctl {

bool RunBoardCommand(const std::vector<std::string>&, int&) {
    return false;
}
std::string BoardUsage() {
    return {};
}

}  // namespace qmxctl
