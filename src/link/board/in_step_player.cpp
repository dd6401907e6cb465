/*
 * Drives playback as a loop of SendFrame, OnJobEnded, AfterFrame and a one-shot timer that leads
 * back to SendFrame. A nonzero job in a board's entry marks a frame still on its way, and
 * AfterFrame arms the timer only once all of these are zero. Signals are emitted in the middle of
 * these steps and a receiver may call Stop, so the steps test running_ again after emitting. Both
 * ways of finishing go through End.
 */
#include "in_step_player.h"

#include <algorithm>

#include "chusb_utils.h"

namespace qmx {

InStepPlayer::InStepPlayer(std::vector<InStepBoard> boards, InStepOptions options, QObject* parent)
    : QObject(parent), options_(options) {
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &InStepPlayer::SendFrame);
    for (InStepBoard& board : boards) {
        const std::size_t index = boards_.size();
        // The slot captures the index, not a pointer to the entry, because boards_ may reallocate
        // as it grows.
        connect(board.link, &CHUSBUtils::JobEnded, this,
                [this, index](quint64 job, const JobOutcome& outcome) {
                    OnJobEnded(index, job, outcome);
                });
        boards_.push_back({std::move(board)});
    }
}

InStepPlayer::~InStepPlayer() = default;

// A board dropped in an earlier run stays out, since nothing here sets playing back to true.
void InStepPlayer::Start(int firstFrame, std::function<int(int)> nextFrame, int ticks) {
    if (running_)
        return;
    running_ = true;
    nextFrame_ = std::move(nextFrame);
    ticks_ = ticks;
    step_ = 0;
    frame_ = firstFrame;
    started_ = std::chrono::steady_clock::now();
    SendFrame();
}

void InStepPlayer::Stop() {
    if (running_)
        End(true);
}

std::vector<std::string> InStepPlayer::Playing() const {
    std::vector<std::string> labels;
    for (const Board& board : boards_) {
        if (board.playing)
            labels.push_back(board.board.label);
    }
    return labels;
}

QString InStepPlayer::DroppedText(const std::string& label, const QString& reason, int left) {
    const QString rest = left == 0   ? QStringLiteral("no board is left")
                         : left == 1 ? QStringLiteral("1 board plays on")
                                     : QStringLiteral("%1 boards play on").arg(left);
    return QStringLiteral("The board %1 is gone (%2); %3.")
        .arg(QString::fromStdString(label), reason, rest);
}

void InStepPlayer::SendFrame() {
    if (!running_)
        return;
    // Every board gets the frame before any of them is waited for: the writers start together.
    for (std::size_t i = 0; i < boards_.size() && running_; ++i) {
        Board& board = boards_[i];
        if (!board.playing)
            continue;
        std::vector<SendStep> steps;
        for (std::string& text : board.board.frameTexts(frame_))
            steps.push_back({std::move(text), std::chrono::milliseconds(0), options_.segmentPause});
        if (!steps.empty() && step_ > 0)
            steps.front().pauseBefore = options_.leadPause;
        // The id is kept so that OnJobEnded can tell this frame from other jobs on the same link;
        // 0 means refused, and no end is awaited.
        board.job =
            board.board.link->QueueSeries(SendJobKind::FrameUpload, std::move(steps), true, true);
        if (board.job == 0)
            Drop(i, QStringLiteral("its frame was refused"));
    }
    if (!running_)
        return;
    if (PlayingCount() > 0)
        emit FrameStarted(step_, frame_);
    // Needed when every board refused the frame: no job end would arrive to finish the playback.
    AfterFrame();
}

void InStepPlayer::OnJobEnded(std::size_t index, std::uint64_t job, const JobOutcome& outcome) {
    Board& board = boards_[index];
    if (!running_ || board.job == 0 || board.job != job)
        return;
    board.job = 0;
    switch (outcome.end) {
        case JobEnd::Written:
            break;
        case JobEnd::Failed:
            Drop(index, QStringLiteral("a write failed"));
            break;
        case JobEnd::TimedOut:
            Drop(index, QStringLiteral("a write timed out"));
            break;
        case JobEnd::Dropped:
            Drop(index, QStringLiteral("its frame was %1")
                            .arg(QString::fromStdString(OutcomeText(outcome))));
            break;
    }
    AfterFrame();
}

void InStepPlayer::Drop(std::size_t index, const QString& reason) {
    Board& board = boards_[index];
    if (!board.playing)
        return;
    // Cleared before the text is built, so that PlayingCount leaves this board out.
    board.playing = false;
    board.job = 0;
    emit BoardDropped(QString::fromStdString(board.board.label),
                      DroppedText(board.board.label, reason, PlayingCount()));
}

void InStepPlayer::AfterFrame() {
    if (!running_ || tick_.isActive())
        return;
    if (std::any_of(boards_.begin(), boards_.end(), [](const Board& b) { return b.job != 0; }))
        return;
    if (PlayingCount() == 0) {
        End(false);
        return;
    }
    // With ticks_ 2, steps 0, 1 and 2 are sent, and the playback ends once step 2 is written:
    // three frames in all.
    if (ticks_ >= 0 && step_ >= ticks_) {
        End(true);
        return;
    }
    ++step_;
    frame_ = nextFrame_(frame_);
    // Ticks keep to the start's grid; a frame that took longer than a period starts the next one
    // as soon as the slowest board is done.
    const auto due = started_ + step_ * options_.period;
    // With a 30 ms period, step 3 is due at 90 ms: if step 2 ends at 70 ms the wait is 20 ms, if
    // at 100 ms it is 0, and step 4 is still due at 120 ms. Rounding up keeps a fraction of a
    // millisecond from starting a frame early.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    tick_.start(std::max(wait, std::chrono::milliseconds(0)));
}

int InStepPlayer::PlayingCount() const {
    return static_cast<int>(
        std::count_if(boards_.begin(), boards_.end(), [](const Board& b) { return b.playing; }));
}

// State is reset before Finished is emitted, so a receiver may call Start again, and late job ends
// no longer match.
void InStepPlayer::End(bool played) {
    running_ = false;
    tick_.stop();
    for (Board& board : boards_)
        board.job = 0;
    emit Finished(played);
}

}  // namespace qmx
