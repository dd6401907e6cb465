// Undo history of the frame store's content. Every change of frames becomes one step that holds
// the frames' bytes before and after it; undoing or redoing a step puts those bytes back, makes
// the step's frame the current one and shows and uploads it through the PWM page like any edit.
//
// The history belongs to one chip type: it is emptied when another chip type is selected, so a
// step never writes into a table the user is not looking at.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <optional>
#include <vector>

namespace qmx {

class CBrightnessForm;

class CFrameHistory : public QObject {
    Q_OBJECT

public:
    // Steps kept; older ones are dropped (a step over a whole table holds 2 x 76 800 bytes).
    static constexpr int kUndoLimit = 100;

    // Records the page's own edits: FrameEditStarting snapshots the current frame, FrameStored
    // turns the change into a step.
    explicit CFrameHistory(CBrightnessForm* page, QObject* parent = nullptr);

    QUndoStack& Stack() { return stack_; }

    // Snapshots `count` frames from `first` on of the current chip type before a change made
    // elsewhere (Load Data). shownFrame is the frame that undo and redo show.
    void BeginEdit(const QString& name, int first, int count, int shownFrame);
    // Turns the change since BeginEdit into one step; no step when nothing changed.
    void EndEdit();
    // Writes `values` (whole frames) over the frames from `first` on as one step, then shows and
    // uploads shownFrame. Frames past 399 are left out.
    void Apply(const QString& name, int first, std::vector<std::uint8_t> values, int shownFrame);

    // The chip type in use; a different one than the history's empties it.
    void SetChipType(int chipType);
    int ChipType() const { return chipType_; }

private:
    struct Pending {
        QString name;
        int chipType = 0;
        int first = 0;
        int shownFrame = 0;
        std::vector<std::uint8_t> before;
    };

    CBrightnessForm* page_;
    QUndoStack stack_;
    std::optional<Pending> pending_;
    int chipType_ = 0;
};

}  // namespace qmx
