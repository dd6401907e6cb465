// Auto-breath encoding: time and phase codes with their texts, the 21-byte ABM parameter block,
// the colour-to-mode rule and the process-wide ABM mode tables sent with command 0b.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qmx {

// Texts of the time codes: code i is the list index i. T1..T3 use codes 0..7, T4 codes 0..9.
inline constexpr std::array<std::string_view, 10> kAbmTimeTexts{
    "0.21 s", "0.42 s",  "0.84 s",  "1.68 s",  "3.36 s",
    "6.72 s", "13.44 s", "26.88 s", "53.76 s", "107.52 s"};
inline constexpr int ABM_T123_CODE_COUNT = 8;
inline constexpr int ABM_T4_CODE_COUNT = 10;
// START phase codes 0..3 and STOP codes 0..1, in code order.
inline constexpr std::array<std::string_view, 4> kAbmStartTexts{"T1", "T2", "T3", "T4"};
inline constexpr std::array<std::string_view, 2> kAbmStopTexts{"End of T1", "End of T3"};

// LED mode codes.
inline constexpr int LED_MODE_PWM = 0;
inline constexpr int LED_MODE_ABM1 = 1;
inline constexpr int LED_MODE_ABM2 = 2;
inline constexpr int LED_MODE_ABM3 = 3;

// Initial colours of ABM-1, ABM-2, ABM-3 (colour words 0x00BBGGRR).
inline constexpr std::array<std::uint32_t, 3> kAbmInitialColors{0x0000FF, 0x00FF00, 0xFF0000};

// The seven settings of one ABM, in block order, and their defaults.
inline constexpr int ABM_FIELDS_PER_MODE = 7;
inline constexpr int ABM_PARAMETER_COUNT = 21;
inline constexpr std::array<int, ABM_FIELDS_PER_MODE> kAbmDefaultSettings{2, 0, 2, 2, 0, 1, 2};
using AbmParameters = std::array<int, ABM_PARAMETER_COUNT>;

// value as upper-case hexadecimal with at least two digits ("%02X").
std::string HexText(int value);

// The argument text of CMD_ABM_START: the HexText of each of the 21 values (each taken as one
// byte, value AND 0xFF) joined by single blanks; always 62 characters.
std::string BuildAbmParameters(const AbmParameters& values);

// 1, 2 or 3 for the first ABM colour equal to the cell colour, else 0.
int ModeOfColor(std::uint32_t cell, std::uint32_t abm1, std::uint32_t abm2, std::uint32_t abm3);

// The three ABM mode tables: 192 entries for chip type 0, 96 shared by chip types 1 and 2,
// 144 for chip type 3. Chip types 4 and 5 have none of their own.
class AbmModeTables {
public:
    // Row width of the table a chip type is updated into; 0 for chip types 4 and 5.
    static int RowWidth(int chipType);

    // The table command 0b sends for a chip type: type 0 and 3 their own, every other the 96 one.
    std::span<std::uint8_t> Table(int chipType);
    std::span<const std::uint8_t> Table(int chipType) const;
    // Row width of Table(chipType): 16, 12 or 8.
    static int TableRowWidth(int chipType);

    // For chip types 0..3: ModeOfColor of cell (r, c) into index r * w + c for the twelve rows.
    // Chip types 4 and 5 store nothing.
    void UpdateFromColors(int chipType,
                          const std::function<std::uint32_t(int row, int column)>& cell,
                          const std::array<std::uint32_t, 3>& abmColors);
    // The same with the cell colours row-major (row * w + column); cells past the end read as 0.
    void UpdateFromColors(int chipType, std::span<const std::uint32_t> cells,
                          const std::array<std::uint32_t, 3>& abmColors);

private:
    std::array<std::uint8_t, 192> type0_{};
    std::array<std::uint8_t, 96> type12_{};
    std::array<std::uint8_t, 144> type3_{};
};

// The process-wide ABM mode tables, used by the user-interface thread only.
AbmModeTables& ModeTables();

}  // namespace qmx

namespace qmx {

// The table rule on the process-wide ABM mode tables.
inline void UpdateModeTableFromColors(int chipType,
                                      const std::function<std::uint32_t(int row, int column)>& cell,
                                      const std::array<std::uint32_t, 3>& abmColors) {
    ModeTables().UpdateFromColors(chipType, cell, abmColors);
}
inline void UpdateModeTableFromColors(int chipType, std::span<const std::uint32_t> cells,
                                      const std::array<std::uint32_t, 3>& abmColors) {
    ModeTables().UpdateFromColors(chipType, cells, abmColors);
}

}  // namespace qmx
