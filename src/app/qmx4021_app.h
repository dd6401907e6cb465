// The application object: starts the window system, runs the main window and ends with it.
#pragma once

namespace qmx {

class CQMX4021App {
public:
    // Runs the tool; returns the process exit status.
    int InitInstance(int argc, char** argv);
};

}  // namespace qmx

using qmx::CQMX4021App;
