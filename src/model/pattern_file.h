// Pattern files: the 400 frames of one chip type's frame table as ASCII text.
//
// Writing gives the exact bytes the format fixes: version line, chip comment line, the
// "PWM data" comment, then for each frame its comment and V values as "0x%02X, ", L per line,
// CR LF line ends, no line end after the last value.
//
// Reading checks the first two lines (trimmed) against the version line and the chip comment line
// of the selected chip type and then reads every value of the data lines in order. Comment lines
// ("/*" after trimming) and empty lines are skipped; a data line is split at commas; each field is
// read like wcstol with base 16 (blanks, sign, optional 0x, hex digits up to the first other
// character, saturating at the 32-bit signed range) and its low 8 bits are stored.
//
// Behaviour where the file is damaged or the system fails:
// - Values are counted, not lines: value n of the file goes to position n % V of frame n / V. A
//   line with more fields than the current frame has room for therefore carries its remaining
//   values into the following frame; this keeps a file whose lines hold a different number of
//   values loadable as long as the values come in order. Nothing past frame 399 is written;
//   reading stops there.
// - Reading is a stream parse with bounded memory: no line is ever held whole. A check line fails
//   at its first character that departs from the expected text, so a file of something else is
//   refused after a few bytes whatever its size. A line longer than 16 MiB (the tool writes lines
//   of about 100 bytes) refuses the file: on a check line with that line's message, on any later
//   line with the "does not match" message. Otherwise a NUL byte or other binary junk in a data
//   line is an ordinary character that is not a hex digit.
// - The table is changed only when reading succeeds: a failed check, a file that cannot be opened
//   (missing, a folder, a pipe or device, no permission) or a read error leaves it untouched and
//   gives a message.
// - Saving goes through SaveFile (atomic_file.h): only a regular file is replaced, and only once
//   the new one is completely written and synced; a failed save leaves any previous file intact.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qmx {

class CFrameStore;
class JobProgress;

inline constexpr std::string_view PATTERN_FILE_VERSION = "v1.00";

// Texts of the file dialogs and message boxes around loading and saving.
inline constexpr std::string_view kPatternFileFilter =
    "QMX40XX config file(*.kovi)|*.kovi|Text Document file(*.txt)|*.txt|*.*|*.*||";
inline constexpr std::string_view kPatternFileDefaultExtension = "*.kovi";
inline constexpr std::string_view kPatternFileInitialName = "QMX40XX Config";
inline constexpr std::string_view kPatternLoadCaption = "Load data";

inline constexpr std::string_view kMsgFileDoesNotMatch =
    "Configuration file does not match, load data failure!";
inline constexpr std::string_view kMsgVersionDoesNotMatch =
    "Configuration file version number does not match, load data failure!";
inline constexpr std::string_view kMsgChipTypeDoesNotMatch =
    "Configuration file chip type does not match, load data failure!";

enum class PatternStatus {
    Ok,
    FileDoesNotMatch,  // the file has no line at all
    VersionMismatch,   // first line is not the version line
    ChipTypeMismatch,  // second line is not the selected chip type's comment line
    LineTooLong,       // a line after the check lines is longer than any pattern file has
    CannotOpen,        // the file cannot be opened for reading
    CannotRead,        // reading failed part way
    CannotWrite,       // the file or stream cannot be written
    Cancelled,         // the user stopped the reading
};

struct PatternResult {
    PatternStatus status = PatternStatus::Ok;
    std::string message;  // empty on success
    std::string note;     // a remark on a successful save for the log (a file written in place)
    bool ok() const { return status == PatternStatus::Ok; }
};

// "/* Version# v1.00 */"
std::string PatternVersionLine();
// "/* Chip QMX 4034 */" ... for chip types 0..5.
std::string PatternChipLine(int chipType);

// The whole file text for the chip type's table, and its length.
std::string FormatPatternFile(const CFrameStore& store, int chipType);
std::size_t PatternFileSize(int chipType);

PatternResult WritePatternFile(std::ostream& out, const CFrameStore& store, int chipType);
PatternResult ReadPatternFile(std::istream& in, CFrameStore& store, int chipType);
PatternResult ReadPatternText(std::string_view text, CFrameStore& store, int chipType);

// Save Data and Load Data on a path chosen by the user.
PatternResult SavePatternFile(const std::filesystem::path& path, const CFrameStore& store,
                              int chipType);
PatternResult LoadPatternFile(const std::filesystem::path& path, CFrameStore& store, int chipType);

// Load Data's reading without a store, for a worker thread: on success `values` holds the
// positions the file gave, from position 0 of the chip type's table on; the positions after them
// keep what they have when the read is applied.
struct PatternRead {
    PatternResult result;
    std::vector<std::uint8_t> values;
};
// progress (may be null) gets the file's size and the bytes read; a cancel there stops the
// reading with status Cancelled and an empty message.
PatternRead ReadPatternPath(const std::filesystem::path& path, int chipType,
                            JobProgress* progress = nullptr);
// Puts the values of a successful read into the chip type's table; a failed one changes nothing.
void ApplyPatternRead(const PatternRead& read, CFrameStore& store, int chipType);

}  // namespace qmx
