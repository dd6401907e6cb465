#include "board_probe.h"

#include "chip_table.h"

namespace qmxctl {

ProbeResult ProbeBoard(BoardSession& session, const qmx::HidDeviceInfo& board,
                       std::chrono::milliseconds limit) {
    ProbeResult result;
    qmx::BoardLock lock(board);
    switch (lock.TryAcquire()) {
        case qmx::LockResult::Taken:
            break;
        case qmx::LockResult::Held:
            result.holder = lock.Holder();
            return result;
        case qmx::LockResult::Failed:
            return result;
    }
    session.Link().SetBoardChoice(board.path);
    const bool ready = session.Connect(limit);
    const std::optional<int> arrangement = session.ArrangementCode();
    if (ready && arrangement && qmx::ChipTypeFromArrangement(*arrangement) >= 0)
        result.chipType = qmx::ChipTypeFromArrangement(*arrangement);
    return result;
}

}  // namespace qmxctl
