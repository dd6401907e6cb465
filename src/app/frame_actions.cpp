/*
 * Builds one action per frame operation from a fixed table and runs it against the frame table of
 * the chip type in use. A trigger goes to Apply, which first offers the operation to ApplyToRange
 * and falls back to the current frame when that returns false. Both paths edit a copy of the
 * table, cut off the unchanged frames at its front and hand the rest to the history as one step,
 * so nothing here writes to the store directly.
 */
#include "frame_actions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "chip_table.h"
#include "frame_ranges.h"
#include "frame_store.h"
#include "frame_timeline.h"
#include "frame_undo.h"

namespace qmx {

namespace {

// One row per operation. menuText carries the '&' of its menu mnemonic, buttonText is the short
// caption of the tool button.
struct ActionSetup {
    FrameSequenceOp op;
    const char* menuText;
    const char* buttonText;
    QKeyCombination key;
};

// Control with a letter or an arrow: the drawing tools take the plain letters, Shift+C clears the
// log, and Control+Z / Control+Y undo and redo.
const ActionSetup kActions[] = {
    {FrameSequenceOp::Insert, "I&nsert frame", "Insert", Qt::CTRL | Qt::Key_I},
    {FrameSequenceOp::Duplicate, "Duplic&ate frame", "Duplicate", Qt::CTRL | Qt::Key_D},
    {FrameSequenceOp::Delete, "Delete fra&me", "Delete", Qt::CTRL | Qt::Key_Delete},
    {FrameSequenceOp::MoveEarlier, "Move frame &earlier", "Earlier",
     Qt::CTRL | Qt::SHIFT | Qt::Key_Left},
    {FrameSequenceOp::MoveLater, "Move frame &later", "Later",
     Qt::CTRL | Qt::SHIFT | Qt::Key_Right},
};

}  // namespace

CFrameActions::CFrameActions(CFrameHistory& history, QMenu* menu, QHBoxLayout* row, QObject* parent)
    : QObject(parent), history_(history) {
    // Each action belongs to the menu. Its button has no parent when created and gets one from the
    // layout it is added to.
    for (const ActionSetup& setup : kActions) {
        auto* action = new QAction(QString::fromLatin1(setup.menuText), menu);
        action->setShortcut(QKeySequence(setup.key));
        // A tool button shows the short text and tells the whole name and the key on hover.
        action->setIconText(QString::fromLatin1(setup.buttonText));
        // text() returns a copy, so removing the '&' leaves the menu mnemonic alone. The first row
        // reads "Insert frame" followed by its key in brackets.
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(action->text().remove(QLatin1Char('&')),
                                          action->shortcut().toString(QKeySequence::NativeText)));
        const FrameSequenceOp op = setup.op;
        connect(action, &QAction::triggered, this, [this, op] { Apply(op); });
        menu->addAction(action);
        // Action() looks operations up with at(), which throws for a missing key, so an operation
        // needs a row in kActions before it is asked for.
        actions_[op] = action;
        if (row != nullptr) {
            auto* button = new QToolButton;
            button->setDefaultAction(action);
            button->setAccessibleName(action->text().remove(QLatin1Char('&')));
            row->addWidget(button);
        }
    }
    if (row != nullptr)
        row->addStretch(1);
}

// The tool buttons follow, because each one takes its state from its default action.
void CFrameActions::SetEnabled(bool enabled) {
    for (auto& [op, action] : actions_)
        action->setEnabled(enabled);
}

// True means the request was dealt with here, even if nothing changed; false sends Apply on to the
// single frame.
bool CFrameActions::ApplyToRange(FrameSequenceOp op) {
    if (timeline_ == nullptr || timeline_->SelectedRange().count < 2 ||
        (op != FrameSequenceOp::Duplicate && op != FrameSequenceOp::Delete))
        return false;
    const FrameRange range = timeline_->SelectedRange();
    const int chipType = CurrentChipType();
    const int perFrame = CFrameStore::Shape(chipType).valuesPerFrame;
    const auto table = FrameStore().Table(chipType);
    std::vector<std::uint8_t> after(table.begin(), table.end());
    const bool duplicate = op == FrameSequenceOp::Duplicate;
    // Duplicate leaves the copy selected, Delete the frame that took the run's place.
    const FrameRange selected =
        duplicate ? FrameRange{range.last() + 1, range.count} : FrameRange{range.first, 1};
    // A refused edit adds no step and keeps the selection. It still returns true, or Apply would
    // go on to duplicate or delete just the current frame.
    if (duplicate ? !DuplicateFrames(after, perFrame, range)
                  : !DeleteFrames(after, perFrame, range))
        return true;
    // With frames 4 to 6 selected, Duplicate starts its step at 7, where the copy begins, and
    // Delete at 4, where later frames move in.
    const int first = duplicate ? range.last() + 1 : range.first;
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(first) * perFrame);
    history_.Apply(duplicate ? QStringLiteral("Duplicate frames") : QStringLiteral("Delete frames"),
                   first, std::move(after), selected.first);
    timeline_->SetSelectedRange(selected);
    return true;
}

void CFrameActions::Apply(FrameSequenceOp op) {
    if (ApplyToRange(op))
        return;
    const int chipType = CurrentChipType();
    const int perFrame = CFrameStore::Shape(chipType).valuesPerFrame;
    const int at = FrameStore().CurrentFrame();
    const auto table = FrameStore().Table(chipType);
    // Editing a copy means a refused operation leaves the table as it was, with no step in the
    // history.
    std::vector<std::uint8_t> after(table.begin(), table.end());
    if (!ApplyFrameSequenceOp(op, after, perFrame, at))
        return;
    // The step holds the frames from the first one that changes to the end of the table.
    const int first = op == FrameSequenceOp::MoveEarlier ? std::max(at - 1, 0) : at;
    // Moving frame 5 earlier also changes frame 4, so that step starts at 4; the other operations
    // start at the current frame. With 100 values per frame, the first 400 bytes are then dropped.
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(first) * perFrame);
    const auto name = FrameSequenceOpName(op);
    history_.Apply(QString::fromLatin1(name.data(), static_cast<int>(name.size())), first,
                   std::move(after), FrameAfterOp(op, at));
}

}  // namespace qmx
