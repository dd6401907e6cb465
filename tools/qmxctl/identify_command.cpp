#include "identify_command.h"

#include <QObject>
#include <iostream>
#include <vector>

#include "abm_encoding.h"
#include "chip_table.h"
#include "command_protocol.h"
#include "commands.h"
#include "data_commands.h"
#include "frame_store.h"
#include "pattern_file.h"

namespace qmxctl {

namespace {

// The data commands of frame `frame` of the pattern file, for the chip type; nothing, after the
// file's own message, when it fails its check.
std::optional<std::vector<std::string>> FrameToShow(const std::string& file, int chipType,
                                                    int frame) {
    qmx::CFrameStore store;
    const qmx::PatternResult result = qmx::LoadPatternFile(file, store, chipType);
    if (!result.ok()) {
        std::cerr << result.message << "\n";
        return std::nullopt;
    }
    static const qmx::AbmModeTables noAbm;
    store.SetCurrentFrame(frame);
    return qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, store, chipType, noAbm);
}

}  // namespace

int IdentifyBoard(BoardSession& session, std::chrono::milliseconds answerLimit,
                  const std::optional<std::string>& file, int frame) {
    std::optional<int> arrangement;
    const auto connection = QObject::connect(&session.Link(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE,
                                             [&arrangement](int code) { arrangement = code; });
    const bool ready = session.Connect(answerLimit);
    QObject::disconnect(connection);
    if (!ready) {
        // Without a board the link's log said so; a board that is there but silent (stopped,
        // hung) leaves no log line, so the reason is given here.
        if (session.Link().present) {
            std::cerr << "qmxctl: the board did not answer the connect probe within "
                      << answerLimit.count() << " ms; it does not blink\n";
        }
        return kExitCheckFailed;
    }

    std::vector<std::string> restore;
    if (file) {
        const int chipType = arrangement ? qmx::ChipTypeFromArrangement(*arrangement) : -1;
        if (chipType < 0) {
            std::cerr << "qmxctl: the board did not name its chip; " << *file << " is not shown\n";
            return kExitCheckFailed;
        }
        const auto texts = FrameToShow(*file, chipType, frame);
        if (!texts)
            return kExitCheckFailed;
        restore = *texts;
    }

    const std::string on = qmx::BuildCommand(qmx::CMD_ALL_ON, "00");
    const std::string off = qmx::BuildCommand(qmx::CMD_ALL_OFF, "00");
    // Paced from one clock, so the time a write takes does not stretch the blinks.
    auto next = std::chrono::steady_clock::now();
    const auto waitUntilNext = [&session, &next] {
        const auto now = std::chrono::steady_clock::now();
        if (next > now)
            session.RunFor(std::chrono::ceil<std::chrono::milliseconds>(next - now));
    };
    for (int blink = 0; blink < kBlinks; ++blink) {
        for (const std::string* text : {&on, &off}) {
            waitUntilNext();
            if (!session.Send(*text))
                return kExitCheckFailed;
            next += kBlinkStep;
        }
    }
    if (!file) {
        std::cerr << "qmxctl: the board is left dark (all LEDs off): what it showed before "
                     "cannot be read back; give --file FILE [--frame N] to show a frame again\n";
        return kExitOk;
    }
    waitUntilNext();  // the last ALL OFF is seen as long as the others
    return session.Upload(restore) ? kExitOk : kExitCheckFailed;
}

}  // namespace qmxctl
