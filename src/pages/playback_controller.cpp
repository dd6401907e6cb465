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

bool CPlaybackController::IsPreviewing() const {
    return playing_ && !Link().opened;
}

void CPlaybackController::PlayStop(int interval) {
    // Read before the state changes: without a board, starting and stopping send nothing either.
    const bool upload = Link().opened;
    if (playing_) {
        Stop();
    } else {
        playing_ = true;
        direction_ = 1;
        const int n = interval == 0 ? 64 : interval;
        timer_.start(static_cast<int>(n * periodUnit_.count()));
        emit PlayingChanged(true);
    }
    FrameStore().SetCurrentFrame(0);
    emit FrameDue(0, std::chrono::milliseconds(0), upload);
}

void CPlaybackController::Stop() {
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

void CPlaybackController::PlayNextFrame() {
    CFrameStore& store = FrameStore();
    int next = 0;
    if (order_ == PlaybackOrder::PingPong) {
        const PlaybackStep step = NextPingPongFrame(store.CurrentFrame(), loopEnd_, direction_);
        next = step.frame;
        direction_ = step.direction;
    } else {
        next = NextPlaybackFrame(store.CurrentFrame(), loopEnd_);
    }
    store.SetCurrentFrame(next);
    emit FrameDue(next, kSegmentPause, Link().opened);
}

}  // namespace qmx
