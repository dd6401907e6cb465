/*
 * Asks a board for its chip while holding that board's lock, and recognises a dead virtual board
 * by how opening its path fails.
 */
#include "board_probe.h"

#include <cerrno>

#include "board_paths.h"
#include "chip_table.h"

namespace qmxctl {

ProbeResult ProbeBoard(BoardSession& session, const qmx::HidDeviceInfo& board,
                       std::chrono::milliseconds limit) {
    ProbeResult result;
    // A local object, so it outlives the whole exchange below and goes away on every return path.
    qmx::BoardLock lock(board);
    switch (lock.TryAcquire()) {
        case qmx::LockResult::Taken:
            break;
        case qmx::LockResult::Held:
            result.holder = lock.Holder();
            return result;
        case qmx::LockResult::Failed:
            // Both fields stay empty here, which a caller cannot tell from a board that gave no
            // answer.
            return result;
    }
    // The choice must come before Connect, which opens the link.
    session.Link().SetBoardChoice(board.path);
    const bool ready = session.Connect(limit);
    const std::optional<int> arrangement = session.ArrangementCode();
    if (ready && arrangement && qmx::ChipTypeFromArrangement(*arrangement) >= 0)
        result.chipType = qmx::ChipTypeFromArrangement(*arrangement);
    return result;
}

bool IsStaleVirtualBoard(qmx::IHidBackend& backend, const qmx::HidDeviceInfo& device) {
    if (!device.path.starts_with(qmx::kVirtualPathPrefix))
        return false;
    int error = 0;
    // The error is read only after a failed open; any failure other than a refused connection does
    // not count as stale.
    return !backend.Open(device.path, qmx::HidOpenMode::Read, &error) && error == ECONNREFUSED;
}

}  // namespace qmxctl
