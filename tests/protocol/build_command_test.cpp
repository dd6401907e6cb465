#include <gtest/gtest.h>

#include "command_protocol.h"

namespace qmx {
namespace {

TEST(BuildCommand, FixedAndFormattedTexts) {
    EXPECT_EQ(BuildCommand(CMD_DISCONNECT, "ff"), "01 00");
    EXPECT_EQ(BuildCommand(CMD_CONNECT, "ff"), "01 01");
    EXPECT_EQ(BuildCommand(CMD_PWM_FRAME_DATA, "01 02"), "");
    EXPECT_EQ(BuildCommand(12, "02 00 02"), "0c 02 00 02");
    EXPECT_EQ(BuildCommand(5, "ff"), "05 ff");
    EXPECT_EQ(BuildCommand(8, ""), "08 ");
}

}  // namespace
}  // namespace qmx
