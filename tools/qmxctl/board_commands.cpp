// Sub-commands that talk to a board: list, send, upload, play, identify.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>

#include "abm_encoding.h"
#include "board_lock.h"
#include "board_names.h"
#include "board_paths.h"
#include "board_probe.h"
#include "board_session.h"
#include "chip_guard.h"
#include "chip_table.h"
#include "cli_args.h"
#include "commands.h"
#include "data_commands.h"
#include "frame_store.h"
#include "hid_transport.h"
#include "identify_command.h"
#include "list_output.h"
#include "pattern_file.h"
#include "play_in_step.h"

namespace qmxctl {

namespace {

constexpr auto kDefaultAnswerLimit = std::chrono::milliseconds(5000);
// The pause before each frame of a playback after the first.
constexpr auto kFrameLeadPause = std::chrono::milliseconds(5);

// Options shared by the sub-commands; each sub-command says which it accepts.
struct BoardArgs {
    bool all = false;
    bool trace = false;
    bool force = false;  // --force: use a board another program holds
    std::chrono::milliseconds answerLimit = kDefaultAnswerLimit;
    int chipType = -1;
    int frame = 0;
    std::optional<int> interval;
    std::optional<int> loopEnd;
    std::optional<int> count;
    std::string board;                // --board: path, serial number or virtual board name
    std::vector<std::string> boards;  // every --board, in order (play takes several)
    std::optional<std::string> file;  // --file: the pattern file identify shows afterwards
    std::vector<std::string> rest;
};

std::optional<BoardArgs> ParseArgs(const std::vector<std::string>& args,
                                   const std::vector<std::string>& accepted, int& status) {
    BoardArgs parsed;
    std::set<std::string> seen;
    auto accepts = [&](const std::string& option) {
        return std::find(accepted.begin(), accepted.end(), option) != accepted.end();
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            parsed.rest.push_back(arg);
            continue;
        }
        if (!accepts(arg)) {
            status = Usage("unknown option '" + arg + "' for " + args[0]);
            return std::nullopt;
        }
        if (arg == "--all" || arg == "--trace" || arg == "--force") {
            (arg == "--all" ? parsed.all : arg == "--trace" ? parsed.trace : parsed.force) = true;
            continue;
        }
        // play drives one board per --board; every other option takes one value.
        if (!(arg == "--board" && args[0] == "play") && !FirstTime(seen, arg, status))
            return std::nullopt;
        if (i + 1 >= args.size()) {
            status = Usage(arg + " needs a value");
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (arg == "--file") {
            if (value.empty()) {
                status = Usage("--file needs a pattern file");
                return std::nullopt;
            }
            parsed.file = value;
            continue;
        }
        if (arg == "--board") {
            if (value.empty()) {
                status = Usage("--board needs a serial number, name or path");
                return std::nullopt;
            }
            parsed.board = value;
            parsed.boards.push_back(value);
            continue;
        }
        if (arg == "--chip") {
            parsed.chipType = ParseChipOption(value, status);
            if (parsed.chipType < 0)
                return std::nullopt;
            continue;
        }
        const auto number = ParseNumber(value);
        struct Range {
            const char* option;
            long low;
            long high;
        };
        static constexpr Range kRanges[] = {{"--timeout", 0, 600000},
                                            {"--frame", 0, qmx::FRAME_COUNT - 1},
                                            {"--interval", 0, 63},
                                            {"--loop-end", 0, qmx::FRAME_COUNT - 1},
                                            {"--count", 1, 1000000}};
        const Range* range = nullptr;
        for (const Range& r : kRanges) {
            if (arg == r.option)
                range = &r;
        }
        if (!number || *number < range->low || *number > range->high) {
            status = Usage(arg + " must be " + std::to_string(range->low) + ".." +
                           std::to_string(range->high) + ", not '" + value + "'");
            return std::nullopt;
        }
        const int n = static_cast<int>(*number);
        if (arg == "--timeout")
            parsed.answerLimit = std::chrono::milliseconds(n);
        else if (arg == "--frame")
            parsed.frame = n;
        else if (arg == "--interval")
            parsed.interval = n;
        else if (arg == "--loop-end")
            parsed.loopEnd = n;
        else
            parsed.count = n;
    }
    // --all takes every board present: a --board beside it that gives no file of its own would
    // not choose that board, it would only be lost among all the others.
    for (const std::string& board : parsed.boards) {
        if (parsed.all && board.find('=') == std::string::npos) {
            status =
                Usage("--all and --board " + board + " cannot be used together: --all plays on " +
                      "every board present; leave out --all to play on " + board +
                      " only, or give it a file of its own with --board " + board + "=FILE");
            return std::nullopt;
        }
    }
    return parsed;
}

bool IsEvaluationBoard(const qmx::HidDeviceInfo& device) {
    return device.vendorId == kBoardVendor && device.productId == kBoardProduct &&
           device.release == kBoardRelease;
}

// One line of the list: path, identification, the serial, extra words, then what names the board
// (a virtual board's product string is its name). The product string may hold blanks, so it comes
// last.
std::string ListLine(const qmx::HidDeviceInfo& device, const std::string& extra = {}) {
    char head[32];
    std::snprintf(head, sizeof head, " %04x:%04x %04x", device.vendorId & 0xFFFF,
                  device.productId & 0xFFFF, device.release & 0xFFFF);
    std::string line = device.path + head;
    if (!device.serial.empty())
        line += " serial=" + device.serial;
    line += extra;
    if (!device.product.empty()) {
        line += device.path.starts_with(qmx::kVirtualPathPrefix) ? " name=" : " product=";
        line += device.product;
    }
    return line;
}

// The evaluation boards present now, in the order the link searches them.
std::vector<qmx::HidDeviceInfo> PresentBoards(qmx::IHidBackend& backend, bool all) {
    std::vector<qmx::HidDeviceInfo> boards;
    for (const qmx::HidDeviceInfo& device : backend.Enumerate()) {
        if ((all || IsEvaluationBoard(device)) && !IsStaleVirtualBoard(backend, device))
            boards.push_back(device);
    }
    return boards;
}

// The boards present, each with who holds it and, with --probe, the chip it reports.
std::vector<ListedBoard> ListedBoards(const BoardArgs& parsed, bool probe) {
    std::vector<ListedBoard> listed;
    for (const qmx::HidDeviceInfo& device : PresentBoards(*qmx::MakeSystemBackend(), parsed.all))
        listed.push_back({device, qmx::FindBoardHolder(device), std::nullopt});
    if (!probe || listed.empty())
        return listed;
    BoardSession session(parsed.trace);
    for (ListedBoard& board : listed) {
        if (board.holder || !IsEvaluationBoard(board.device))
            continue;
        const ProbeResult probed = ProbeBoard(session, board.device, parsed.answerLimit);
        board.holder = probed.holder;
        if (probed.chipType)
            board.chip = std::string(qmx::Chip(*probed.chipType).model);
    }
    return listed;
}

int RunList(std::vector<std::string> args) {
    // --json and --probe take no value: taken out before the shared options are read.
    bool json = false;
    bool probe = false;
    std::erase_if(args, [&](const std::string& arg) {
        if (arg == "--json")
            json = true;
        else if (arg == "--probe")
            probe = true;
        else
            return false;
        return true;
    });
    int status = kExitOk;
    const auto parsed = ParseArgs(args, {"--all", "--timeout"}, status);
    if (!parsed)
        return status;
    if (!parsed->rest.empty())
        return Usage("list takes no arguments");
    const auto boards = ListedBoards(*parsed, probe);
    if (json) {
        std::printf("%s", ListJson(boards, probe).c_str());
    } else {
        for (const ListedBoard& board : boards)
            std::printf("%s\n", ListLine(board.device, ListExtraWords(board)).c_str());
    }
    if (boards.empty()) {
        std::cerr << "No device found.\n";
        return kExitCheckFailed;
    }
    return kExitOk;
}

// The board's lock, held for the run, so that the tool does not take the board meanwhile. A
// board another program holds, or whose lock cannot be made (an unsafe lock folder, a lock path
// that is not a regular file), is refused (status 1) unless force; forced, lock stays empty. The
// refusal names the board among present.
bool LockBoard(const qmx::HidDeviceInfo& board, const std::vector<qmx::HidDeviceInfo>& present,
               bool force, std::unique_ptr<qmx::BoardLock>& lock, int& status) {
    lock = std::make_unique<qmx::BoardLock>(board);
    if (const qmx::LockResult result = lock->TryAcquire(); result != qmx::LockResult::Taken) {
        const std::string label = qmx::BoardName(board, present);
        std::cerr << "qmxctl: "
                  << (result == qmx::LockResult::Held
                          ? qmx::HeldBoardText(label, lock->Holder()).toStdString()
                          : "no lock can be made for the board " + label + " (" +
                                lock->Reason().toStdString() + ").")
                  << (force ? " Used anyway (--force).\n"
                            : " Use --force to send to it all the same.\n");
        lock.reset();
        if (!force) {
            status = kExitCheckFailed;
            return false;
        }
    }
    return true;
}

// Aims the session at the board --board names. Without --board, more than one board present is
// a usage error that lists them, so a script written for one board never drives a guessed one;
// a choice that names several boards is refused the same way. False with status set on refusal.
bool ChooseBoard(BoardSession& session, const BoardArgs& parsed, int& status) {
    const auto present = PresentBoards(*qmx::MakeSystemBackend(), false);
    std::vector<qmx::HidDeviceInfo> candidates;
    for (const qmx::HidDeviceInfo& device : present) {
        if (parsed.board.empty() || qmx::IsChosenDevice(device, parsed.board))
            candidates.push_back(device);
    }
    if (candidates.size() > 1) {
        std::cerr << "qmxctl: "
                  << (parsed.board.empty() ? std::string("more than one board is present")
                                           : "more than one board matches '" + parsed.board + "'")
                  << "; choose one with --board SERIAL|NAME|PATH:\n";
        for (const qmx::HidDeviceInfo& device : candidates)
            std::cerr << "  " << ListLine(device) << "\n";
        status = kExitUsage;
        return false;
    }
    if (candidates.size() != 1) {
        session.Link().SetBoardChoice(parsed.board);  // nothing present: the search says so
        return true;
    }
    const qmx::HidDeviceInfo& board = candidates.front();
    std::unique_ptr<qmx::BoardLock> lock;
    if (!LockBoard(board, present, parsed.force, lock, status))
        return false;
    session.HoldLock(std::move(lock));
    session.Link().SetBoardChoice(board.path);
    return true;
}

int RunSend(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseArgs(args, {"--board", "--force", "--trace", "--timeout"}, status);
    if (!parsed)
        return status;
    if (parsed->rest.empty())
        return Usage("send needs at least one command TEXT");
    BoardSession session(parsed->trace);
    if (!ChooseBoard(session, *parsed, status))
        return status;
    session.Connect(parsed->answerLimit);
    // The first text refused or not written ends the command: what follows it in a script
    // usually depends on it.
    for (const std::string& text : parsed->rest) {
        if (!session.Send(text))
            return kExitCheckFailed;
    }
    return kExitOk;
}

// Loads the pattern file into an all-zero table as Load Data does.
bool LoadFrames(qmx::CFrameStore& store, const BoardArgs& parsed, int chipType) {
    const qmx::PatternResult result = qmx::LoadPatternFile(parsed.rest[0], store, chipType);
    if (!result.ok())
        std::cerr << result.message << "\n";
    return result.ok();
}

std::vector<std::string> FrameTexts(qmx::CFrameStore& store, int chipType, int frame) {
    static const qmx::AbmModeTables noAbm;
    store.SetCurrentFrame(frame);
    return qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, store, chipType, noAbm);
}

// The chip whose frames go to the session's board (see ChipForBoard); -1 with status set.
int SessionChip(BoardSession& session, const BoardArgs& parsed, int& status) {
    const auto& device = session.Link().DeviceInUse();
    const std::string label =
        device ? qmx::BoardName(*device, session.Link().MatchingDevices()) : parsed.board;
    return ChipForBoard(parsed.chipType, session.ArrangementCode(), parsed.force, label, status);
}

int RunUpload(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseArgs(
        args, {"--board", "--chip", "--force", "--frame", "--trace", "--timeout"}, status);
    if (!parsed)
        return status;
    if (parsed->rest.size() != 1)
        return Usage("upload needs one FILE");
    qmx::CFrameStore store;
    if (parsed->chipType >= 0 && !LoadFrames(store, *parsed, parsed->chipType))
        return kExitCheckFailed;
    BoardSession session(parsed->trace);
    if (!ChooseBoard(session, *parsed, status))
        return status;
    session.Connect(parsed->answerLimit);
    const int chipType = SessionChip(session, *parsed, status);
    if (chipType < 0)
        return status;
    if (chipType != parsed->chipType && !LoadFrames(store, *parsed, chipType))
        return kExitCheckFailed;
    return session.Upload(FrameTexts(store, chipType, parsed->frame)) ? kExitOk : kExitCheckFailed;
}

// The boards a play on several boards drives: every --board (each "B" or "B=FILE"), then with
// --all every other evaluation board present. A named board that is missing, ambiguous or held
// by another program is refused as a single --board is; a board --all adds that another program
// holds is left out with a line unless --force. Nothing, with status set, on refusal.
std::optional<std::vector<InStepTarget>> InStepTargets(const BoardArgs& parsed, int& status) {
    const std::string shared = parsed.rest.empty() ? std::string() : parsed.rest.front();
    const auto present = PresentBoards(*qmx::MakeSystemBackend(), false);
    std::vector<InStepTarget> targets;
    auto chosen = [&](const qmx::HidDeviceInfo& device) {
        return std::any_of(targets.begin(), targets.end(),
                           [&](const InStepTarget& t) { return t.device.path == device.path; });
    };
    for (const std::string& spec : parsed.boards) {
        const auto equals = spec.find('=');
        const std::string name = spec.substr(0, equals);
        const std::string file = equals == std::string::npos ? shared : spec.substr(equals + 1);
        if (name.empty() || file.empty()) {
            status = Usage("--board " + spec + ": give the board, then '=' and its FILE");
            return std::nullopt;
        }
        std::vector<qmx::HidDeviceInfo> matches;
        for (const qmx::HidDeviceInfo& device : present) {
            if (qmx::IsChosenDevice(device, name))
                matches.push_back(device);
        }
        if (matches.size() != 1) {
            std::cerr << "qmxctl: " << (matches.empty() ? "no board" : "more than one board")
                      << " matches '" << name << "'\n";
            for (const qmx::HidDeviceInfo& device : matches)
                std::cerr << "  " << ListLine(device) << "\n";
            status = matches.empty() ? kExitCheckFailed : kExitUsage;
            return std::nullopt;
        }
        if (chosen(matches.front())) {
            status = Usage("the board '" + name + "' is named twice");
            return std::nullopt;
        }
        InStepTarget target{matches.front(), nullptr, file,
                            qmx::BoardName(matches.front(), present)};
        if (!LockBoard(target.device, present, parsed.force, target.lock, status))
            return std::nullopt;
        targets.push_back(std::move(target));
    }
    for (const qmx::HidDeviceInfo& device : present) {
        if (!parsed.all || chosen(device))
            continue;
        if (shared.empty()) {
            status =
                Usage("play --all needs a FILE for the board " + qmx::BoardName(device, present));
            return std::nullopt;
        }
        InStepTarget target{device, nullptr, shared, qmx::BoardName(device, present)};
        int refused = kExitOk;
        if (!LockBoard(target.device, present, parsed.force, target.lock, refused)) {
            std::cerr << "qmxctl: the board " << target.name << " is left out.\n";
            continue;
        }
        targets.push_back(std::move(target));
    }
    if (targets.empty()) {
        std::cerr << "No device found.\n";
        status = kExitCheckFailed;
        return std::nullopt;
    }
    return targets;
}

// Plays frames 0 .. loopEnd-1 in a loop as the PWM page's playback does (a loop end of 0 or 1 plays
// frame 0 on every tick): every interval x 30 ms (interval 0 counts as 64) wait until the link is
// idle, pause 5 ms and upload the next frame. The first frame that cannot be sent ends the
// playback. Several boards (--board more than once, --board B=FILE, --all) play in step.
int RunPlay(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseArgs(args,
                                  {"--board", "--all", "--chip", "--interval", "--loop-end",
                                   "--count", "--force", "--trace", "--timeout"},
                                  status);
    if (!parsed)
        return status;
    const bool inStep =
        parsed->all || parsed->boards.size() > 1 ||
        (parsed->boards.size() == 1 && parsed->boards.front().find('=') != std::string::npos);
    if (parsed->rest.size() > 1 || (parsed->rest.empty() && !inStep) || !parsed->interval ||
        !parsed->loopEnd) {
        return Usage("play needs --interval n, --loop-end N and one FILE");
    }
    const int loopEnd = *parsed->loopEnd;
    const int ticks = parsed->count.value_or(std::max(loopEnd, 1));
    const auto period =
        std::chrono::milliseconds(30 * (*parsed->interval == 0 ? 64 : *parsed->interval));
    if (inStep) {
        auto targets = InStepTargets(*parsed, status);
        if (!targets)
            return status;
        return PlayInStep({std::move(*targets), parsed->chipType, parsed->force, parsed->trace,
                           parsed->answerLimit, period, loopEnd, ticks});
    }

    qmx::CFrameStore store;
    if (parsed->chipType >= 0 && !LoadFrames(store, *parsed, parsed->chipType))
        return kExitCheckFailed;
    BoardSession session(parsed->trace);
    if (!ChooseBoard(session, *parsed, status))
        return status;
    session.Connect(parsed->answerLimit);
    const int chipType = SessionChip(session, *parsed, status);
    if (chipType < 0)
        return status;
    if (chipType != parsed->chipType && !LoadFrames(store, *parsed, chipType))
        return kExitCheckFailed;
    int index = 0;
    std::printf("frame %d\n", index);
    std::fflush(stdout);
    if (!session.Upload(FrameTexts(store, chipType, index)))
        return kExitCheckFailed;
    auto next = std::chrono::steady_clock::now();
    for (int tick = 0; tick < ticks; ++tick) {
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next > now)
            session.RunFor(std::chrono::ceil<std::chrono::milliseconds>(next - now));
        index = qmx::NextPlaybackFrame(index, loopEnd);
        std::printf("frame %d\n", index);
        std::fflush(stdout);
        if (!session.Upload(FrameTexts(store, chipType, index), kFrameLeadPause))
            return kExitCheckFailed;
    }
    return kExitOk;
}

// Blinks the chosen board; --file F [--frame N] shows that frame afterwards.
int RunIdentify(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseArgs(
        args, {"--board", "--file", "--force", "--frame", "--trace", "--timeout"}, status);
    if (!parsed)
        return status;
    if (!parsed->rest.empty())
        return Usage("identify takes no arguments but options");
    if (!parsed->file && std::find(args.begin(), args.end(), "--frame") != args.end())
        return Usage("--frame goes with --file");
    BoardSession session(parsed->trace);
    if (!ChooseBoard(session, *parsed, status))
        return status;
    return IdentifyBoard(session, parsed->answerLimit, parsed->file, parsed->frame);
}

}  // namespace

bool RunBoardCommand(const std::vector<std::string>& args, int& exitStatus) {
    const std::string& name = args.at(0);
    if (name == "list")
        exitStatus = RunList(args);
    else if (name == "send")
        exitStatus = RunSend(args);
    else if (name == "upload")
        exitStatus = RunUpload(args);
    else if (name == "play")
        exitStatus = RunPlay(args);
    else if (name == "identify")
        exitStatus = RunIdentify(args);
    else
        return false;
    return true;
}

std::string BoardUsage() {
    return "  list [--all] [--json] [--probe [--timeout MS]]\n"
           "                              boards found (real, then virtual): PATH VID:PID RELEASE\n"
           "                              [serial=SERIAL] [chip=MODEL] [held-by=NAME(PID)]\n"
           "                              [name=NAME | product=PRODUCT]; --json as JSON,\n"
           "                              --probe asks each free board for its chip\n"
           "  send [--board B] [--force] [--trace] [--timeout MS] TEXT...\n"
           "                              open the board, wait for its answer, send each text\n"
           "  upload FILE [--chip MODEL] [--frame N] [--board B] [--force] [--trace] [--timeout "
           "MS]\n"
           "                              send frame N of a pattern file to the board, as frames\n"
           "                              of the chip the board reports (--chip must name it)\n"
           "  play FILE --interval n --loop-end N [--chip MODEL] [--count K] [--board "
           "B[=FILE]]...\n"
           "       [--all] [--force] [--trace]\n"
           "                              play frames 0..N-1 every n x 30 ms for K ticks; several\n"
           "                              boards (--board more than once, or --all) play in step\n"
           "  identify [--board B] [--file FILE [--frame N]] [--force] [--trace] [--timeout MS]\n"
           "                              blink all LEDs three times, then show frame N of FILE\n"
           "                              (of the chip the board reports) or leave them off\n"
           "  --board SERIAL|NAME|PATH    the board to use; needed when more than one is present\n"
           "  --force                     use a board that another program (the tool) holds, or\n"
           "                              send the frames of a chip the board does not report\n";
}

}  // namespace qmxctl
