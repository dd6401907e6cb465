#include "playback_controller.h"

#include <utility>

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
    if (playing_)
        Stop();
    else
        Start(interval);
    FrameStore().SetCurrentFrame(0);
    emit FrameDue(0, std::chrono::milliseconds(0), upload);
}

void CPlaybackController::PlayFromCurrent(int interval) {
    if (playing_) {
        Stop();  // in step too: every board keeps the frame it shows
        return;
    }
    const bool upload = Link().opened;
    Start(interval);
    // The frame on screen is the first one played: shown for a whole period before the next.
    emit FrameDue(FrameStore().CurrentFrame(), std::chrono::milliseconds(0), upload);
}

void CPlaybackController::Start(int interval) {
    playing_ = true;
    direction_ = 1;
    jobEnds_ =
        connect(&Link(), &CHUSBUtils::JobEnded, this, [this](quint64 job) { OnJobEnded(job); });
    timer_.start(Period(interval));
    emit PlayingChanged(true);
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
    // Frames follow each other whole: while the frame before is still queued or being written,
    // the tick waits for its end. Further ticks meanwhile are dropped, so one tick at most is kept.
    if (frameJob_ != 0) {
        tickWaiting_ = true;
        return;
    }
    PlayNextFrame();
}

void CPlaybackController::FrameQueued(std::uint64_t job) {
    if (playing_ && !inStep_)
        frameJob_ = job;
}

void CPlaybackController::OnJobEnded(std::uint64_t job) {
    if (job == 0 || job != frameJob_)
        return;
    // Written, failed or dropped (the board went away): the frame is over either way.
    frameJob_ = 0;
    if (std::exchange(tickWaiting_, false) && playing_)
        PlayNextFrame();
}

void CPlaybackController::CancelLinkWait() {
    frameJob_ = 0;
    tickWaiting_ = false;
    if (jobEnds_)
        disconnect(jobEnds_);
    jobEnds_ = {};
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
