// The frame actions of the Edit menu and of the row beside the timeline: insert a dark frame,
// duplicate, delete and move the current frame earlier or later. Each one is one step of the frame
// history over every frame it shifts, so undo puts all of them back, and ends on the frame the
// action leaves current, shown and uploaded. Duplicate and Delete act on the whole run of frames
// selected in the timeline when it holds more than one.
#pragma once

#include <QObject>
#include <map>

#include "frame_sequence.h"

class QAction;
class QHBoxLayout;
class QMenu;

namespace qmx {

class CFrameHistory;
class CFrameTimeline;

class CFrameActions : public QObject {
    Q_OBJECT

public:
    // Adds the actions to `menu` and, as tool buttons, to `row` (may be null).
    CFrameActions(CFrameHistory& history, QMenu* menu, QHBoxLayout* row, QObject* parent);

    QAction* Action(FrameSequenceOp op) const { return actions_.at(op); }
    void SetEnabled(bool enabled);
    // The timeline whose selected run Duplicate and Delete act on.
    void SetTimeline(CFrameTimeline* timeline) { timeline_ = timeline; }

    // Runs the operation at the current frame of the chip type in use, as one step.
    void Apply(FrameSequenceOp op);

private:
    // Duplicate or Delete of a run of more than one frame; false when it is not one.
    bool ApplyToRange(FrameSequenceOp op);

    CFrameHistory& history_;
    CFrameTimeline* timeline_ = nullptr;
    std::map<FrameSequenceOp, QAction*> actions_;
};

}  // namespace qmx
