// qmxctl: the command-line companion of the QMX40XX evaluation tool.
#include <iostream>
#include <string>
#include <vector>

#include "board_folder_check.h"
#include "commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::ostream& out = args.empty() ? std::cerr : std::cout;
        out << "usage: qmxctl SUBCOMMAND [ARGS...]\n"
            << qmxctl::OfflineUsage() << qmxctl::ExportUsage() << qmxctl::BoardUsage();
        return args.empty() ? qmxctl::kExitUsage : qmxctl::kExitOk;
    }
    if (qmxctl::TalksToBoards(args[0]) && !qmxctl::BoardFolderIsSafe())
        return qmxctl::kExitCheckFailed;
    int status = qmxctl::kExitOk;
    if (qmxctl::RunOfflineCommand(args, status))
        return status;
    if (qmxctl::RunBoardCommand(args, status))
        return status;
    if (qmxctl::RunExportCommand(args, status))
        return status;
    std::cerr << "qmxctl: unknown sub-command '" << args[0] << "' (see qmxctl --help)\n";
    return qmxctl::kExitUsage;
}
