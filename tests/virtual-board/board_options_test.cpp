/*
 * Calls the virtual board's option parser, help text and record formatter directly, with no
 * program started. ParseBoardOptions gets the arguments without a program name and gives back
 * either options or an error text, so the tests make sure options are present before reading them.
 * The default ids, release and name also make up the socket file name that the process tests wait
 * for, so a changed default shows up there too.
 */
#include "board_options.h"

#include <gtest/gtest.h>

#include "command_protocol.h"
#include "record_line.h"

namespace qmx::vboard {
namespace {

TEST(BoardOptions, DefaultsMatchTheRealBoard) {
    const auto parsed = ParseBoardOptions({});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->name, "board");
    EXPECT_EQ(parsed.options->serial, "");  // the name
    EXPECT_EQ(parsed.options->arrangement, 1);
    EXPECT_EQ(parsed.options->vendorId, 0x0483);
    EXPECT_EQ(parsed.options->productId, 0x5750);
    EXPECT_EQ(parsed.options->release, 0x0200);
    EXPECT_TRUE(parsed.options->recordFile.empty());
}

TEST(BoardOptions, EveryOptionIsRead) {
    const auto parsed = ParseBoardOptions({"--name",
                                           "bench-2.a_b",
                                           "--serial",
                                           "SN-0042",
                                           "--arrangement",
                                           "6",
                                           "--vid",
                                           "0x1234",
                                           "--pid",
                                           "ABCD",
                                           "--release",
                                           "1",
                                           "--record",
                                           "r.txt",
                                           "--no-answer",
                                           "--answer-delay",
                                           "250",
                                           "--report-delay",
                                           "1",
                                           "--flood",
                                           "500",
                                           "--headless"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const BoardOptions& o = *parsed.options;
    EXPECT_EQ(o.name, "bench-2.a_b");
    EXPECT_EQ(o.serial, "SN-0042");
    EXPECT_EQ(o.arrangement, 6);
    EXPECT_EQ(o.vendorId, 0x1234);
    EXPECT_EQ(o.productId, 0xABCD);
    EXPECT_EQ(o.release, 1);
    EXPECT_EQ(o.recordFile, "r.txt");
    EXPECT_TRUE(o.noAnswer);
    EXPECT_EQ(o.answerDelayMs, 250);
    EXPECT_EQ(o.reportDelayMs, 1);
    EXPECT_EQ(o.floodHz, 500);
    EXPECT_TRUE(o.headless);
}

TEST(BoardOptions, BadOptionsAreRefusedWithAMessage) {
    // The numbers sit just outside what is accepted: arrangements run from 1 to 6, and ids are
    // read as hexadecimal with or without 0x, so 12345 would be 0x12345 and not fit 16 bits.
    // 99999999999 is too large for a 32-bit integer. The lone --flood lacks its value.
    const std::vector<std::vector<std::string>> cases{
        {"--arrangement", "0"},
        {"--arrangement", "7"},
        {"--arrangement", "x"},
        {"--vid", "12345"},
        {"--pid", "xyz"},
        {"--name", "a/b"},
        {"--name", ""},
        {"--serial", "a@b"},
        {"--serial", ""},
        {"--flood"},
        {"--answer-delay", "-1"},
        {"--bogus"},
        {"extra"},
        {"--report-delay", "99999999999"},
    };
    for (const auto& args : cases) {
        const auto parsed = ParseBoardOptions(args);
        EXPECT_FALSE(parsed.options) << args[0];
        EXPECT_FALSE(parsed.error.empty()) << args[0];
    }
}

TEST(RecordLine, TimeThenUpperCaseBytesSeparatedBySingleBlanks) {
    Report report{};
    report[1] = 0x0c;
    report[2] = 0xab;
    report[64] = 0xff;
    const std::string line = FormatRecordLine(1234567, report);
    // Byte 0 is part of the line although nothing sets it. With three bytes here, 61 zeros for
    // indexes 3 to 63 and the final FF, the line holds 65 bytes and ends without a blank.
    std::string expected = "1234567 00 0C AB";
    for (int i = 3; i < 64; ++i)
        expected += " 00";
    expected += " FF";
    EXPECT_EQ(line, expected);
}

TEST(BoardOptions, HelpNamesTheChipOfEveryArrangementNumber) {
    const std::string help = BoardHelp();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the help begins with the usage text.
    EXPECT_EQ(help.rfind(BoardUsage(), 0), 0u);
    const char* lines[] = {"  1  4034  12 x 16", "  2  4048  12 x 8", "  3  4052  12 x 8",
                           "  4  4065  12 x 12", "  5  4021  9 x 16", "  6  4027  9 x 16"};
    for (const char* line : lines)
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
}

}  // namespace
}  // namespace qmx::vboard
