// Data commands: a frame of PWM values (code 09) or an ABM mode table (code 0b) cut into texts of
// 64 byte values each: the code, a segment byte (01, 02, ..., ff for the last) and 62 values.
// The rows are taken from the last to the first; the last text is filled up with zeros.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qmx {

class CFrameStore;
class AbmModeTables;

// Codes of the two data commands (the same bytes as CMD_PWM_FRAME_DATA and CMD_ABM_MODE_DATA).
inline constexpr int DATA_CODE_PWM_FRAME = 0x09;
inline constexpr int DATA_CODE_ABM_MODE = 0x0b;
inline constexpr int DATA_VALUES_PER_COMMAND = 62;
// Length of every data command text: 64 tokens of two digits and 63 blanks.
inline constexpr std::size_t DATA_COMMAND_TEXT_LENGTH = 191;

// The series for the current chip type, from the process-wide frame store's current frame
// (code 09) or the process-wide ABM mode table (code 0b). Any other code gives an empty list.
std::vector<std::string> BuildDataCommands(int code);

// The series for a given store and ABM tables: code 09 takes the current frame of chipType's
// table, code 0b the mode table chipType sends.
std::vector<std::string> BuildDataCommands(int code, const CFrameStore& store, int chipType,
                                           const AbmModeTables& abm);

// The series of any table of values forming rows of rowWidth values. Codes other than 09 and 0b,
// a row width below 1 or an empty table give an empty list.
std::vector<std::string> BuildDataCommands(int code, std::span<const std::uint8_t> values,
                                           int rowWidth);

}  // namespace qmx
