// qmxctl doctor: what a user whose board does not work needs to know, as a short report to paste
// into a bug: the USB boards present and whether each can be opened, the udev rule, the boards
// folder and its virtual boards, and which boards answer the connect probe with their chip.
#include <QObject>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "board_lock.h"
#include "board_names.h"
#include "board_paths.h"
#include "board_probe.h"
#include "board_session.h"
#include "board_trust.h"
#include "chip_table.h"
#include "cli_args.h"
#include "commands.h"
#include "hid_transport.h"
#include "qmx_version.h"

namespace qmxctl {

namespace {

// Builds the doctor report in one pass and prints it to standard output. USB boards are filtered
// by vendor, product and release, the remaining ones are test-opened, and those that open join the
// live virtual boards in one list. That list is then probed through a single BoardSession, each
// board under its own lock. Option errors return before any part of the report is printed; after
// that the exit status depends only on whether at least one board answered.
constexpr auto kDefaultProbeLimit = std::chrono::milliseconds(2000);
constexpr const char* kRuleName = "70-qmx40xx.rules";

// Where udev reads rules from, the administrator's folder first.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/lib/udev/rules.d", "/usr/lib/udev/rules.d"};

// The mask keeps the text to four digits, so it fits the 8-byte buffer with its terminator:
// 0x12345 gives "2345", and 0x1 gives "0001".
std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

// Each part brings its own leading space, so the result can be appended straight after a path. A
// device with neither serial nor product gives an empty string.
std::string Identity(const qmx::HidDeviceInfo& device) {
    std::string text;
    if (!device.serial.empty())
        text += " serial=" + device.serial;
    if (!device.product.empty()) {
        text += device.path.starts_with(qmx::kVirtualPathPrefix) ? " name=" : " product=";
        text += device.product;
    }
    return text;
}

// Takes the first folder that has the rule, so a copy in /etc is reported even if /lib has one
// too.
std::string UdevRuleLine() {
    for (const char* folder : kRuleFolders) {
        const std::filesystem::path rule = std::filesystem::path(folder) / kRuleName;
        std::error_code error;
        // The overload with an error code does not throw: a folder that cannot be looked into
        // counts as one without the rule, and the search goes on.
        if (std::filesystem::exists(rule, error))
            return "udev rule: installed (" + rule.string() + ")";
    }
    return std::string("udev rule: not installed; install resources/") + kRuleName +
           " as /lib/udev/rules.d/" + kRuleName + " and plug the board in again";
}

// Whether the node opens for writing, and why not.
std::string OpenText(qmx::IHidBackend& backend, const std::string& path) {
    int error = 0;
    // RunDoctor compares the result with the exact text "opens" to decide whether the board is
    // probed, so this word must change in both places or not at all.
    if (backend.Open(path, qmx::HidOpenMode::Write, &error))
        return "opens";
    std::string text = "cannot be opened: " + std::string(std::strerror(error));
    // Only a refused permission gets the hint, since the rule would not cure other errors such as
    // a node that has gone.
    if (error == EACCES)
        text += " (the udev rule gives the user access)";
    return text;
}

// Probes one board with the connect command; the answer's arrangement code names the chip.
// A board another program holds is named among boards, the boards probed.
std::string ProbeText(BoardSession& session, const qmx::HidDeviceInfo& board,
                      const std::vector<qmx::HidDeviceInfo>& boards,
                      std::chrono::milliseconds limit, bool& answered) {
    // The lock is a local of the whole function, so it stays in scope until the probe has finished
    // and the text is made.
    qmx::BoardLock lock(board);
    // Held and Failed both return before answered is set, so a board that was not probed does not
    // count in the result line.
    switch (lock.TryAcquire()) {
        case qmx::LockResult::Taken:
            break;
        case qmx::LockResult::Held:
            return qmx::HeldBoardText(qmx::BoardName(board, boards), lock.Holder()).toStdString() +
                   " Not probed.";
        case qmx::LockResult::Failed:
            return qmx::LockFailedText(qmx::BoardName(board, boards), lock.Reason()).toStdString() +
                   " Not probed.";
    }
    std::optional<int> arrangement;
    // The handler is connected before Connect so that a code sent during the connect is caught. It
    // writes to a local variable by reference while the session lives on for the next board, so it
    // must be disconnected before every return below; otherwise a later board's answer would write
    // to a variable that is gone.
    const auto connection = QObject::connect(&session.Link(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE,
                                             [&arrangement](int code) { arrangement = code; });
    // The session is shared by the boards of one run, so the path has to be set anew before each
    // Connect.
    session.Link().SetBoardChoice(board.path);
    const bool ready = session.Connect(limit);
    QObject::disconnect(connection);
    if (!ready) {
        return "no answer to the connect probe within " + std::to_string(limit.count()) + " ms";
    }
    // Set before the arrangement is looked at: a board that connects without sending a code still
    // counts as having answered, only without a chip name.
    answered = true;
    if (!arrangement)
        return "answered";
    const int chip = qmx::ChipTypeFromArrangement(*arrangement);
    return "answered: arrangement code " + std::to_string(*arrangement) + ", chip " +
           std::string(qmx::Chip(chip).model);
}

int RunDoctor(const std::vector<std::string>& args) {
    auto limit = kDefaultProbeLimit;
    std::set<std::string> seen;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A last word --timeout with no value after it gets the same message as an unknown word.
        // This check is also what lets the ++i below read the next word.
        if (args[i] != "--timeout" || i + 1 >= args.size())
            return Usage("doctor takes only --timeout MS");
        if (int status = kExitOk; !FirstTime(seen, args[i], status))
            return status;
        const auto number = ParseNumber(args[++i]);
        // Zero is refused and the upper bound is ten minutes (600000 ms).
        if (!number || *number < 1 || *number > 600000)
            return Usage("--timeout must be 1..600000, not '" + args[i] + "'");
        limit = std::chrono::milliseconds(*number);
    }
    std::printf("qmxctl doctor report\nversion: qmxctl %s\n", qmx::kVersion);

    const auto usb = qmx::MakeHidapiBackend();
    std::vector<qmx::HidDeviceInfo> boards;
    std::vector<std::string> lines;
    for (const qmx::HidDeviceInfo& device : usb->Enumerate()) {
        if (device.vendorId != kBoardVendor || device.productId != kBoardProduct)
            continue;
        std::string line =
            "  " + device.path + " release " + Hex4(device.release) + Identity(device) + ": ";
        // A board of another release is listed and counted but neither opened nor probed. With one
        // such board and one that opens, the report says 2 USB boards and probes one.
        if (device.release != kBoardRelease) {
            line += "not release " + Hex4(kBoardRelease) + ", the tool leaves it out";
        } else {
            const std::string open = OpenText(*usb, device.path);
            line += open;
            if (open == "opens")
                boards.push_back(device);
        }
        lines.push_back(line);
    }
    // The lines were collected first because their number is printed ahead of them.
    std::printf("USB boards (%04x:%04x): %zu\n", kBoardVendor, kBoardProduct, lines.size());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    std::printf("%s\n", UdevRuleLine().c_str());

    const qmx::BoardFolderPlace place = qmx::VirtualBoardPlace();
    const std::string problem = qmx::BoardFolderProblem(place);
    std::error_code error;
    // An error while looking counts as no folder, so it is reported as "not there yet" unless
    // problem already names a reason, which comes first.
    const bool present = std::filesystem::is_directory(place.dir, error);
    // The text built for the untrusted case is a temporary; its c_str() stays valid because the
    // temporary lives until the end of this printf statement.
    std::printf("boards folder: %s (%s)\n", place.dir.c_str(),
                !problem.empty() ? ("not trusted: " + problem).c_str()
                : present        ? "trusted"
                                 : "not there yet");
    // A folder with a problem is not enumerated at all, so its boards are neither listed nor
    // probed.
    if (problem.empty() && present) {
        // A socket file a killed board left behind is no board (list leaves it out too): listed
        // apart, so that a user sees why a board of that name is not found, and not probed.
        const auto backend = qmx::MakeVirtualBoardBackend(place.dir);
        std::vector<qmx::HidDeviceInfo> live;
        std::vector<qmx::HidDeviceInfo> stale;
        // The conditional yields one of the two vectors itself, not a copy, so push_back changes
        // the real list and both keep the order of enumeration.
        for (const qmx::HidDeviceInfo& device : backend->Enumerate())
            (IsStaleVirtualBoard(*backend, device) ? stale : live).push_back(device);
        std::printf("virtual boards: %zu\n", live.size());
        for (const qmx::HidDeviceInfo& device : live) {
            std::printf("  %s%s\n", device.path.c_str(), Identity(device).c_str());
            // Virtual boards go after the USB boards in the same list, so they are probed last.
            boards.push_back(device);
        }
        if (!stale.empty()) {
            std::printf("stale socket files (left by a killed board; nothing listens): %zu\n",
                        stale.size());
        }
        for (const qmx::HidDeviceInfo& device : stale)
            std::printf("  %s%s\n", device.path.c_str(), Identity(device).c_str());
    }

    int answers = 0;
    std::printf("connect probe:%s\n", boards.empty() ? " no board to probe" : "");
    if (!boards.empty()) {
        BoardSession session(false);
        for (const qmx::HidDeviceInfo& board : boards) {
            bool answered = false;
            const std::string text = ProbeText(session, board, boards, limit, answered);
            std::printf("  %s: %s\n", board.path.c_str(), text.c_str());
            // Each probe can take the whole limit, so the line is pushed out at once: three silent
            // boards at the default 2000 ms take about six seconds.
            std::fflush(stdout);
            answers += answered ? 1 : 0;
        }
    }
    std::printf("result: %s\n", answers > 0
                                    ? (std::to_string(answers) + " board(s) answered").c_str()
                                    : "no board answered");
    // Having no board at all gives the same failing status as having boards that stay silent.
    return answers > 0 ? kExitOk : kExitCheckFailed;
}

}  // namespace

// Returns false with exitStatus untouched when the word is another command's. The list must not be
// empty, as at(0) throws then.
bool RunDoctorCommand(const std::vector<std::string>& args, int& exitStatus) {
    if (args.at(0) != "doctor")
        return false;
    exitStatus = RunDoctor(args);
    return true;
}

std::string DoctorUsage() {
    return "  doctor [--timeout MS]       what is wrong with the board: USB boards and whether\n"
           "                              they open, udev rule, boards folder, connect probe\n";
}

}  // namespace qmxctl
