#include "board_probe.h"

#include <QObject>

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
    std::optional<int> arrangement;
    const auto connection = QObject::connect(&session.Link(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE,
                                             [&arrangement](int code) { arrangement = code; });
    session.Link().SetBoardChoice(board.path);
    const bool ready = session.Connect(limit);
    QObject::disconnect(connection);
    if (ready && arrangement && qmx::ChipTypeFromArrangement(*arrangement) >= 0)
        result.chipType = qmx::ChipTypeFromArrangement(*arrangement);
    return result;
}

}  // namespace qmxctl
