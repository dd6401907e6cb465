/*
 * Shows the stored frames as a horizontally scrolled strip of small pictures, with a current
 * frame, a selected range and a loop end mark. Positions derive from SlotWidth and the scroll
 * bar's value, and paintEvent reads the frame values from the store as it draws. Clicks and keys
 * do not move the current frame themselves: they emit FrameActivated, and current_ changes when
 * SetCurrentFrame is called. The slot width follows the chip type in use, so a paint that finds it
 * changed first rebuilds the scroll range.
 */
#include "frame_timeline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "chip_table.h"
#include "frame_store.h"

namespace qmx {

namespace {

// The loop end marker's colour, apart from the palette's so it reads on any theme.
const QColor kLoopMarkColor(230, 110, 0);
// The LED grid's line colour, as the frame around a picture.
const QColor kPictureEdgeColor(168, 168, 168);
constexpr int kNumberGap = 2;
constexpr int kLastFrame = FRAME_COUNT - 1;

}  // namespace

CFrameTimeline::CFrameTimeline(QWidget* parent)
    : QWidget(parent), store_(&FrameStore()), scrollBar_(new QScrollBar(Qt::Horizontal, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Frame timeline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scrollBar_->setAccessibleName(tr("Frame timeline scroll bar"));
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { update(); });
    UpdateDescription();
}

// A negative chipType_ means the widget follows CurrentChipType(), so slot widths are worked out
// afresh at each use.
int CFrameTimeline::ChipTypeInUse() const {
    return chipType_ >= 0 ? chipType_ : CurrentChipType();
}

int CFrameTimeline::SlotWidth() const {
    return CFrameStore::Shape(ChipTypeInUse()).columns * kLedPixels + 2 * kSlotPadding;
}

int CFrameTimeline::PictureHeight() const {
    // The tallest chip, so the strip keeps its height when the chip type changes.
    int rows = 0;
    for (int t = 0; t < CHIP_TYPE_COUNT; ++t)
        rows = std::max(rows, CFrameStore::Shape(t).rows);
    return rows * kLedPixels;
}

int CFrameTimeline::StripHeight() const {
    return kSlotPadding + PictureHeight() + kNumberGap + fontMetrics().height() + kSlotPadding;
}

QSize CFrameTimeline::sizeHint() const {
    return {SlotWidth() * 8, StripHeight() + scrollBar_->sizeHint().height()};
}

QSize CFrameTimeline::minimumSizeHint() const {
    return {SlotWidth() * 2, sizeHint().height()};
}

QRect CFrameTimeline::SlotRect(int frame) const {
    return {frame * SlotWidth() - scrollBar_->value(), 0, SlotWidth(), StripHeight()};
}

// Gives -1 on the scroll bar, outside the widget, and past the last slot when the strip is
// narrower than the widget. With 100-pixel slots scrolled by 250, x = 60 is frame 310 / 100 = 3.
int CFrameTimeline::FrameAt(QPoint point) const {
    if (point.y() < 0 || point.y() >= StripHeight() || point.x() < 0 || point.x() >= width())
        return -1;
    const int frame = (point.x() + scrollBar_->value()) / SlotWidth();
    return frame <= kLastFrame ? frame : -1;
}

int CFrameTimeline::FirstVisibleFrame() const {
    return std::clamp(scrollBar_->value() / SlotWidth(), 0, kLastFrame);
}

// The last visible pixel is width() - 1: at value 0, 300 pixels show 100-pixel slots 0 to 2, and
// without the - 1 slot 3 would count too.
int CFrameTimeline::LastVisibleFrame() const {
    return std::clamp((scrollBar_->value() + width() - 1) / SlotWidth(), 0, kLastFrame);
}

// A frame outside the range collapses the range to that one frame and moves the anchor there; a
// frame inside leaves both alone. FrameActivated is not emitted, so a listener can answer that
// signal by calling this without starting a loop.
void CFrameTimeline::SetCurrentFrame(int frame) {
    frame = std::clamp(frame, 0, kLastFrame);
    if (frame != current_) {
        current_ = frame;
        UpdateDescription();
    }
    if (current_ < range_.first || current_ > range_.last()) {
        anchor_ = current_;
        range_ = {current_, 1};
        emit RangeChanged(range_);
    }
    ScrollIntoView(current_);
    update();
}

void CFrameTimeline::SetSelectedRange(FrameRange range) {
    const FrameRange clamped = RangeBetween(range.first, range.last());
    anchor_ = clamped.first;
    if (clamped != range_) {
        range_ = clamped;
        emit RangeChanged(range_);
    }
    // range_ is already stored, so SetCurrentFrame finds its first frame inside it and does not
    // collapse the range or emit again.
    if (current_ < range_.first || current_ > range_.last())
        SetCurrentFrame(range_.first);
    update();
}

// Counts the frames that play, so FRAME_COUNT itself is allowed: 3 means frames 0 to 2 play and
// the mark stands at the left edge of slot 3.
void CFrameTimeline::SetLoopEnd(int loopEnd) {
    loopEnd_ = std::clamp(loopEnd, 0, FRAME_COUNT);
    UpdateDescription();
    update();
}

void CFrameTimeline::UpdateDescription() {
    setAccessibleDescription(
        tr("Frame# %1 of %2, loop at frame %3").arg(current_ + 1).arg(FRAME_COUNT).arg(loopEnd_));
}

// rangeSlotWidth_ records the slot width this range was made for; paintEvent compares it to notice
// a change. The maximum puts the last slot against the right edge, and is 0 when everything fits.
void CFrameTimeline::UpdateScrollRange() {
    rangeSlotWidth_ = SlotWidth();
    const int total = SlotWidth() * FRAME_COUNT;
    scrollBar_->setRange(0, std::max(0, total - width()));
    scrollBar_->setPageStep(std::max(1, width()));
    scrollBar_->setSingleStep(SlotWidth());
}

// Scrolls just far enough: with 100-pixel slots, 350 pixels of width and value 0, frame 4 ends at
// 500 and the value becomes 150. The range is refreshed first because setValue clamps to it.
void CFrameTimeline::ScrollIntoView(int frame) {
    UpdateScrollRange();
    const int left = frame * SlotWidth();
    const int right = left + SlotWidth();
    const int value = scrollBar_->value();
    if (left < value)
        scrollBar_->setValue(left);
    else if (right > value + width())
        scrollBar_->setValue(right - width());
}

void CFrameTimeline::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int barHeight = scrollBar_->sizeHint().height();
    scrollBar_->setGeometry(0, height() - barHeight, width(), barHeight);
    UpdateScrollRange();
}

void CFrameTimeline::paintEvent(QPaintEvent* event) {
    // The chip type in use changed since the last paint: its slots have another width.
    if (rangeSlotWidth_ != SlotWidth())
        ScrollIntoView(current_);
    QPainter painter(this);
    painter.setClipRect(event->rect().intersected(QRect(0, 0, width(), StripHeight())));
    painter.fillRect(rect(), palette().color(QPalette::Base));

    const int chipType = ChipTypeInUse();
    const FrameShape shape = CFrameStore::Shape(chipType);
    const int pictureTop = kSlotPadding + (PictureHeight() - shape.rows * kLedPixels) / 2;
    const int numberTop = kSlotPadding + PictureHeight() + kNumberGap;
    const int numberHeight = fontMetrics().height();
    scratch_.resize(static_cast<std::size_t>(shape.valuesPerFrame));

    // Only slots both visible and touched by the event's rectangle are drawn: scrolled by 250 with
    // 100-pixel slots, a rectangle from x 0 to 120 needs frames 2 and 3.
    const int first =
        std::max(FirstVisibleFrame(), (event->rect().left() + scrollBar_->value()) / SlotWidth());
    const int last =
        std::min(LastVisibleFrame(), (event->rect().right() + scrollBar_->value()) / SlotWidth());
    for (int frame = first; frame <= last; ++frame) {
        const QRect slot = SlotRect(frame);
        const bool current = frame == current_;
        if (current) {
            painter.fillRect(slot, palette().color(QPalette::Highlight));
        } else if (frame >= range_.first && frame <= range_.last()) {
            QColor selected = palette().color(QPalette::Highlight);
            selected.setAlpha(90);
            painter.fillRect(slot, selected);
        }

        // The frame's values as the grid colours them: the PWM value in the blue byte.
        const auto values = store_->Frame(chipType, frame);
        for (std::size_t i = 0; i < scratch_.size() && i < values.size(); ++i)
            scratch_[i] = 0xFF000000u | values[i];
        // The image borrows scratch_ instead of copying it, and the next frame overwrites that
        // buffer, so the picture must be drawn within this pass.
        const QImage picture(reinterpret_cast<const uchar*>(scratch_.data()), shape.columns,
                             shape.rows, shape.columns * 4, QImage::Format_RGB32);
        const QRect target(slot.left() + kSlotPadding, pictureTop, shape.columns * kLedPixels,
                           shape.rows * kLedPixels);
        painter.drawImage(target, picture);
        painter.setPen(kPictureEdgeColor);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so moving
        // only the top left corner out rings the picture without covering an LED.
        painter.drawRect(target.adjusted(-1, -1, 0, 0));

        // Frame numbers as the label counts them; frames outside the loop in the dim text colour.
        const QPalette::ColorGroup group = frame < loopEnd_ ? QPalette::Active : QPalette::Disabled;
        painter.setPen(
            palette().color(group, current ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(QRect(slot.left(), numberTop, slot.width(), numberHeight), Qt::AlignCenter,
                         QString::number(frame + 1));

        if (current && hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
            painter.drawRect(slot.adjusted(1, 1, -2, -2));
        }
    }

    // The loop end: a bar after the last frame that plays, with a flag at its top.
    const int markX = SlotRect(loopEnd_).left();
    if (markX >= -4 && markX <= width() + 4) {
        painter.fillRect(markX - 1, 0, 3, StripHeight(), kLoopMarkColor);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLoopMarkColor);
        painter.drawPolygon(
            QPolygon({QPoint(markX - 6, 0), QPoint(markX + 6, 0), QPoint(markX, 7)}));
    }
}

// Shift selects from the anchor, which stays put so that further Shift clicks pivot on it; Ctrl
// widens the range, so 3 to 6 with a click on 9 gives 3 to 9. range_ is stored before
// FrameActivated goes out: a listener that then calls SetCurrentFrame finds the frame inside it
// and the range survives.
void CFrameTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int frame = FrameAt(event->position().toPoint());
    if (frame < 0)
        return;
    FrameRange range{frame, 1};
    if (event->modifiers() & Qt::ShiftModifier) {
        range = RangeBetween(anchor_, frame);
    } else if (event->modifiers() & Qt::ControlModifier) {
        range = RangeBetween(std::min(range_.first, frame), std::max(range_.last(), frame));
    } else {
        anchor_ = frame;
    }
    if (range != range_) {
        range_ = range;
        emit RangeChanged(range_);
    }
    update();
    emit FrameActivated(frame);
}

void CFrameTimeline::wheelEvent(QWheelEvent* event) {
    // Either wheel direction scrolls along the strip, one slot per notch.
    const QPoint delta = event->angleDelta();
    // A notch is 120 units: a delta of 240 moves two slots towards the first frame, a negative one
    // towards the last. Less than a notch is left to the parent.
    const int steps = (delta.x() != 0 ? delta.x() : delta.y()) / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    scrollBar_->setValue(scrollBar_->value() - steps * SlotWidth());
    event->accept();
}

void CFrameTimeline::keyPressEvent(QKeyEvent* event) {
    // A page is the number of whole slots that fit, but at least one: 350 pixels over 100-pixel
    // slots give 3.
    const int perPage = std::max(1, width() / SlotWidth());
    int target = -1;
    switch (event->key()) {
        case Qt::Key_Left:
            target = current_ - 1;
            break;
        case Qt::Key_Right:
            target = current_ + 1;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = kLastFrame;
            break;
        case Qt::Key_PageUp:
            target = current_ - perPage;
            break;
        case Qt::Key_PageDown:
            target = current_ + perPage;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    target = std::clamp(target, 0, kLastFrame);
    // At either end the clamped target equals current_ and nothing is emitted, yet the key is
    // still accepted and does not reach the parent.
    if (target != current_)
        emit FrameActivated(target);
    event->accept();
}

}  // namespace qmx
