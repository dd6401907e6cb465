// Playback of the PWM page: a timer steps through the frames of the current chip type, from frame
// 0 (or from the current frame) up to the loop end and round again, or forth and back, and the
// page shows every frame it makes current. While a board is open every frame also goes to the
// board, and frames follow each other whole: a tick that comes while the frame before is still
// queued or being written waits until the link tells that frame's job has ended (one waiting tick
// at most is kept). Without a board playback is a preview: the frames are shown, nothing is sent
// and nothing waits for the link.
//
// Playback may also run on several boards in step (PlayInStep): one clock then drives every
// board, including the one in use, and the page shows each frame as it goes to the boards.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "in_step_player.h"

namespace qmx {

class CHUSBUtils;

enum class PlaybackOrder { Loop, PingPong };

class CPlaybackController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPeriodUnit{30};

    explicit CPlaybackController(QObject* parent = nullptr);

    // The link frames go through (the process-wide one unless set).
    void SetLink(CHUSBUtils* link) { link_ = link; }
    // Read at every tick: frames 0 to loopEnd - 1 play.
    void SetLoopEnd(int loopEnd) { loopEnd_ = loopEnd; }
    void SetOrder(PlaybackOrder order) { order_ = order; }
    // The period is interval x unit (30 ms); tests shorten the unit.
    void SetPeriodUnit(std::chrono::milliseconds unit) { periodUnit_ = unit; }
    int PeriodMs() const { return timer_.interval(); }

    // The Play/Stop item: starts playback at the interval (0 counts as 64) or stops it; either way
    // frame 0 becomes current and is shown (and sent while a board is open).
    void PlayStop(int interval);
    // "Play from current frame": starts playback at the interval (0 counts as 64) from the frame
    // that is current, which is shown and sent first, then on in the order set; or stops it where
    // it is. Neither rewinds, and stopping sends nothing.
    void PlayFromCurrent(int interval);
    // Stops without moving the frame or sending anything.
    void Stop();
    // Plays frames 0 to the loop end in the order set, at the interval (0 counts as 64), on every
    // board given, from one clock: each frame goes to every board before the next may start, and
    // the page shows it (FrameDue without upload). Stop and PlayStop end it for every board, and
    // each board and the page keep the frame they showed. False (nothing done) while playing or
    // without a board.
    bool PlayInStep(std::vector<InStepBoard> boards, int interval);
    bool IsPlayingInStep() const { return inStep_ != nullptr; }
    // One step of the timer: the next frame, or a wait for the frame before to end first.
    void OnTick();
    // The page queued the frame FrameDue asked for as this link job (0: refused or none).
    void FrameQueued(std::uint64_t job);

    bool IsPlaying() const { return playing_; }
    // Playing while no board is open: the frames are shown and nothing is sent.
    bool IsPreviewing() const;

signals:
    // Playback started (true) or stopped (false).
    void PlayingChanged(bool playing);
    // Playback made `frame` the current frame: the page shows it and, when `upload` is set, sends
    // it to the board after leadPause.
    void FrameDue(int frame, std::chrono::milliseconds leadPause, bool upload);
    // In-step playback: a board was dropped (InStepPlayer::DroppedText's text).
    void InStepBoardDropped(QString text);
    // In-step playback has ended (stopped, or no board left); the boards may be let go.
    void InStepFinished();

private:
    // Playing from now on at the interval; the caller shows the first frame.
    void Start(int interval);
    void PlayNextFrame();
    // The time from one frame to the next at the interval (0 counts as 64).
    std::chrono::milliseconds Period(int interval) const;
    // The frame after `frame` in the order set (ping-pong keeps its way in direction_).
    int FrameAfter(int frame);
    void EndInStep();
    void OnJobEnded(std::uint64_t job);
    // Forgets a tick that waits for the link.
    void CancelLinkWait();
    CHUSBUtils& Link() const;

    CHUSBUtils* link_ = nullptr;
    QTimer timer_;
    std::chrono::milliseconds periodUnit_ = kPeriodUnit;
    int loopEnd_ = 0;
    PlaybackOrder order_ = PlaybackOrder::Loop;
    bool playing_ = false;
    // The way ping-pong playback goes: +1 on, -1 back.
    int direction_ = 1;
    // The job of the frame last sent while it is queued or being written, and whether a tick
    // waits for its end.
    std::uint64_t frameJob_ = 0;
    bool tickWaiting_ = false;
    QMetaObject::Connection jobEnds_;
    // The clock of the boards while playing in step.
    std::unique_ptr<InStepPlayer> inStep_;
};

}  // namespace qmx
