/*
 * Filters the devices present by identity, then by the first rule that applies: the user's choice,
 * the board in use, or the passed-over set. PassOverOthers fills that set, Candidates drops paths
 * no longer present, and Taken empties it.
 */
#include "board_choice.h"

#include <algorithm>

namespace qmx {

void BoardChoicePolicy::SetIdentity(int vendorId, int productId, int release) {
    vendorId_ = vendorId;
    productId_ = productId;
    release_ = release;
}

bool BoardChoicePolicy::Matches(const HidDeviceInfo& device) const {
    return device.vendorId == vendorId_ && device.productId == productId_ &&
           device.release == release_;
}

std::vector<HidDeviceInfo> BoardChoicePolicy::Candidates(const std::vector<HidDeviceInfo>& present,
                                                         const std::string& inUse) {
    // Cleared on every call, so an old ambiguity does not outlast the search that found it.
    ambiguous_.clear();
    // A passed-over board that has gone is new again when it comes back.
    std::erase_if(passedOver_, [&](const std::string& path) {
        return std::none_of(present.begin(), present.end(),
                            [&](const HidDeviceInfo& device) { return device.path == path; });
    });
    std::vector<HidDeviceInfo> candidates;
    for (const HidDeviceInfo& device : present) {
        if (!Matches(device))
            continue;
        // A choice outranks the rest: the board it names is a candidate even if passed over, or
        // while another is in use.
        const bool take = !choice_.empty() ? IsChosenDevice(device, choice_)
                          : !inUse.empty() ? device.path == inUse
                                           : !passedOver_.contains(device.path);
        if (take)
            candidates.push_back(device);
    }
    if (!choice_.empty() && candidates.size() > 1) {
        // A name one board has and a serial another has: neither is taken on a guess.
        ambiguous_ = candidates;
        // If the choice names A and B and B is in use, B remains; ambiguous_ still lists both.
        std::erase_if(candidates,
                      [&](const HidDeviceInfo& device) { return device.path != inUse; });
    }
    return candidates;
}

void BoardChoicePolicy::PassOverOthers(const std::vector<HidDeviceInfo>& present,
                                       const std::string& inUse) {
    for (const HidDeviceInfo& device : present) {
        if (Matches(device) && device.path != inUse)
            passedOver_.insert(device.path);
    }
}

}  // namespace qmx
