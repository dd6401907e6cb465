/*
 * Checks the conversion between command text and bytes by comparing it with a second, simple
 * scanner and by converting back and forth. One input is split into a code byte and a text; the
 * text's bytes are compared, framed as a report, dumped and read again, and then the command built
 * from code and text goes through the same scan and framing. The first property that fails ends
 * the check with its description.
 */
#include <algorithm>
#include <string_view>

#include "command_protocol.h"
#include "fuzz_checks.h"

namespace qmx::fuzz {

namespace {

int Digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61).
    const char lower = static_cast<char>(c | 0x20);
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// The scanning rules, read straight from their description.
std::vector<std::uint8_t> ReferenceBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t p = 0;
    const std::size_t length = text.size();
    while (p < length) {
        if (text[p] == ' ') {
            ++p;
            continue;
        }
        // A single character left at the end makes no pair and ends the scan.
        if (p + 1 >= length)
            break;
        std::size_t at = p;
        // When a third character follows directly, the first is skipped: "123" gives 0x23, not
        // 0x12, and the scan goes on after the 3.
        if (p + 2 < length && text[p + 2] != ' ')
            at = p + 1;
        const int high = Digit(text[at]);
        const int low = Digit(text[at + 1]);
        // A bad digit ends the whole scan but keeps the bytes found so far. A blank as second
        // character counts as bad too.
        if (high < 0 || low < 0)
            break;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
        p = at + 2;
    }
    return out;
}

std::string CheckFraming(const std::vector<std::uint8_t>& bytes) {
    bool truncated = false;
    const Report report = FrameOutputReport(bytes, &truncated);
    if (report[0] != 0)
        return "report id is not 0";
    // Bytes beyond MAX_COMMAND_BYTES are cut off, so only the first n can be expected after the
    // report id.
    const std::size_t n = std::min(bytes.size(), MAX_COMMAND_BYTES);
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                    report.begin() + 1))
        return "report does not carry the command bytes";
    if (std::any_of(report.begin() + 1 + static_cast<std::ptrdiff_t>(n), report.end(),
                    [](std::uint8_t b) { return b != 0; }))
        return "report is not zero after the command";
    if (truncated != (bytes.size() > MAX_COMMAND_BYTES))
        return "truncation flag is wrong";
    return {};
}

}  // namespace

std::string CheckHexTextInput(std::span<const std::uint8_t> data) {
    // Without a code byte there is nothing to check, and size() - 1 below would wrap around.
    if (data.empty())
        return {};
    const int code = data[0];
    const std::string text(reinterpret_cast<const char*>(data.data() + 1), data.size() - 1);

    const std::vector<std::uint8_t> bytes = HexTextToBytes(text);
    if (bytes != ReferenceBytes(text))
        return "HexTextToBytes differs from the reference scanner";
    // Each byte uses up at least two characters of the text.
    if (bytes.size() > text.size() / 2)
        return "more bytes than pairs of characters";
    if (std::string problem = CheckFraming(bytes); !problem.empty())
        return problem;

    // The dump form of the bytes reads back as the same bytes, in either case.
    const std::string dump = DumpBytes(bytes);
    if (dump.size() != bytes.size() * 3)
        return "dump has the wrong length";
    if (HexTextToBytes(dump) != bytes)
        return "dump does not convert back";
    std::string lower = dump;
    std::ranges::transform(lower, lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'F' ? char(c | 0x20) : c; });
    if (HexTextToBytes(lower) != bytes)
        return "lower-case dump does not convert back";

    // A built command starts with its code byte, then the argument text's own bytes.
    const std::string command = BuildCommand(code, text);
    const std::vector<std::uint8_t> commandBytes = HexTextToBytes(command);
    if (code == CMD_DISCONNECT || code == CMD_CONNECT) {
        if (commandBytes != std::vector<std::uint8_t>{0x01, static_cast<std::uint8_t>(code)})
            return "connect or disconnect does not convert to 01 0x";
    } else if (code == CMD_PWM_FRAME_DATA) {
        if (!command.empty())
            return "code 9 built a text";
    } else {
        // The blank after the code ends its token, so the text scans exactly as on its own.
        std::vector<std::uint8_t> expected{static_cast<std::uint8_t>(code)};
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        if (commandBytes != expected)
            return "built command is not its code followed by the argument bytes";
    }
    // The built command can be one byte longer than its argument, so an argument of exactly
    // MAX_COMMAND_BYTES bytes fits in the first framing check and is truncated in this one.
    return CheckFraming(commandBytes);
}

}  // namespace qmx::fuzz
