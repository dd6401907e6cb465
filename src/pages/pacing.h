// Fixed pauses that pace the board, carried out by the link's writer thread as parts of a send
// job: 5 ms after each frame segment (and before a frame that follows an edit or a playback
// tick), 10 ms after each ABM mode segment, 20 ms before a global current command.
#pragma once

#include <chrono>

namespace qmx {

inline constexpr std::chrono::milliseconds kSegmentPause{5};
inline constexpr std::chrono::milliseconds kModeSegmentPause{10};
inline constexpr std::chrono::milliseconds kGlobalCurrentLeadPause{20};

}  // namespace qmx
