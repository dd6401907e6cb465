// qmxctl: the command-line companion of the QMX40XX evaluation tool.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "board_folder_check.h"
#include "commands.h"
#include "qmx_version.h"
#include "standard_streams.h"

namespace {

// Picks the sub-command and returns the exit status. Help that was asked for goes to standard
// output with success; the same text after an empty command line is an error and goes to standard
// error.
int Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::ostream& out = args.empty() ? std::cerr : std::cout;
        out << "usage: qmxctl SUBCOMMAND [ARGS...]\n"
            << "       qmxctl --help | --version\n"
            << qmxctl::OfflineUsage() << qmxctl::DrawUsage() << qmxctl::GenerateUsage()
            << qmxctl::FramesUsage() << qmxctl::ExportUsage() << qmxctl::BoardUsage()
            << qmxctl::DoctorUsage();
        return args.empty() ? qmxctl::kExitUsage : qmxctl::kExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "qmxctl " << qmx::kVersion << "\n";
        return qmxctl::kExitOk;
    }
    // Tested before any dispatch, so no board command starts when the folder check fails, while
    // the others are not held up by it.
    if (qmxctl::TalksToBoards(args[0]) && !qmxctl::BoardFolderIsSafe())
        return qmxctl::kExitCheckFailed;
    // Each group returns false for a name it does not know, so the calls form a chain that ends at
    // the first match.
    int status = qmxctl::kExitOk;
    if (qmxctl::RunOfflineCommand(args, status))
        return status;
    if (qmxctl::RunBoardCommand(args, status))
        return status;
    if (qmxctl::RunExportCommand(args, status))
        return status;
    if (qmxctl::RunDrawCommand(args, status))
        return status;
    if (qmxctl::RunGenerateCommand(args, status))
        return status;
    if (qmxctl::RunFramesCommand(args, status))
        return status;
    if (qmxctl::RunDoctorCommand(args, status))
        return status;
    std::cerr << "qmxctl: unknown sub-command '" << args[0] << "' (see qmxctl --help)\n";
    return qmxctl::kExitUsage;
}

// Output that did not reach standard output (a full disk, a closed pipe) is a failure, however
// well the rest went.
int WithOutputChecked(int status) {
    // A write that failed during the command left its reason in errno; nothing since touched it.
    const int earlier = std::cout.good() ? 0 : errno;
    // Cleared so that a value found after the flush comes from the flush itself; otherwise the
    // earlier reason is reported.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno != 0 ? errno : earlier;
    if (flushed && std::cout.good() && !std::ferror(stdout))
        return status;
    std::cerr << "qmxctl: cannot write to standard output: "
              << (qmxctl::StandardOutputWasClosed() ? "it is closed"
                  : error != 0                      ? std::strerror(error)
                                                    : "write error")
              << "\n";
    // A command that had already failed keeps its own status.
    return status == qmxctl::kExitOk ? qmxctl::kExitCheckFailed : status;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before anything opens a file: the system hands out the lowest free descriptor,
    // so with standard output closed a file could take its place.
    qmxctl::ReserveClosedStandardDescriptors();
    return WithOutputChecked(Run(std::vector<std::string>(argv + 1, argv + argc)));
}
