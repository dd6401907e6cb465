// Asking a board which chip it carries: its lock taken for the moment, the connect probe sent and
// the arrangement code of its answer read; and asking a virtual board's socket file whether a board
// still listens on it.
#pragma once

#include <chrono>
#include <optional>

#include "board_lock.h"
#include "board_session.h"
#include "hid_transport.h"

namespace qmxctl {

struct ProbeResult {
    std::optional<int> chipType;             // the chip the answer names; none without an answer
    std::optional<qmx::BoardHolder> holder;  // another process holds the board: not probed
};

// Probes the board through session (whose link is aimed at it for the probe), waiting at most
// limit for the answer. A board another process holds, or whose lock cannot be made, is not
// probed.
ProbeResult ProbeBoard(BoardSession& session, const qmx::HidDeviceInfo& board,
                       std::chrono::milliseconds limit);

// A socket file left behind by a virtual board that was killed: nothing listens on it any more,
// so it is no board (list and doctor do not take it for one).
bool IsStaleVirtualBoard(qmx::IHidBackend& backend, const qmx::HidDeviceInfo& device);

}  // namespace qmxctl
