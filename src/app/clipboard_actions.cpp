/*
 * Moves LED values between the system clipboard and the current chip type's frames.
 * SelectionTarget decides what Copy, Cut and Delete act on, while Paste decides for itself from
 * the focus and the formats on the clipboard. Frame edits never write to the store here: they
 * change a copy of the table and give its part from the first affected frame on to the history as
 * one step. Cell edits are left to the marquee.
 */
#include "clipboard_actions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <algorithm>
#include <vector>

#include "brightness_form.h"
#include "cell_marquee.h"
#include "chip_table.h"
#include "draw_controller.h"
#include "frame_ranges.h"
#include "frame_store.h"
#include "frame_timeline.h"
#include "frame_undo.h"
#include "main_form.h"

namespace qmx {

namespace {

QString MimeType(BlockKind kind) {
    const std::string_view type = kind == BlockKind::Cells ? kCellsMimeType : kFramesMimeType;
    return QString::fromLatin1(type.data(), static_cast<int>(type.size()));
}

// The frames from `first` to the end of the table, as a frame-history step holds them.
std::vector<std::uint8_t> FromFrameOn(const std::vector<std::uint8_t>& table, int perFrame,
                                      int first) {
    // Inserting or deleting shifts the frames behind the edit, so a step has to reach to the end
    // of the table. With 192 values per frame and first = 3, the copy starts at value 576.
    return {table.begin() + static_cast<std::ptrdiff_t>(first) * perFrame, table.end()};
}

}  // namespace

CClipboardActions::CClipboardActions(CMainForm* window, CFrameHistory& history, QMenu* menu,
                                     QAction* before, QObject* parent)
    : QObject(parent), window_(window), history_(history) {
    const auto add = [&](const QString& text, QKeySequence::StandardKey key,
                         void (CClipboardActions::*run)()) {
        auto* action = new QAction(text, menu);
        action->setShortcuts(key);
        // Each action lands directly in front of `before`, so the order of the add calls below is
        // the order in the menu.
        menu->insertAction(before, action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    cut_ = add(QStringLiteral("Cu&t"), QKeySequence::Cut, &CClipboardActions::Cut);
    copy_ = add(QStringLiteral("&Copy"), QKeySequence::Copy, &CClipboardActions::Copy);
    paste_ = add(QStringLiteral("&Paste"), QKeySequence::Paste, &CClipboardActions::Paste);
    delete_ = add(QStringLiteral("&Delete"), QKeySequence::Delete, &CClipboardActions::Delete);
    menu->insertSeparator(before);
}

bool CClipboardActions::PwmPageActive() const {
    // The commands work only on the first tab, and not while the tabs are disabled.
    return window_->Tabs()->isEnabled() && window_->Tabs()->currentIndex() == 0;
}

bool CClipboardActions::TimelineHasFocus() const {
    return window_->PwmPage()->Timeline()->hasFocus();
}

CClipboardActions::Target CClipboardActions::SelectionTarget() const {
    if (!PwmPageActive())
        return Target::None;
    if (TimelineHasFocus())
        return Target::Frames;
    const CDrawController* drawing = window_->PwmPage()->Drawing();
    if (drawing->Tool() == DrawTool::Marquee && drawing->Marquee().HasCells())
        return Target::Cells;
    return Target::None;
}

QMimeData* CClipboardActions::ToMimeData(BlockKind kind, const LedBlock& block) {
    // The object has no parent. The clipboard takes ownership in setMimeData(); any other caller
    // has to delete it.
    auto* data = new QMimeData;
    const std::vector<std::uint8_t> bytes = EncodeBlock(kind, block);
    data->setData(MimeType(kind), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
    data->setText(QString::fromStdString(BlockToText(block)));
    return data;
}

std::optional<LedBlock> CClipboardActions::FromMimeData(const QMimeData* data, BlockKind kind) {
    if (data == nullptr)
        return std::nullopt;
    // When the wanted form is there, its decoding is final: a block that does not decode is not
    // looked for in the text.
    if (data->hasFormat(MimeType(kind))) {
        const QByteArray bytes = data->data(MimeType(kind));
        return DecodeBlock(kind, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size())));
    }
    // Also the way for a block copied as the other kind: its own form is not looked for, but
    // ToMimeData put its text beside it.
    if (data->hasText())
        return BlockFromText(data->text().toStdString());
    return std::nullopt;
}

LedBlock CClipboardActions::SelectedFrames() const {
    const int chipType = CurrentChipType();
    const FrameShape shape = CFrameStore::Shape(chipType);
    const FrameRange range = window_->PwmPage()->Timeline()->SelectedRange();
    const auto table = FrameStore().Table(chipType);
    // With 192 values per frame, a range of 2 frames from frame 4 covers values 768 to 1151.
    const auto first =
        table.begin() + static_cast<std::ptrdiff_t>(range.first) * shape.valuesPerFrame;
    return LedBlock{
        range.count, shape.rows, shape.columns,
        std::vector<std::uint8_t>(
            first, first + static_cast<std::ptrdiff_t>(range.count) * shape.valuesPerFrame)};
}

void CClipboardActions::Copy() {
    switch (SelectionTarget()) {
        case Target::Frames:
            QGuiApplication::clipboard()->setMimeData(
                ToMimeData(BlockKind::Frames, SelectedFrames()));
            return;
        case Target::Cells:
            // Without a block the clipboard keeps what it held.
            if (const auto block = window_->PwmPage()->Drawing()->Marquee().SelectedBlock())
                QGuiApplication::clipboard()->setMimeData(ToMimeData(BlockKind::Cells, *block));
            return;
        case Target::None:
            return;
    }
}

void CClipboardActions::Cut() {
    // Taken before copying, so that the removal below goes by the selection as it was when the
    // command started. With no target, neither the clipboard nor the frames change.
    const Target target = SelectionTarget();
    Copy();
    if (target == Target::Frames)
        DeleteFrames(QStringLiteral("Cut frames"));
    else if (target == Target::Cells)
        window_->PwmPage()->Drawing()->Marquee().Clear(QStringLiteral("Cut"));
}

void CClipboardActions::Delete() {
    switch (SelectionTarget()) {
        case Target::Frames:
            DeleteFrames(QStringLiteral("Delete frames"));
            return;
        case Target::Cells:
            window_->PwmPage()->Drawing()->Marquee().Clear(QStringLiteral("Clear"));
            return;
        case Target::None:
            return;
    }
}

void CClipboardActions::Paste() {
    if (!PwmPageActive())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return;
    // With the focus in the timeline even copied cells paste as a frame. Elsewhere only a
    // clipboard with the frames form and no cells form counts as frames; plain text is read as
    // cells first and sorted by its frame count below.
    const bool framesWanted = TimelineHasFocus() || (data->hasFormat(MimeType(BlockKind::Frames)) &&
                                                     !data->hasFormat(MimeType(BlockKind::Cells)));
    if (framesWanted) {
        if (auto block = FromMimeData(data, BlockKind::Frames))
            PasteFrames(*block);
        return;
    }
    const std::optional<LedBlock> block = FromMimeData(data, BlockKind::Cells);
    if (!block)
        return;
    if (block->frames > 1) {
        PasteFrames(*block);  // text of several frames
        return;
    }
    CDrawController* drawing = window_->PwmPage()->Drawing();
    // SelectionTarget reports cells only while the Marquee tool is active, so without the switch
    // Copy, Cut and Delete would not act on the pasted block.
    drawing->SetTool(DrawTool::Marquee);
    drawing->Marquee().Float(*block);
}

void CClipboardActions::PasteFrames(const LedBlock& block) {
    const int chipType = CurrentChipType();
    const FrameShape shape = CFrameStore::Shape(chipType);
    const int at = FrameStore().CurrentFrame();
    // Each frame of the block at the top-left corner of a frame of this chip's matrix.
    std::vector<std::uint8_t> frames;
    frames.reserve(static_cast<std::size_t>(block.frames) * shape.valuesPerFrame);
    for (int f = 0; f < block.frames; ++f) {
        // The block may come from a chip with another matrix, so each frame is refitted; otherwise
        // its values would not line up with valuesPerFrame.
        const auto frame = BlockFrameAsFrame(block, f, shape.rows, shape.columns);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    const auto table = FrameStore().Table(chipType);
    std::vector<std::uint8_t> after(table.begin(), table.end());
    // Only the copy has been touched so far, so giving up here leaves no history step behind.
    if (!InsertFrames(after, shape.valuesPerFrame, at, frames))
        return;
    history_.Apply(QStringLiteral("Paste frames"), at, FromFrameOn(after, shape.valuesPerFrame, at),
                   at);
    // The selection must end inside the table: 5 frames pasted with only 3 places left from `at`
    // select 3.
    window_->PwmPage()->Timeline()->SetSelectedRange(
        {at, std::min(block.frames, FRAME_COUNT - at)});
}

void CClipboardActions::DeleteFrames(const QString& name) {
    const int chipType = CurrentChipType();
    const int perFrame = CFrameStore::Shape(chipType).valuesPerFrame;
    CFrameTimeline* timeline = window_->PwmPage()->Timeline();
    const FrameRange range = timeline->SelectedRange();
    const auto table = FrameStore().Table(chipType);
    std::vector<std::uint8_t> after(table.begin(), table.end());
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function. False means no step is recorded and the selection stays.
    if (!qmx::DeleteFrames(after, perFrame, range))
        return;
    history_.Apply(name, range.first, FromFrameOn(after, perFrame, range.first), range.first);
    // The selected frames are gone, so the selection shrinks to the single frame now at their
    // start.
    timeline->SetSelectedRange({range.first, 1});
}

}  // namespace qmx
