#include "playback_controller.h"

#include "chusb_utils.h"
#include "frame_store.h"
#include "pacing.h"

namespace qmx {

CPlaybackController::CPlaybackController(QObject* parent) : QObject(parent) {
    // Frames follow each other at the interval, not within the 5 % slack of a coarse timer.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CPlaybackController::OnTick);
}

CHUSBUtils& CPlaybackController::Link() const {
    return link_ != nullptr ? *link_ : *CHUSBUtils::GetInstance();
}

std::chrono::milliseconds CPlaybackController::Period(int interval) const {
    return (interval == 0 ? 64 : interval) * periodUnit_;
}

bool CPlaybackController::IsPreviewing() const {
    return playing_ && !inStep_ && !Link().opened;
}

void CPlaybackController::PlayStop(int interval) {
    // Rewinding only the board in use would take it out of step with the others.
    if (inStep_) {
        Stop();
        return;
    }
    // Read before the state changes: without a board, starting and stopping send nothing either.
    const bool upload = Link().opened;
    if (playing_) {
        Stop();
    } else {
        playing_ = true;
        direction_ = 1;
        timer_.start(Period(interval));
        emit PlayingChanged(true);
    }
    FrameStore().SetCurrentFrame(0);
    emit FrameDue(0, std::chrono::milliseconds(0), upload);
}

void CPlaybackController::Stop() {
    if (inStep_) {
        inStep_->Stop();  // its Finished ends the playback here
        return;
    }
    playing_ = false;
    timer_.stop();
    CancelLinkWait();
    emit PlayingChanged(false);
}

void CPlaybackController::OnTick() {
    if (!playing_)
        return;
    CHUSBUtils& link = Link();
    // Frames follow each other whole: while the link still writes to the board, the tick waits
    // for it to go idle. Further ticks meanwhile are dropped, so one tick at most is kept.
    if (link.opened && link.writeBusy) {
        if (!linkWait_) {
            linkWait_ = connect(&link, &CHUSBUtils::SendIdle, this,
                                &CPlaybackController::OnLinkIdle, Qt::SingleShotConnection);
        }
        return;
    }
    // Idle, or no board to wait for (it went away while the tick waited): the frame is due now.
    CancelLinkWait();
    PlayNextFrame();
}

void CPlaybackController::OnLinkIdle() {
    linkWait_ = {};
    if (playing_)
        PlayNextFrame();
}

void CPlaybackController::CancelLinkWait() {
    if (linkWait_)
        disconnect(linkWait_);
    linkWait_ = {};
}

int CPlaybackController::FrameAfter(int frame) {
    if (order_ != PlaybackOrder::PingPong)
        return NextPlaybackFrame(frame, loopEnd_);
    const PlaybackStep step = NextPingPongFrame(frame, loopEnd_, direction_);
    direction_ = step.direction;
    return step.frame;
}

void CPlaybackController::PlayNextFrame() {
    CFrameStore& store = FrameStore();
    const int next = FrameAfter(store.CurrentFrame());
    store.SetCurrentFrame(next);
    emit FrameDue(next, kSegmentPause, Link().opened);
}

bool CPlaybackController::PlayInStep(std::vector<InStepBoard> boards, int interval) {
    if (playing_ || boards.empty())
        return false;
    inStep_ = std::make_unique<InStepPlayer>(
        std::move(boards), InStepOptions{Period(interval), kSegmentPause, kSegmentPause});
    connect(inStep_.get(), &InStepPlayer::FrameStarted, this, [this](int, int frame) {
        FrameStore().SetCurrentFrame(frame);
        emit FrameDue(frame, std::chrono::milliseconds(0), false);
    });
    connect(inStep_.get(), &InStepPlayer::BoardDropped, this,
            [this](const QString&, const QString& text) { emit InStepBoardDropped(text); });
    connect(inStep_.get(), &InStepPlayer::Finished, this, &CPlaybackController::EndInStep);
    playing_ = true;
    direction_ = 1;
    emit PlayingChanged(true);
    // Every board may refuse the first frame: the playback then ends inside Start.
    inStep_->Start(
        0, [this](int frame) { return FrameAfter(frame); }, -1);
    return true;
}

void CPlaybackController::EndInStep() {
    // Called from the player's own signal: it goes once control has left it.
    InStepPlayer* player = inStep_.release();
    player->disconnect(this);
    player->deleteLater();
    playing_ = false;
    emit PlayingChanged(false);
    emit InStepFinished();
}

}  // namespace qmx
