// qmxctl play on several boards at once: one link per board, every board's chip from its connect
// answer (checked against --chip as for one board), each board's frames from its own file loaded
// for its chip, and the frames sent from one clock (qmx::InStepPlayer).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "board_lock.h"
#include "hid_transport.h"

namespace qmxctl {

struct InStepTarget {
    qmx::HidDeviceInfo device;
    std::unique_ptr<qmx::BoardLock> lock;  // held for the run; nullptr when forced or none
    std::string file;                      // the pattern file this board plays
    std::string name;                      // how the lines name it (among the boards present)
};

struct InStepPlan {
    std::vector<InStepTarget> targets;
    int chipType = -1;  // --chip; -1: each board's reported chip
    bool force = false;
    bool trace = false;
    std::chrono::milliseconds answerLimit{5000};
    std::chrono::milliseconds period{30};
    int loopEnd = 0;
    int ticks = 0;
};

// Connects every board, checks its chip and loads its frames, then plays frames 0..loopEnd-1 for
// ticks ticks after the first, printing "frame I" per upload. A board that did not answer is left
// out and one that goes away during the playback is dropped, each with a line on standard error;
// the others play on. Exit status: 0 when a board played to the end, 1 when none did or a file
// failed to load, 2 when --chip contradicts a board's chip without --force.
int PlayInStep(InStepPlan plan);

}  // namespace qmxctl
