// The application object: starts the window system, runs the main window and ends with it.
#pragma once

#include <string>

namespace qmx {

class SingleInstanceLock;

// Takes the one-copy lock and returns true when this copy may run. When another copy holds the
// lock it says so (standard error and a message box) and returns false: the caller then brings
// up nothing and ends.
bool ClaimSingleInstance(SingleInstanceLock& lock);

class CQMX4021App {
public:
    // Runs the tool on the board board names (path, serial number or virtual board name; empty:
    // the first one found); returns the process exit status.
    int InitInstance(int argc, char** argv, const std::string& board = {});
};

}  // namespace qmx

using qmx::CQMX4021App;
