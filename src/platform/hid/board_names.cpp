#include "board_names.h"

#include <algorithm>

#include "board_paths.h"

namespace qmx {

namespace {

// The name alone, whatever other boards go by it.
std::string NameAlone(const HidDeviceInfo& device) {
    if (!device.product.empty())
        return device.product;
    return device.serial.empty() ? device.path : device.serial;
}

// What tells the board from others of its name: its serial number unless that is the name itself
// (a virtual board without a serial of its own); for a USB board without one, its path (a virtual
// board's name is unique in its folder). Empty when nothing does.
std::string TellApart(const HidDeviceInfo& device) {
    const std::string name = NameAlone(device);
    if (device.serial.empty() && !device.path.starts_with(kVirtualPathPrefix) &&
        name != device.path)
        return device.path;
    return device.serial == name ? std::string() : device.serial;
}

}  // namespace

std::string BoardName(const HidDeviceInfo& device, const std::vector<HidDeviceInfo>& present) {
    const std::string name = NameAlone(device);
    const bool shared = std::any_of(present.begin(), present.end(), [&](const HidDeviceInfo& o) {
        return o.path != device.path && NameAlone(o) == name;
    });
    const std::string apart = TellApart(device);
    return shared && !apart.empty() ? name + kIdentitySeparator + apart : name;
}

std::string BoardIdentityText(const HidDeviceInfo& device, const std::string& chipModel) {
    std::string text = NameAlone(device);
    if (const std::string apart = TellApart(device); !apart.empty())
        text += kIdentitySeparator + apart;
    if (!chipModel.empty())
        text += kIdentitySeparator + chipModel;
    return text;
}

std::string BoardGoneText(const HidDeviceInfo& gone, const std::vector<HidDeviceInfo>& others) {
    // Each named as the user knew it a moment ago, the board gone still among them.
    std::vector<HidDeviceInfo> all = others;
    all.push_back(gone);
    std::string text = "Board " + BoardName(gone, all) + " has gone; ";
    if (others.empty())
        return text + "no other board is present.";
    text += others.size() == 1 ? "1 other board is present:"
                               : std::to_string(others.size()) + " other boards are present:";
    for (std::size_t i = 0; i < others.size(); ++i)
        text += (i == 0 ? " " : ", ") + BoardName(others[i], all);
    return text + ".";
}

}  // namespace qmx
