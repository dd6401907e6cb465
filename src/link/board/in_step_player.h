// InStepPlayer: plays one animation on several boards from one clock. Each board has its own link
// (and so its own writer thread); on every tick the player queues the frame on every board at
// once and waits until the slowest board has written it whole before the next frame may start.
// Frame k therefore reaches every board within one pacing step of the others, whatever the
// boards' speeds, and the animation never runs ahead on a fast board.
//
// Each board brings the data-command texts of its own frames (its own chip's table). The player
// follows each frame job to its end (the link's JobEnded). A board whose frame is refused or does
// not end written (a write failed: it was unplugged; a report was not written within the link's
// write time limit: it stopped reading; the job was dropped) is dropped with BoardDropped at that
// end, so a stalled board holds the others up for at most the write time limit; the others play
// on. When no board is left the playback ends with Finished(false).
//
// Runs on the thread that owns the links (their signals arrive there); never blocks it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "send_job.h"

namespace qmx {

class CHUSBUtils;

struct InStepBoard {
    std::string label;           // names the board in BoardDropped
    CHUSBUtils* link = nullptr;  // connected to its board; owned by the caller, outlives the player
    // The data-command texts of a frame of this board's table, in sending order.
    std::function<std::vector<std::string>(int frame)> frameTexts;
};

struct InStepOptions {
    std::chrono::milliseconds period{30};       // from one frame's start to the next one's
    std::chrono::milliseconds leadPause{5};     // before each frame but the first
    std::chrono::milliseconds segmentPause{5};  // after each data command
};

class InStepPlayer : public QObject {
    Q_OBJECT

public:
    InStepPlayer(std::vector<InStepBoard> boards, InStepOptions options, QObject* parent = nullptr);
    ~InStepPlayer() override;

    // Sends firstFrame at once, then on every tick the frame nextFrame gives for the one before,
    // for ticks ticks after the first (a negative count: until Stop). Does nothing while running.
    void Start(int firstFrame, std::function<int(int)> nextFrame, int ticks);
    // Sends no further frame; what the boards are writing ends whole. Finished(true) follows at
    // once.
    void Stop();
    bool Running() const { return running_; }
    // Labels of the boards still playing.
    std::vector<std::string> Playing() const;

    // "The board LABEL is gone (REASON); N boards play on." / "...; no board is left."
    static QString DroppedText(const std::string& label, const QString& reason, int left);

signals:
    // frame was queued on every board still playing, as upload number step (0 for the first).
    void FrameStarted(int step, int frame);
    // A board was dropped; the text is DroppedText's.
    void BoardDropped(QString label, QString text);
    // The playback ended: every tick played or Stop (true), or every board gone (false).
    void Finished(bool played);

private:
    struct Board {
        InStepBoard board;
        bool playing = true;
        std::uint64_t job = 0;  // its frame's job while it is queued or being written; else 0
    };

    void SendFrame();
    void OnJobEnded(std::size_t index, std::uint64_t job, const JobOutcome& outcome);
    void Drop(std::size_t index, const QString& reason);
    // Every board has finished the frame: the next tick, the end, or nothing (still pending).
    void AfterFrame();
    int PlayingCount() const;
    void End(bool played);

    std::vector<Board> boards_;
    InStepOptions options_;
    QTimer tick_;
    std::function<int(int)> nextFrame_;
    bool running_ = false;
    int ticks_ = 0;
    int step_ = 0;
    int frame_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace qmx
