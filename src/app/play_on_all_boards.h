// Board > "Play on all boards of this chip": plays the PWM page's animation, in step, on the board
// in use and on every other present board of the current chip that no other process holds.
//
// It runs in three phases, none of which keeps the UI thread waiting:
//  - gathering: every other free board gets a link of its own (which takes the board's lock, so
//    no other program and no other link drives it meanwhile) and is asked for its chip;
//  - playing: once every board has answered, or the answer time is over, the page's playback runs
//    on the boards of the current chip from one clock (CPlaybackController::PlayInStep); the
//    others are let go with a line in the log. Stop, Identify, another board or closing the
//    window stop every board;
//  - closing: each extra board takes what was already queued for it (so every board ends on the
//    same frame), then its link is shut down on a thread of its own and its lock let go.
// Starting, stopping, a board left out and a board dropped are written to the log.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hid_transport.h"

namespace qmx {

class CBrightnessForm;
class CHUSBUtils;
class CMainForm;

class CPlayOnAllBoards : public QObject {
    Q_OBJECT

public:
    enum class Phase { Idle, Gathering, Playing, Closing };

    // link: the window's link (the board in use); the page and the board identification come
    // from window.
    CPlayOnAllBoards(CMainForm& window, CHUSBUtils& link, QObject* parent = nullptr);
    ~CPlayOnAllBoards() override;

    // Looks for the boards and plays on them; nothing unless Idle. A playback of the page that
    // runs is stopped first.
    void Start();
    Phase CurrentPhase() const { return phase_; }

    // How long the other boards have to report their chip (tests shorten it).
    void SetAnswerLimit(std::chrono::milliseconds limit) { answerLimit_ = limit; }
    // How often a board that has not answered is asked again.
    void SetProbePeriod(std::chrono::milliseconds period) { probePeriod_ = period; }

signals:
    // The phase changed (the menu item is enabled only while Idle).
    void PhaseChanged(Phase phase);

private:
    struct ExtraBoard {
        int id = 0;  // names the board in the closing callbacks
        HidDeviceInfo device;
        std::unique_ptr<CHUSBUtils> link;
        std::optional<int> arrangement{};  // from its first connect answer
    };

    void SetPhase(Phase phase);
    // Opens a link of its own to device and asks for its chip; a board that cannot be taken is
    // let go at once with a line in the log.
    void OpenExtra(const HidDeviceInfo& device);
    void OnAnswer(int id, int arrangementCode);
    // Every board has answered (or the time is over): the playback starts on those of the chip.
    void BeginPlaying();
    // A stop or another playback came while gathering: nothing is played.
    void CancelGathering();
    void OnFinished();
    // Lets every extra board go; Idle once all links are shut.
    void CloseExtras();
    // Shuts link down on a thread of its own; OnClosed(id) follows.
    void Release(int id, std::unique_ptr<CHUSBUtils> link);
    void OnClosed(int id);
    bool AllAnswered() const;
    // Whether the board in use joins: it has answered and reported the chip played.
    bool BoardInUseJoins() const;

    CMainForm& window_;
    CHUSBUtils& link_;
    QPointer<CBrightnessForm> page_;
    Phase phase_ = Phase::Idle;
    int chipType_ = 0;
    int nextId_ = 0;
    // The boards present at the start, among which each board is named in the log.
    std::vector<HidDeviceInfo> present_;
    std::vector<ExtraBoard> extras_;
    // The links being shut down, by id, apart from the boards that play, so that a new start
    // never waits for an old link.
    std::map<int, std::unique_ptr<CHUSBUtils>> closing_;
    QTimer answerTimer_;
    QMetaObject::Connection gatheringStop_;
    std::chrono::milliseconds answerLimit_{2000};
    std::chrono::milliseconds probePeriod_{500};
};

}  // namespace qmx
