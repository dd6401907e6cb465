// Board > Identify: the board in use shows itself by blinking all its LEDs, so that the user can
// tell which of the boards on the desk the window drives.
#pragma once

#include <chrono>
#include <vector>

#include "send_job.h"

namespace qmx {

class CBrightnessForm;
class CHUSBUtils;

inline constexpr int kIdentifyBlinks = 3;
inline constexpr std::chrono::milliseconds kIdentifyBlinkPause{300};

// ALL ON and ALL OFF, `blinks` times, each followed by `pause`: one job of commands.
std::vector<SendStep> IdentifySteps(int blinks = kIdentifyBlinks,
                                    std::chrono::milliseconds pause = kIdentifyBlinkPause);

// Queues the blinks for the board in use and then the page's current frame, so that the board
// shows again what it showed; returns at once (the link's writer does the pauses). A running
// playback is stopped first: its uploads would cut into the blinks. The frame store is only read.
// False (the link logs why) when the board cannot take the blinks.
bool IdentifyBoard(CHUSBUtils& link, CBrightnessForm& page);

}  // namespace qmx
