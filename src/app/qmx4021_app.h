// The application object: starts the window system, runs the main window and ends with it.
#pragma once

namespace qmx {

class SingleInstanceLock;

// Takes the one-copy lock and returns true when this copy may run. When another copy holds the
// lock it says so (standard error and a message box) and returns false: the caller then brings
// up nothing and ends.
bool ClaimSingleInstance(SingleInstanceLock& lock);

class CQMX4021App {
public:
    // Runs the tool; returns the process exit status.
    int InitInstance(int argc, char** argv);
};

}  // namespace qmx

using qmx::CQMX4021App;
