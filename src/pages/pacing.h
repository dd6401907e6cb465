// Fixed pauses that pace the board: 5 ms around frame segments, 10 ms after ABM mode segments,
// 20 ms before a global current command. They block the calling thread briefly on purpose.
#pragma once

#include <chrono>
#include <thread>

namespace qmx {

inline void PauseMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Upper bound for the waits on a pending write; the link fails a write after its own time limit,
// so this only guards against a link that stopped.
inline constexpr std::chrono::milliseconds kWriteWaitLimit{3000};

}  // namespace qmx
