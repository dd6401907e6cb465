// Which board a device search may take: the identity to match, the user's choice, and the boards
// passed over since the board in use went away. Plain data and rules; no threads, no devices.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "hid_transport.h"

namespace qmx {

class BoardChoicePolicy {
public:
    void SetIdentity(int vendorId, int productId, int release);
    // A path, serial number or virtual board name; empty: any board with the identity.
    void SetChoice(std::string choice) { choice_ = std::move(choice); }
    const std::string& Choice() const { return choice_; }

    // The device has the identity looked for.
    bool Matches(const HidDeviceInfo& device) const;

    // The devices a search may take, in the order to try them, given the devices present and the
    // path of the board in use (empty for none):
    //  - with a choice, the board it names; when it names several, none (Ambiguous() says so)
    //    unless one of them is the board in use;
    //  - else while a board is in use, that board only, so the link never moves by itself;
    //  - else every matching board that is not passed over.
    std::vector<HidDeviceInfo> Candidates(const std::vector<HidDeviceInfo>& present,
                                          const std::string& inUse);
    // The boards the choice named in the last Candidates call when it named more than one.
    const std::vector<HidDeviceInfo>& Ambiguous() const { return ambiguous_; }

    // The board in use has gone: the other matching boards present now are not taken in its
    // place. Its own path is not among them: a board that comes back there is the board in use
    // returning.
    void PassOverOthers(const std::vector<HidDeviceInfo>& present, const std::string& inUse);
    // A board was taken: nothing is passed over any more.
    void Taken() { passedOver_.clear(); }

private:
    int vendorId_ = 0;
    int productId_ = 0;
    int release_ = 0;
    std::string choice_;
    std::set<std::string> passedOver_;
    std::vector<HidDeviceInfo> ambiguous_;
};

}  // namespace qmx
