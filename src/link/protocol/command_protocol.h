// Board command protocol: command texts, their conversion to bytes, output report framing,
// recognition of the board's connect reply and the dump form used by the log.
// Plain C++ with no Qt and no platform dependency.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qmx {

// Length of every HID report on the wire: report id plus 64 payload bytes.
inline constexpr std::size_t REPORT_LENGTH = 65;
// Payload capacity of one output report.
inline constexpr std::size_t MAX_COMMAND_BYTES = 64;

using Report = std::array<std::uint8_t, REPORT_LENGTH>;

// Codes passed to BuildCommand. CMD_DISCONNECT and CMD_CONNECT both travel as byte 01; the
// builder tells them apart by the codes 0 and 1.
enum CommandCode : int {
    CMD_DISCONNECT = 0x00,
    CMD_CONNECT = 0x01,
    CMD_SWX_PULLDOWN = 0x02,
    CMD_CSX_PULLDOWN = 0x03,
    CMD_EVB_MODE = 0x04,
    CMD_GLOBAL_CURRENT = 0x05,
    CMD_ALL_ON = 0x06,
    CMD_ALL_OFF = 0x07,
    CMD_PWM_RESET = 0x08,
    CMD_PWM_FRAME_DATA = 0x09,
    CMD_ABM_MODE_DATA = 0x0b,
    CMD_ABM_START = 0x0c,
    CMD_ABM_RESET = 0x0d,
    CMD_ABM_CLEAR = 0x0e,
    CMD_AUDIO_SWITCH = 0x0f,
    CMD_AUDIO_GAIN = 0x13,
    CMD_AUDIO_SAMPLE_TIME = 0x14,
};

// The command text for a code and an already formatted argument text.
// Code 0 gives "01 00", code 1 gives "01 01", code 9 gives "" (frame data is built elsewhere);
// any other code gives the code as "%02x", a blank and the argument text as passed.
std::string BuildCommand(int code, const std::string& args);

// Converts a command text to its bytes by the scanning rules of the protocol: blanks are skipped,
// a run of three digits uses its last two, and conversion stops at the first non-digit where a
// digit is expected or at a lone digit at the end. The result may be longer than one report holds.
std::vector<std::uint8_t> HexTextToBytes(const std::string& text);

// Frames command bytes as an output report: byte 0 is the report id 0x00, the bytes follow from
// byte 1, the rest is zero. A command longer than MAX_COMMAND_BYTES is cut to its first 64 bytes
// so that nothing is ever written past the report; *truncated tells the caller when that happened.
Report FrameOutputReport(std::span<const std::uint8_t> bytes, bool* truncated = nullptr);

// The LED arrangement code of a connect reply (byte 1 == 0x01, byte 2 != 0), or nothing.
// Reports shorter than three bytes are never a reply.
std::optional<int> ParseConnectReply(std::span<const std::uint8_t> report);

// True for the codes whose command sets one value on the board (pull-downs, board mode, global
// current, audio gain and sample time): of several such commands in a row only the newest
// matters to the board.
bool IsSettingCommand(std::uint8_t code);

// Dump form of the log: each byte as two upper-case hexadecimal digits followed by one blank.
std::string DumpBytes(std::span<const std::uint8_t> bytes);

}  // namespace qmx
