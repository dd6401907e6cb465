/*
 * Looks through the command line by hand before any window exists. Both functions return an exit
 * status when the program should end and nothing when it should go on, so a caller tests the
 * result and passes the status on. Arguments neither function knows are passed over without a
 * message.
 */
#include "info_options.h"

#include <string_view>

#include "qmx_version.h"

namespace qmx {

// The first match from the left decides: with "--help --version" the usage text alone is printed.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            out << "qmx40xx " << kVersion << "\n";
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            out << "usage: qmx40xx [--help | --version] [--board SERIAL|NAME|PATH] [Qt options]\n"
                   "Starts the QMX40XX evaluation tool; it finds the board by itself.\n"
                   "  --help      print this text and end\n"
                   "  --version   print the version and end\n"
                   "  --board SERIAL|NAME|PATH\n"
                   "              use the board with this serial number or path, or the virtual\n"
                   "              board of this name (default: the first board no other copy "
                   "uses)\n"
                   "Qt's own options, such as -platform NAME, are accepted as well.\n";
            return 0;
        }
    }
    return std::nullopt;
}

// The last --board wins, and board keeps its old content when the option is absent.
std::optional<int> ReadBoardOption(int argc, const char* const* argv, std::string& board,
                                   std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--board")
            continue;
        // An empty value counts as a missing one.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            err << "qmx40xx: --board needs a serial number, name or path\n";
            return 2;
        }
        // The step past the value keeps it from being read as an option itself.
        board = argv[++i];
    }
    return std::nullopt;
}

}  // namespace qmx
