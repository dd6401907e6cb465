#include "info_options.h"

#include <string_view>

#include "qmx_version.h"

namespace qmx {

std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            out << "qmx40xx " << kVersion << "\n";
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            out << "usage: qmx40xx [--help | --version] [Qt options]\n"
                   "Starts the QMX40XX evaluation tool; it finds the board by itself.\n"
                   "  --help      print this text and end\n"
                   "  --version   print the version and end\n"
                   "Qt's own options, such as -platform NAME, are accepted as well.\n";
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace qmx
