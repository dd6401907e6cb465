// The frames sub-command: insert, duplicate, delete or move one frame of a pattern file, with the
// same frame operations as the tool's timeline.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "chip_table.h"
#include "cli_args.h"
#include "commands.h"
#include "frame_sequence.h"
#include "frame_store.h"
#include "table_io.h"

namespace qmxctl {

namespace {

// Applies one insert, duplicate, delete or move to the frames of a pattern file. RunFrames checks
// the operation name first, then the options are parsed, and ParseOp joins the name and the
// direction into one FrameSequenceOp. Only after that is IN loaded, its table changed in memory
// and the result saved as OUT. The later steps rely on this order, as they use args[1] without
// checking it again.
struct FramesArgs {
    int chipType = -1;
    // Has no default, unlike the frame of draw: 0 is a real frame, so a missing --frame must be
    // seen as missing and refused.
    std::optional<int> frame;
    std::optional<int> by;  // move: -1 earlier, +1 later
    std::string byOption;   // --by, --earlier or --later, whichever was given
    std::vector<std::string> files;
};

std::optional<FramesArgs> ParseFramesArgs(const std::vector<std::string>& args, int& status) {
    FramesArgs parsed;
    std::set<std::string> seen;
    // Starts at 2 because args[0] is frames and args[1] is the operation.
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The three spellings share one slot, so that two different ones are refused even where
        // they agree, such as --by +1 with --later.
        if ((arg == "--by" || arg == "--earlier" || arg == "--later") &&
            !NoConflict(parsed.byOption, arg, status))
            return std::nullopt;
        if (arg == "--earlier" || arg == "--later") {
            // Both words are stored as the number --by would give, so ParseOp only has to look at
            // the sign.
            parsed.by = arg == "--earlier" ? -1 : 1;
        } else if (arg == "--chip" || arg == "--frame" || arg == "--by") {
            if (!FirstTime(seen, arg, status))
                return std::nullopt;
            if (i + 1 >= args.size()) {
                status = Usage(arg + " needs a value");
                return std::nullopt;
            }
            const std::string& text = args[++i];
            if (arg == "--chip") {
                parsed.chipType = ParseChipOption(text, status);
                if (parsed.chipType < 0)
                    return std::nullopt;
            } else if (arg == "--frame") {
                const auto frame =
                    ParseBoundedOption("--frame", text, 0, qmx::FRAME_COUNT - 1, status);
                if (!frame)
                    return std::nullopt;
                parsed.frame = *frame;
            } else {
                // "+1" is how a user writes "one later".
                const auto by = ParseNumber(text.starts_with('+') ? text.substr(1) : text);
                // The plus sign has been cut off above, so +1 and 1 both pass as 1. 0 and 2 are
                // refused, as a frame moves by one place at a time.
                if (!by || (*by != -1 && *by != 1)) {
                    status = Usage("--by must be -1 or +1, not '" + text + "'");
                    return std::nullopt;
                }
                parsed.by = static_cast<int>(*by);
            }
        } else if (arg.starts_with("--")) {
            status = Usage("unknown option '" + arg + "' for frames");
            return std::nullopt;
        } else {
            parsed.files.push_back(arg);
        }
    }
    // One message covers everything that is missing. Exactly two names are needed, which is what
    // lets RunFrames read files[0] and files[1].
    if (parsed.chipType < 0 || parsed.files.size() != 2 || !parsed.frame) {
        status = Usage("frames " + args[1] + " needs --chip MODEL, IN, OUT and --frame N");
        return std::nullopt;
    }
    return parsed;
}

std::optional<qmx::FrameSequenceOp> ParseOp(const std::string& name, const FramesArgs& args,
                                            int& status) {
    const bool move = name == "move";
    // The direction must be there for a move and absent otherwise. The one comparison catches both
    // mistakes: move without --by, and insert with it.
    if (move != args.by.has_value()) {
        status = Usage(move ? "frames move needs --by -1|+1, --earlier or --later"
                            : "--by, --earlier and --later go with frames move only");
        return std::nullopt;
    }
    if (move)
        return *args.by < 0 ? qmx::FrameSequenceOp::MoveEarlier : qmx::FrameSequenceOp::MoveLater;
    if (name == "insert")
        return qmx::FrameSequenceOp::Insert;
    if (name == "duplicate")
        return qmx::FrameSequenceOp::Duplicate;
    // Delete is what remains, because RunFrames lets only four names through. A fifth name needs a
    // branch here as well, or it would delete a frame.
    return qmx::FrameSequenceOp::Delete;
}

int RunFrames(const std::vector<std::string>& args) {
    // The size is tested first, so args[1] is read only when it exists.
    if (args.size() < 2 || (args[1] != "insert" && args[1] != "duplicate" && args[1] != "delete" &&
                            args[1] != "move")) {
        return Usage("frames needs insert, duplicate, delete or move");
    }
    int status = kExitOk;
    const auto parsed = ParseFramesArgs(args, status);
    if (!parsed)
        return status;
    const auto op = ParseOp(args[1], *parsed, status);
    if (!op)
        return status;
    qmx::CFrameStore store;
    if (!LoadTable(parsed->files[0], store, parsed->chipType))
        return kExitCheckFailed;
    // The operation works on the table as a whole and needs the length of one frame, which depends
    // on the chip, to find where each begins.
    const int valuesPerFrame = qmx::CFrameStore::Shape(parsed->chipType).valuesPerFrame;
    // A refusal here is not a failed run: OUT is still written, with the frames as loaded, and the
    // exit status depends on the save alone. With 400 frames, for example, frame 399 cannot be
    // duplicated because there is no frame 400 to take the copy.
    if (!qmx::ApplyFrameSequenceOp(*op, store.Table(parsed->chipType), valuesPerFrame,
                                   *parsed->frame)) {
        // Moving the first frame earlier, the last one later, or duplicating the last one.
        std::cerr << "qmxctl: frame " << *parsed->frame << " cannot be "
                  << (args[1] == "move" ? "moved that way" : "duplicated: no frame after it")
                  << "; the frames are written unchanged\n";
    }
    return SaveTable(parsed->files[1], store, parsed->chipType) ? kExitOk : kExitCheckFailed;
}

}  // namespace

// False leaves exitStatus alone and tells the caller that the word is not frames.
bool RunFramesCommand(const std::vector<std::string>& args, int& exitStatus) {
    if (args.at(0) != "frames")
        return false;
    exitStatus = RunFrames(args);
    return true;
}

std::string FramesUsage() {
    return "  frames insert|duplicate|delete|move --chip MODEL IN OUT --frame N\n"
           "           [--by -1|+1 | --earlier | --later]\n"
           "                              insert a dark frame at N, copy N to N+1, delete N or\n"
           "                              move N before or after its neighbour; the other frames\n"
           "                              shift within the 400 (IN - for all zeros)\n";
}

}  // namespace qmxctl
