// qmxctl identify: the chosen board shows itself by blinking all its LEDs.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "board_session.h"

namespace qmxctl {

// The pause between ALL ON and ALL OFF, and between ALL OFF and the next ALL ON.
inline constexpr auto kBlinkStep = std::chrono::milliseconds(300);
inline constexpr int kBlinks = 3;

// Connects the session's board (waiting at most answerLimit) and blinks all its LEDs kBlinks
// times: ALL ON, ALL OFF, each kBlinkStep after the one before. qmxctl cannot read what the
// board showed before, so with `file` frame `frame` of that pattern file (of the chip the board
// reports) is uploaded after the last blink; without it the board is left dark, and stderr says
// so. The file is read before the first blink, so a file that fails its check leaves the board
// untouched. Returns the exit status.
int IdentifyBoard(BoardSession& session, std::chrono::milliseconds answerLimit,
                  const std::optional<std::string>& file, int frame);

}  // namespace qmxctl
