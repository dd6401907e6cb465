#include "commands.h"

namespace qmxctl {

bool RunOfflineCommand(const std::vector<std::string>&, int&) {
    return false;
}
std::string OfflineUsage() {
    return {};
}

}  // namespace qmxctl
