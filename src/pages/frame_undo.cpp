/*
 * Turns changes to frames into steps on a QUndoStack. An edit made by other code is bracketed:
 * BeginEdit copies the old bytes into pending_, the edit writes the table, and EndEdit compares
 * and pushes a step. Apply takes new bytes instead and lets the pushed step write them. Both paths
 * go through SetChipType first or check the chip type, so that steps and table belong together.
 */
#include "frame_undo.h"

#include <QUndoCommand>
#include <algorithm>

#include "brightness_form.h"
#include "chip_table.h"
#include "frame_store.h"

namespace qmx {

namespace {

// Frames [first, first + count) of a chip type's table, clamped to the table.
std::span<std::uint8_t> Frames(int chipType, int first, int count) {
    // Both ends are clamped, and the end never falls below the start, so an out-of-range request
    // gives a shorter or empty span. With 400 frames, first 398 and count 5 give frames 398 and
    // 399; first 500 gives none.
    const auto perFrame = static_cast<std::size_t>(CFrameStore::Shape(chipType).valuesPerFrame);
    const int start = std::clamp(first, 0, FRAME_COUNT);
    const int end = std::clamp(first + count, start, FRAME_COUNT);
    return FrameStore().Table(chipType).subspan(static_cast<std::size_t>(start) * perFrame,
                                                static_cast<std::size_t>(end - start) * perFrame);
}

// One change of frame content: the bytes before and after, from frame `first` on.
class FrameContentCommand : public QUndoCommand {
public:
    FrameContentCommand(const QString& name, CBrightnessForm* page, int chipType, int first,
                        std::vector<std::uint8_t> before, std::vector<std::uint8_t> after,
                        int shownFrame, bool alreadyDone)
        : QUndoCommand(name),
          page_(page),
          chipType_(chipType),
          first_(first),
          shownFrame_(shownFrame),
          before_(std::move(before)),
          after_(std::move(after)),
          skipFirstRedo_(alreadyDone) {}

    void undo() override { Put(before_); }
    // QUndoStack::push calls redo at once. For an edit already in the table that first call is
    // swallowed; later calls write after_.
    void redo() override {
        if (skipFirstRedo_) {
            skipFirstRedo_ = false;
            return;
        }
        Put(after_);
    }

private:
    void Put(const std::vector<std::uint8_t>& values) {
        // Asks for everything from first_ to the table's end and copies no more than fits there.
        auto frames = Frames(chipType_, first_, FRAME_COUNT);
        std::copy_n(values.begin(), std::min(values.size(), frames.size()), frames.begin());
        if (page_ != nullptr)
            page_->GoToFrame(shownFrame_);
    }

    // Not owned; a page that is given must stay valid while steps are on the stack.
    CBrightnessForm* page_;
    int chipType_;
    int first_;
    int shownFrame_;
    std::vector<std::uint8_t> before_;
    std::vector<std::uint8_t> after_;
    bool skipFirstRedo_;
};

}  // namespace

CFrameHistory::CFrameHistory(CBrightnessForm* page, QObject* parent)
    : QObject(parent), page_(page), chipType_(CurrentChipType()) {
    // Qt accepts an undo limit only while the stack is empty, hence here.
    stack_.setUndoLimit(kUndoLimit);
    if (page_ != nullptr) {
        connect(page_, &CBrightnessForm::FrameEditStarting, this, [this](const QString& name) {
            const int frame = FrameStore().CurrentFrame();
            BeginEdit(name, frame, 1, frame);
        });
        connect(page_, &CBrightnessForm::FrameStored, this, &CFrameHistory::EndEdit);
    }
}

void CFrameHistory::BeginEdit(const QString& name, int first, int count, int shownFrame) {
    // Must come before Frames, which reads the table of chipType_.
    SetChipType(CurrentChipType());
    const auto frames = Frames(chipType_, first, count);
    // Replaces a snapshot still open. The stored first is clamped as Frames clamps it, so the
    // bytes go back where they came from.
    pending_ = Pending{name, chipType_, std::clamp(first, 0, FRAME_COUNT - 1), shownFrame,
                       std::vector<std::uint8_t>(frames.begin(), frames.end())};
}

void CFrameHistory::EndEdit() {
    if (!pending_)
        return;
    // Emptied before the checks below, so every early return also ends the edit.
    Pending pending = std::move(*pending_);
    pending_.reset();
    if (pending.chipType != CurrentChipType())
        return;
    // The frame count is recovered from the snapshot's size: 384 bytes at 192 per frame are 2
    // frames. The 1 keeps the division valid for an empty shape.
    const int count = static_cast<int>(pending.before.size()) /
                      std::max(1, CFrameStore::Shape(pending.chipType).valuesPerFrame);
    const auto frames = Frames(pending.chipType, pending.first, count);
    std::vector<std::uint8_t> after(frames.begin(), frames.end());
    if (after == pending.before)
        return;
    stack_.push(new FrameContentCommand(pending.name, page_, pending.chipType, pending.first,
                                        std::move(pending.before), std::move(after),
                                        pending.shownFrame, true));
}

void CFrameHistory::Apply(const QString& name, int first, std::vector<std::uint8_t> values,
                          int shownFrame) {
    SetChipType(CurrentChipType());
    pending_.reset();
    const auto frames = Frames(chipType_, first, FRAME_COUNT);
    // Cut to what the table holds from `first` on; `before` then gets the same length, so
    // comparison and undo cover the same bytes.
    values.resize(std::min(values.size(), frames.size()));
    std::vector<std::uint8_t> before(frames.begin(),
                                     frames.begin() + static_cast<std::ptrdiff_t>(values.size()));
    if (values.empty() || values == before) {
        // Nothing changes; the frame is still shown and uploaded as the user asked for an edit.
        if (page_ != nullptr)
            page_->GoToFrame(shownFrame);
        return;
    }
    // Nothing is written yet: push runs redo, which puts the values in and shows the frame. The
    // stack owns the command.
    stack_.push(new FrameContentCommand(name, page_, chipType_,
                                        std::clamp(first, 0, FRAME_COUNT - 1), std::move(before),
                                        std::move(values), shownFrame, false));
}

void CFrameHistory::SetChipType(int chipType) {
    // Returning early keeps the history and any snapshot across repeated calls for the same chip
    // type.
    if (chipType == chipType_)
        return;
    pending_.reset();
    stack_.clear();
    chipType_ = chipType;
}

}  // namespace qmx
