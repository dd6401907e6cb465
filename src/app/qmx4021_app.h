// The application object: starts the window system, runs the main window and ends with it.
#pragma once

#include <string>

namespace qmx {

class CQMX4021App {
public:
    // Runs the tool on the board board names (path, serial number or virtual board name; empty:
    // the first one found); returns the process exit status.
    int InitInstance(int argc, char** argv, const std::string& board = {});
};

}  // namespace qmx

using qmx::CQMX4021App;
