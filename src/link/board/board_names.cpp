#include "board_names.h"

#include <algorithm>

#include "board_paths.h"

namespace qmx {

namespace {

// What tells the board from others of its name: its serial number; for a real board without one,
// its path (a virtual board's name is unique in its folder).
std::string TellApart(const HidDeviceInfo& device) {
    if (device.serial.empty() && !device.path.starts_with(kVirtualPathPrefix) &&
        BoardName(device) != device.path)
        return device.path;
    return DistinctSerial(device);
}

}  // namespace

std::string BoardName(const HidDeviceInfo& device) {
    if (!device.product.empty())
        return device.product;
    return device.serial.empty() ? device.path : device.serial;
}

std::string DistinctSerial(const HidDeviceInfo& device) {
    return device.serial == BoardName(device) ? std::string() : device.serial;
}

std::string UniqueBoardName(const HidDeviceInfo& device,
                            const std::vector<HidDeviceInfo>& present) {
    const std::string name = BoardName(device);
    const bool shared = std::any_of(present.begin(), present.end(), [&](const HidDeviceInfo& o) {
        return o.path != device.path && BoardName(o) == name;
    });
    const std::string apart = TellApart(device);
    return shared && !apart.empty() ? name + kIdentitySeparator + apart : name;
}

std::string BoardIdentityText(const HidDeviceInfo& device, const std::string& chipModel) {
    std::string text = BoardName(device);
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
    std::string text = "Board " + UniqueBoardName(gone, all) + " has gone; ";
    if (others.empty())
        return text + "no other board is present.";
    text += others.size() == 1 ? "1 other board is present:"
                               : std::to_string(others.size()) + " other boards are present:";
    for (std::size_t i = 0; i < others.size(); ++i)
        text += (i == 0 ? " " : ", ") + UniqueBoardName(others[i], all);
    return text + ".";
}

}  // namespace qmx
