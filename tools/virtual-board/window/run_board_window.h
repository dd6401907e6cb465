// Serving the virtual board with its window: the board's poll loop runs on a thread of its own,
// the window on the Qt event loop shows snapshots of the chip.
#pragma once

#include "board_server.h"

namespace qmx::vboard {

// Starts the server, shows the window and runs until the window is closed or a stop signal
// arrives. Returns the exit status as BoardServer::Run() does.
int RunBoardWithWindow(BoardServer& server, const BoardOptions& options, int& argc, char** argv);

}  // namespace qmx::vboard
