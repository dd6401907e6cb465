/*
 * Follows a command from text to USB report and a board's answer back, using plain function calls
 * without a device. BuildCommand joins a command number and its argument into hex text,
 * HexTextToBytes scans that text into bytes, and FrameOutputReport lays them into a report of
 * fixed length. ParseConnectReply and DumpBytes cover the reading side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_protocol.h"

namespace qmx {
namespace {

// The connect and disconnect texts ignore the argument, and PWM frame data yields no text.
// Otherwise the number becomes two hex digits, 12 giving 0c, and the argument follows unchanged,
// so an empty one leaves a trailing blank.
TEST(BuildCommand, FixedAndFormattedTexts) {
    EXPECT_EQ(BuildCommand(CMD_DISCONNECT, "ff"), "01 00");
    EXPECT_EQ(BuildCommand(CMD_CONNECT, "ff"), "01 01");
    EXPECT_EQ(BuildCommand(CMD_PWM_FRAME_DATA, "01 02"), "");
    EXPECT_EQ(BuildCommand(12, "02 00 02"), "0c 02 00 02");
    EXPECT_EQ(BuildCommand(5, "ff"), "05 ff");
    EXPECT_EQ(BuildCommand(8, ""), "08 ");
    EXPECT_EQ(BuildCommand(CMD_AUDIO_SAMPLE_TIME, "0A"), "14 0A");
}

struct HexCase {
    const char* text;
    std::vector<std::uint8_t> bytes;
};

class HexTextToBytesTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexTextToBytesTest, ConvertsByTheScanningRules) {
    EXPECT_EQ(HexTextToBytes(GetParam().text), GetParam().bytes) << '"' << GetParam().text << '"';
}

// A lone digit or a non-hex character ends the scan and drops what follows: "05 9 07" gives only
// 05. Longer tokens keep the low byte, 123 giving 23. The row 1234 fits a scan of three digits at
// a time, where the 4 left over is a lone digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexTextToBytesTest,
    ::testing::Values(HexCase{"01 00", {0x01, 0x00}}, HexCase{"01 01", {0x01, 0x01}},
                      HexCase{"08 ", {0x08}}, HexCase{"0C 0a FF", {0x0C, 0x0A, 0xFF}},
                      HexCase{"  06   00 ", {0x06, 0x00}}, HexCase{"05 9", {0x05}},
                      HexCase{"07 123", {0x07, 0x23}}, HexCase{"07 100", {0x07, 0x00}},
                      HexCase{"05 9 07", {0x05}}, HexCase{"05 g1", {0x05}}, HexCase{"", {}},
                      HexCase{"   ", {}}, HexCase{"0", {}}, HexCase{"0c 02 00 02", {0x0c, 2, 0, 2}},
                      HexCase{"1234", {0x23}}));

// Counts up from 01, so a token's value equals its index in the framed report, where the id takes
// index 0.
std::string Tokens(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char token[4];
        std::snprintf(token, sizeof token, "%02x", (i + 1) & 0xFF);
        text += (i ? " " : "") + std::string(token);
    }
    return text;
}

TEST(FrameOutputReport, PlacesBytesAfterTheReportIdAndClearsTheRest) {
    const auto full = HexTextToBytes(Tokens(64));
    ASSERT_EQ(full.size(), 64u);
    // Starts as the opposite of the expected result, which proves that the call writes the flag.
    bool truncated = true;
    Report report = FrameOutputReport(full, &truncated);
    EXPECT_FALSE(truncated);
    EXPECT_EQ(report[0], 0x00);
    for (std::size_t i = 1; i < REPORT_LENGTH; ++i)
        EXPECT_EQ(report[i], i) << i;

    report = FrameOutputReport(HexTextToBytes("05 ff"));
    EXPECT_EQ(report[1], 0x05);
    EXPECT_EQ(report[2], 0xff);
    for (std::size_t i = 3; i < REPORT_LENGTH; ++i)
        EXPECT_EQ(report[i], 0) << i;

    report = FrameOutputReport(HexTextToBytes("08 "));
    EXPECT_EQ(report[1], 0x08);
    EXPECT_EQ(report[2], 0x00);

    EXPECT_EQ(FrameOutputReport(HexTextToBytes("")), Report{});
}

TEST(FrameOutputReport, CutsCommandsLongerThanOneReport) {
    const auto bytes = HexTextToBytes(Tokens(70));
    ASSERT_EQ(bytes.size(), 70u);
    bool truncated = false;
    const Report report = FrameOutputReport(bytes, &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(report[0], 0x00);
    EXPECT_EQ(report[64], 64);  // the 64th byte is the last that fits
    EXPECT_EQ(report.size(), REPORT_LENGTH);
}

TEST(ParseConnectReply, RecognisesOnlyAConnectReplyWithAnArrangement) {
    struct Case {
        std::vector<std::uint8_t> report;
        std::optional<int> code;
    };
    // Byte 1 must be 01 and byte 2 must not be zero; 9 is passed on as it is.
    const Case cases[] = {
        {{0x00, 0x01, 0x01}, 1},
        {{0x00, 0x01, 0x06}, 6},
        {{0x00, 0x01, 0x00}, std::nullopt},
        {{0x00, 0x02, 0x03}, std::nullopt},
        {{0x00, 0x01}, std::nullopt},
        {{0x00, 0x01, 0x09}, 9},  // the caller clamps the chip type
    };
    for (const Case& c : cases) {
        // Pads with AA to show that later bytes are ignored, but leaves the two-byte report short.
        std::vector<std::uint8_t> report = c.report;
        if (report.size() >= 3)
            report.resize(REPORT_LENGTH, 0xAA);
        EXPECT_EQ(ParseConnectReply(report), c.code);
    }
}

TEST(DumpBytes, TwoUpperCaseDigitsAndABlankPerByte) {
    EXPECT_EQ(DumpBytes(std::vector<std::uint8_t>{0x00, 0x0c, 0xAB, 0xff}), "00 0C AB FF ");
    EXPECT_EQ(DumpBytes({}), "");
}

}  // namespace
}  // namespace qmx
