// Offline sub-commands: command texts, reports, frame encoding and pattern file normalising,
// with no board attached.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "abm_encoding.h"
#include "chip_table.h"
#include "cli_args.h"
#include "command_protocol.h"
#include "commands.h"
#include "data_commands.h"
#include "frame_store.h"
#include "pattern_file.h"
#include "table_io.h"

namespace qmxctl {

namespace {

// Converts the command text to bytes and prints the report as a dump. The note about cut bytes
// goes to standard error, so standard output carries the dump alone.
void PrintReport(const std::string& text) {
    const auto bytes = qmx::HexTextToBytes(text);
    bool truncated = false;
    const qmx::Report report = qmx::FrameOutputReport(bytes, &truncated);
    if (truncated) {
        std::cerr << "qmxctl: the text converts to " << bytes.size()
                  << " bytes; the report carries the first " << qmx::MAX_COMMAND_BYTES << "\n";
    }
    std::cout << qmx::DumpBytes(report) << "\n";
}

int RunCommand(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return Usage("command needs CODE [ARGTEXT]");
    // Decimal and hex are both accepted, so 12 and 0x0c give the same command. The range check
    // comes before the cast to int below.
    const auto code = ParseNumber(args[1]);
    if (!code || *code < 0 || *code > 0xFF)
        return Usage("CODE must be a number 0..255 (decimal or 0x hex), not '" + args[1] + "'");
    std::string argText;
    // The remaining arguments are joined with single spaces, so unquoted text works: command 12 a
    // b has the argument text "a b". Without further arguments it stays empty.
    for (std::size_t i = 2; i < args.size(); ++i)
        argText += (i > 2 ? " " : "") + args[i];
    const std::string text = qmx::BuildCommand(static_cast<int>(*code), argText);
    std::cout << text << "\n";
    PrintReport(text);
    return kExitOk;
}

int RunReport(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return Usage("report needs exactly one TEXT argument");
    PrintReport(args[1]);
    return kExitOk;
}

int RunAbmStart(const std::vector<std::string>& args) {
    // args holds the sub-command name as well, hence the 1 added here and taken off in the
    // message. The size is at least 1, so the subtraction cannot wrap.
    if (args.size() != 1 + qmx::ABM_PARAMETER_COUNT)
        return Usage("abm-start needs 21 values, got " + std::to_string(args.size() - 1));
    qmx::AbmParameters values{};
    for (int i = 0; i < qmx::ABM_PARAMETER_COUNT; ++i) {
        // Value i stands one place further on in args, after the name. The message counts from 1
        // too, so the first bad value is called "value 1".
        const std::string& text = args[static_cast<std::size_t>(i) + 1];
        const auto value = ParseNumber(text);
        if (!value || *value < 0 || *value > 0xFF)
            return Usage("value " + std::to_string(i + 1) + " must be 0..255, not '" + text + "'");
        values[static_cast<std::size_t>(i)] = static_cast<int>(*value);
    }
    std::cout << qmx::BuildCommand(qmx::CMD_ABM_START, qmx::BuildAbmParameters(values)) << "\n";
    return kExitOk;
}

// The arguments shared by encode-frame and normalize. A chipType of -1 means that --chip has not
// been given.
struct PatternArgs {
    int chipType = -1;
    int frame = 0;
    std::vector<std::string> files;
};

// Reads --chip MODEL, --frame N (when allowed) and the file arguments.
std::optional<PatternArgs> ParsePatternArgs(const std::vector<std::string>& args, bool frameAllowed,
                                            std::size_t fileCount, int& status) {
    // Goes through the arguments once, with options and files in any order. Each failure sets
    // status and returns nothing, so the callers can return status directly.
    PatternArgs parsed;
    std::set<std::string> seen;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Where --frame is not allowed it falls through to the branch for unknown options, so
        // normalize refuses it by name.
        if (arg == "--chip" || (arg == "--frame" && frameAllowed)) {
            if (!FirstTime(seen, arg, status))
                return std::nullopt;
            if (i + 1 >= args.size()) {
                status = Usage(arg + " needs a value");
                return std::nullopt;
            }
            // Steps over the value as it is read, so the loop does not take it for a file name.
            const std::string& value = args[++i];
            if (arg == "--chip") {
                parsed.chipType = ParseChipOption(value, status);
                if (parsed.chipType < 0)
                    return std::nullopt;
            } else {
                const auto frame =
                    ParseBoundedOption("--frame", value, 0, qmx::FRAME_COUNT - 1, status);
                if (!frame)
                    return std::nullopt;
                parsed.frame = *frame;
            }
        } else if (arg.starts_with("--")) {
            status = Usage("unknown option '" + arg + "' for " + args[0]);
            return std::nullopt;
        } else {
            parsed.files.push_back(arg);
        }
    }
    if (parsed.chipType < 0) {
        status = Usage(args[0] + " needs --chip MODEL");
        return std::nullopt;
    }
    // The exact number is required: encode-frame takes one file, normalize an input and an output.
    if (parsed.files.size() != fileCount) {
        status = Usage(args[0] + " needs " + std::to_string(fileCount) + " file argument(s)");
        return std::nullopt;
    }
    return parsed;
}

// Loads a file into an all-zero table as Load Data would; reports a failed check on stderr.
bool LoadInto(qmx::CFrameStore& store, const std::string& path, int chipType) {
    const qmx::PatternResult result = qmx::LoadPatternFile(path, store, chipType);
    if (!result.ok())
        std::cerr << result.message << "\n";
    return result.ok();
}

// Prints the data commands of a single frame, one per line. A file that fails its check ends the
// command before anything is printed.
int RunEncodeFrame(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParsePatternArgs(args, true, 1, status);
    if (!parsed)
        return status;
    qmx::CFrameStore store;
    if (!LoadInto(store, parsed->files[0], parsed->chipType))
        return kExitCheckFailed;
    // BuildDataCommands takes no frame number; the frame to encode is the store's current one, so
    // it has to be set before the call.
    store.SetCurrentFrame(parsed->frame);
    const qmx::AbmModeTables noAbm;
    for (const std::string& text :
         qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, store, parsed->chipType, noAbm))
        std::cout << text << "\n";
    return kExitOk;
}

// Loads and saves with no change to the table in between. A failed load returns before the output
// file is touched, and a failed save gives the same exit status.
int RunNormalize(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParsePatternArgs(args, false, 2, status);
    if (!parsed)
        return status;
    qmx::CFrameStore store;
    if (!LoadInto(store, parsed->files[0], parsed->chipType))
        return kExitCheckFailed;
    return SaveTable(parsed->files[1], store, parsed->chipType) ? kExitOk : kExitCheckFailed;
}

}  // namespace

// Returns false for a name that is not in this group and leaves exitStatus alone, which lets main
// try the next group. True means only that the command was run; whether it succeeded is in
// exitStatus. args must hold at least the name, since at(0) throws on an empty list.
bool RunOfflineCommand(const std::vector<std::string>& args, int& exitStatus) {
    const std::string& name = args.at(0);
    if (name == "command")
        exitStatus = RunCommand(args);
    else if (name == "report")
        exitStatus = RunReport(args);
    else if (name == "encode-frame")
        exitStatus = RunEncodeFrame(args);
    else if (name == "normalize")
        exitStatus = RunNormalize(args);
    else if (name == "abm-start")
        exitStatus = RunAbmStart(args);
    else
        return false;
    return true;
}

// The count of 21 values and the 65-byte size are written out as text here, so they have to be
// kept in step with the constants by hand.
std::string OfflineUsage() {
    return "  command CODE [ARGTEXT]      command text and its 65-byte report (CODE: 12 or 0x0c)\n"
           "  report TEXT                 the 65-byte output report of a command text\n"
           "  encode-frame --chip MODEL FILE [--frame N]\n"
           "                              frame data commands (09) of frame N of a pattern file\n"
           "  normalize --chip MODEL IN OUT\n"
           "                              load a pattern file and save it again as the tool does\n"
           "  abm-start V1 ... V21        the ABM start command for 21 parameter values\n";
}

}  // namespace qmxctl
