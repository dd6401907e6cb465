/*
 * Opens a link to each target, probes all boards together, settles every chip, and only then loads
 * the files and hands the boards to a single player that paces the uploads. The links live in one
 * vector for the whole run, and the player holds pointers into it. Waiting is done in local event
 * loops, which also deliver the signals from the links and the player.
 */
#include "play_in_step.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <map>

#include "abm_encoding.h"
#include "board_session.h"
#include "chip_guard.h"
#include "chusb_utils.h"
#include "commands.h"
#include "data_commands.h"
#include "frame_store.h"
#include "in_step_player.h"
#include "pattern_file.h"
#include "plain_text_log_target.h"

namespace qmxctl {

namespace {

char kProgramName[] = "qmxctl";
constexpr auto kProbePeriod = std::chrono::milliseconds(500);
constexpr auto kLeadPause = std::chrono::milliseconds(5);
constexpr auto kSegmentPause = std::chrono::milliseconds(5);
constexpr auto kDrainLimit = std::chrono::seconds(5);

// chipType stays -1 for a board that did not answer, and PlayInStep skips it. Boards with the same
// file and chip share one store.
struct PlayingBoard {
    std::string label;
    std::unique_ptr<CHUSBUtils> link;
    std::optional<int> arrangement{};  // from the first connect answer
    int chipType = -1;
    std::shared_ptr<qmx::CFrameStore> store{};
};

std::unique_ptr<CHUSBUtils> OpenLink(const InStepTarget& target, bool trace, QObject* notify) {
    auto link = std::make_unique<CHUSBUtils>();
    link->SetNotifyWindow(notify);
    link->SetLogTarget(std::make_shared<qmx::ConsoleLogTarget>(stderr));
    link->SetVendorId(kBoardVendor);
    link->SetProductId(kBoardProduct);
    link->SetVersionNumber(kBoardRelease);
    link->traceEnabled = trace;
    link->SetAbandonOnFailure(true);
    link->SetKeepAlivePeriod(kProbePeriod);
    link->SetBoardChoice(target.device.path);
    link->Open();
    return link;
}

// Probes every board at once and waits until all have answered or limit has passed. A board
// counts as answered once its chip has reached this thread: the link marks itself ready on its
// reader thread before the chip is relayed here, so readiness alone would end the wait too early.
void ConnectAll(std::vector<PlayingBoard>& boards, std::chrono::milliseconds limit) {
    QEventLoop loop;
    auto allAnswered = [&boards] {
        for (const PlayingBoard& board : boards) {
            if (board.link->present && !board.arrangement)
                return false;
        }
        return true;
    };
    for (PlayingBoard& board : boards) {
        // Connected before the command goes out, so no answer is missed. The loop is the context
        // object, so the handler is gone once this function returns and its captured references
        // cannot dangle.
        QObject::connect(board.link.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &loop,
                         [&board, &loop, &allAnswered](int code) {
                             if (!board.arrangement)
                                 board.arrangement = code;
                             if (allAnswered())
                                 loop.quit();
                         });
        if (board.link->present)
            board.link->SendCommand(qmx::BuildCommand(qmx::CMD_CONNECT, ""), false, false, false);
    }
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    // With no board present, or all answers already in, nothing would end the loop before the
    // limit, so it is not entered.
    if (!allAnswered())
        loop.exec();
}

std::vector<std::string> FrameTexts(qmx::CFrameStore& store, int chipType, int frame) {
    static const qmx::AbmModeTables noAbm;
    // The current frame is state of the store, which boards may share, so it is set on every call
    // before the commands are built.
    store.SetCurrentFrame(frame);
    return qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, store, chipType, noAbm);
}

}  // namespace

// The plan is taken by value because it owns the board locks: the parameter outlives the locals,
// so the links are destroyed before the locks are released.
int PlayInStep(InStepPlan plan) {
    int argc = 1;
    char* argv[] = {kProgramName, nullptr};
    QCoreApplication app(argc, argv);
    // Declared before boards so that it outlives the links, which were given its address.
    QObject notify;
    std::vector<PlayingBoard> boards;
    for (const InStepTarget& target : plan.targets)
        boards.push_back({target.name, OpenLink(target, plan.trace, &notify)});
    ConnectAll(boards, plan.answerLimit);

    // Every board's chip first: a contradiction refuses the whole playback before any frame.
    int status = kExitOk;
    for (PlayingBoard& board : boards) {
        if (!board.link->boardReady)
            continue;
        board.chipType =
            ChipForBoard(plan.chipType, board.arrangement, plan.force, board.label, status);
        if (board.chipType < 0)
            return status;
    }
    // One table per file and chip, loaded as Load Data does.
    std::map<std::pair<std::string, int>, std::shared_ptr<qmx::CFrameStore>> tables;
    std::vector<qmx::InStepBoard> players;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        PlayingBoard& board = boards[i];
        if (board.chipType < 0) {
            std::cerr << "qmxctl: the board " << board.label
                      << " did not answer; it is left out.\n";
            continue;
        }
        // The first use of a key yields a null pointer, which triggers the load. Two boards with
        // the same file and chip load it once; the same file on two different chips is loaded
        // twice.
        auto& table = tables[{plan.targets[i].file, board.chipType}];
        if (!table) {
            table = std::make_shared<qmx::CFrameStore>();
            const qmx::PatternResult result =
                qmx::LoadPatternFile(plan.targets[i].file, *table, board.chipType);
            if (!result.ok()) {
                std::cerr << board.label << ": " << result.message << "\n";
                return kExitCheckFailed;
            }
        }
        board.store = table;
        // The callback holds its own reference to the store, while the link stays owned by boards,
        // which is declared earlier and so outlives the player.
        players.push_back({board.label, board.link.get(),
                           [store = board.store, chipType = board.chipType](int frame) {
                               return FrameTexts(*store, chipType, frame);
                           }});
    }
    if (players.empty())
        return kExitCheckFailed;

    qmx::InStepPlayer player(std::move(players), {plan.period, kLeadPause, kSegmentPause});
    QObject::connect(&player, &qmx::InStepPlayer::FrameStarted, &player, [](int, int frame) {
        std::printf("frame %d\n", frame);
        std::fflush(stdout);
    });
    // A dropped board fails the command, while the others still play to the end.
    bool dropped = false;
    QObject::connect(&player, &qmx::InStepPlayer::BoardDropped, &player,
                     [&dropped](const QString&, const QString& text) {
                         dropped = true;
                         std::cerr << "qmxctl: " << text.toStdString() << "\n";
                     });
    bool played = false;
    QEventLoop loop;
    QObject::connect(&player, &qmx::InStepPlayer::Finished, &loop, [&](bool all) {
        played = all;
        loop.quit();
    });
    const int loopEnd = plan.loopEnd;
    player.Start(
        0, [loopEnd](int frame) { return qmx::NextPlaybackFrame(frame, loopEnd); }, plan.ticks);
    // If the playback is already over when Start returns, Finished has come and gone, and a loop
    // entered now would have nothing left to quit it.
    if (player.Running())
        loop.exec();
    // Gives each link up to kDrainLimit to finish pending work before the links are destroyed on
    // return.
    for (PlayingBoard& board : boards)
        board.link->WaitWhileBusy(kDrainLimit);
    // Delivers signals queued during the drain, so that a late drop still sets dropped before the
    // status is computed.
    QCoreApplication::processEvents();
    return played && !dropped ? kExitOk : kExitCheckFailed;
}

}  // namespace qmxctl
