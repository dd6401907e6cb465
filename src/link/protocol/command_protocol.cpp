/*
 * Turns a command code and its argument text into hexadecimal text, that text into bytes, and the
 * bytes into a fixed-size output report, with helpers for reading replies and logging. The steps
 * are separate pure functions that share no state. The caller passes each result to the next step.
 */
#include "command_protocol.h"

#include <algorithm>
#include <cstdio>

namespace qmx {

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a valid digit value, so -1 marks a character that is no digit.
    return -1;
}

}  // namespace

std::string BuildCommand(int code, const std::string& args) {
    if (code == CMD_DISCONNECT)
        return "01 00";
    if (code == CMD_CONNECT)
        return "01 01";
    if (code == CMD_PWM_FRAME_DATA)
        return {};
    // An int needs at most eight hexadecimal digits here, so the blank and the terminator also
    // fit.
    char head[16];
    std::snprintf(head, sizeof head, "%02x ", static_cast<unsigned>(code));
    return head + args;
}

std::vector<std::uint8_t> HexTextToBytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    const std::size_t length = text.size();
    std::size_t p = 0;
    while (p < length) {
        if (text[p] == ' ') {
            ++p;
            continue;
        }
        if (p + 1 >= length)
            break;  // a lone character at the very end is dropped
        char first;
        char second;
        // A third character that is not blank makes this a run of three, and the first is skipped:
        // "123" gives 0x23, while "12 3" gives 0x12 and drops the lone 3.
        if (p + 2 < length && text[p + 2] != ' ') {
            first = text[p + 1];
            second = text[p + 2];
            p += 3;
        } else {
            first = text[p];
            second = text[p + 1];
            p += 2;
        }
        const int high = HexDigitValue(first);
        const int low = HexDigitValue(second);
        // The bytes converted so far are kept and returned, with no sign to the caller that the
        // text ended early.
        if (high < 0 || low < 0)
            break;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

Report FrameOutputReport(std::span<const std::uint8_t> bytes, bool* truncated) {
    Report report{};
    // With 70 bytes, 64 are copied to indexes 1 to 64, which fills the 65-byte report exactly.
    const std::size_t count = std::min(bytes.size(), MAX_COMMAND_BYTES);
    std::copy_n(bytes.begin(), count, report.begin() + 1);
    if (truncated != nullptr)
        *truncated = bytes.size() > MAX_COMMAND_BYTES;
    return report;
}

std::optional<int> ParseConnectReply(std::span<const std::uint8_t> report) {
    // Keeps the reads of bytes 1 and 2 inside the span.
    if (report.size() < 3)
        return std::nullopt;
    if (report[1] != 0x01 || report[2] == 0)
        return std::nullopt;
    return static_cast<int>(report[2]);
}

std::string DumpBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
        out.push_back(' ');
    }
    return out;
}

bool IsSettingCommand(std::uint8_t code) {
    switch (code) {
        case CMD_SWX_PULLDOWN:
        case CMD_CSX_PULLDOWN:
        case CMD_EVB_MODE:
        case CMD_GLOBAL_CURRENT:
        case CMD_AUDIO_GAIN:
        case CMD_AUDIO_SAMPLE_TIME:
            return true;
        default:
            return false;
    }
}

}  // namespace qmx
