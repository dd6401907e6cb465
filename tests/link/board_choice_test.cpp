// Which board a search may take, on its own: the identity, the user's choice, the board in use,
// and the boards passed over since the board in use went away.
#include <gtest/gtest.h>

#include "board_choice.h"

namespace qmx::test {
namespace {

HidDeviceInfo Board(const std::string& path, const std::string& serial = {},
                    const std::string& product = {}, int release = 0x0200) {
    return {path, 0x0483, 0x5750, release, serial, product};
}

std::vector<std::string> Paths(const std::vector<HidDeviceInfo>& devices) {
    std::vector<std::string> paths;
    for (const HidDeviceInfo& device : devices)
        paths.push_back(device.path);
    return paths;
}

struct ChoiceCase {
    const char* name;
    std::string choice;
    std::string inUse;
    std::vector<std::string> candidates;
    bool ambiguous;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class BoardChoiceCases : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(BoardChoiceCases, GiveTheBoardsASearchMayTake) {
    const ChoiceCase& c = GetParam();
    const std::vector<HidDeviceInfo> present{
        Board("/dev/hidraw0", "SN1", "Eval"),
        Board("/dev/hidraw1", "dup", "Eval"),
        Board("/dev/hidraw2", "SN3", "Eval", 0x0100),  // another release: never taken
        Board("virtual:/b/0483-5750-0200-dup@SN4.sock", "SN4", "dup"),
        Board("virtual:/b/0483-5750-0200-left.sock", "left", "left"),
    };
    BoardChoicePolicy policy;
    policy.SetIdentity(0x0483, 0x5750, 0x0200);
    policy.SetChoice(c.choice);
    EXPECT_EQ(Paths(policy.Candidates(present, c.inUse)), c.candidates);
    EXPECT_EQ(!policy.Ambiguous().empty(), c.ambiguous);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardChoiceCases,
    ::testing::Values(
        ChoiceCase{"AnyMatchingBoardInOrder",
                   "",
                   "",
                   {"/dev/hidraw0", "/dev/hidraw1", "virtual:/b/0483-5750-0200-dup@SN4.sock",
                    "virtual:/b/0483-5750-0200-left.sock"},
                   false},
        ChoiceCase{"TheBoardInUseOnly", "", "/dev/hidraw1", {"/dev/hidraw1"}, false},
        ChoiceCase{"BySerial", "SN1", "", {"/dev/hidraw0"}, false},
        ChoiceCase{"ByVirtualName", "left", "", {"virtual:/b/0483-5750-0200-left.sock"}, false},
        ChoiceCase{"ByPath", "/dev/hidraw1", "/dev/hidraw0", {"/dev/hidraw1"}, false},
        ChoiceCase{"AnotherReleaseIsNeverTaken", "SN3", "", {}, false},
        ChoiceCase{"ANameOneHasAndASerialAnotherHasTakesNeither", "dup", "", {}, true},
        ChoiceCase{
            "AnAmbiguousChoiceKeepsTheBoardInUse", "dup", "/dev/hidraw1", {"/dev/hidraw1"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardChoicePassOver, OthersPresentWhenTheBoardInUseWentWaitUntilTheyComeBackOrAreChosen) {
    BoardChoicePolicy policy;
    policy.SetIdentity(0x0483, 0x5750, 0x0200);
    const std::vector<HidDeviceInfo> both{Board("/dev/a"), Board("/dev/b")};
    policy.PassOverOthers(both, "/dev/a");
    // /dev/a went; /dev/b stayed and is not taken in its place, but /dev/a returning is.
    EXPECT_EQ(Paths(policy.Candidates({Board("/dev/b")}, "")), std::vector<std::string>{});
    EXPECT_EQ(Paths(policy.Candidates(both, "")), std::vector<std::string>{"/dev/a"});
    // /dev/b unplugged and plugged in again counts as arriving.
    policy.Candidates({Board("/dev/a")}, "");
    EXPECT_EQ(Paths(policy.Candidates({Board("/dev/b")}, "")), std::vector<std::string>{"/dev/b"});
    // A board chosen is taken although passed over.
    policy.PassOverOthers(both, "/dev/a");
    policy.SetChoice("/dev/b");
    EXPECT_EQ(Paths(policy.Candidates(both, "")), std::vector<std::string>{"/dev/b"});
}

}  // namespace
}  // namespace qmx::test
