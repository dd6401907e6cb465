// The frame timeline: a strip of small pictures, one per frame of the current chip type's table,
// with the frame numbers under them, the current frame framed and the loop end marked. It scrolls
// horizontally (scroll bar, mouse wheel) and paints only the pictures in view, straight from the
// frame store's bytes, so it keeps nothing that could go stale: a repaint always shows the table as
// it is. A click or the keys Left, Right, Home, End, Page Up and Page Down ask for a frame through
// FrameActivated; the owner makes it current and tells the strip with SetCurrentFrame.
//
// A run of frames can be selected for the frame clipboard: Shift+click selects from the frame
// last clicked to the one clicked now, Ctrl+click stretches the run to take in the frame clicked.
// A plain click, or a current frame outside the run, makes the run that frame alone.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "frame_ranges.h"

class QScrollBar;

namespace qmx {

class CFrameStore;

class CFrameTimeline : public QWidget {
    Q_OBJECT

public:
    // Pixels per LED in a picture, and the space around a picture in its slot.
    static constexpr int kLedPixels = 3;
    static constexpr int kSlotPadding = 4;

    explicit CFrameTimeline(QWidget* parent = nullptr);

    // The store and chip type drawn from; by default the process-wide store and the chip type in
    // use at each paint (a chip type below 0).
    void SetStore(const CFrameStore* store) { store_ = store; }
    void SetChipType(int chipType) { chipType_ = chipType; }

    // The frame framed as current; scrolls it into view and repaints.
    void SetCurrentFrame(int frame);
    int CurrentFrame() const { return current_; }
    // The selected run of frames; always holds the current frame.
    FrameRange SelectedRange() const { return range_; }
    // Selects a run (clamped to the frames) that the current frame then lies in.
    void SetSelectedRange(FrameRange range);
    // The loop end as "Loop at frame:" holds it: frames 0 .. loopEnd - 1 play.
    void SetLoopEnd(int loopEnd);
    int LoopEnd() const { return loopEnd_; }

    // Width of one frame's slot, and the frame under a point of the widget (-1 for none).
    int SlotWidth() const;
    int FrameAt(QPoint point) const;
    // The slot of a frame in widget coordinates (may lie outside the visible part).
    QRect SlotRect(int frame) const;
    // The frames at least partly in view, first and last.
    int FirstVisibleFrame() const;
    int LastVisibleFrame() const;
    QScrollBar* ScrollBar() const { return scrollBar_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user asked for this frame (a click or a key).
    void FrameActivated(int frame);
    // The selected run of frames changed.
    void RangeChanged(FrameRange range);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int ChipTypeInUse() const;
    int PictureHeight() const;
    int StripHeight() const;
    void UpdateScrollRange();
    void ScrollIntoView(int frame);
    void UpdateDescription();

    const CFrameStore* store_;
    int chipType_ = -1;
    // The slot width the scroll range was set for; another chip type changes it.
    int rangeSlotWidth_ = 0;
    int current_ = 0;
    int anchor_ = 0;  // where a Shift+click range starts
    FrameRange range_{0, 1};
    int loopEnd_ = 399;
    QScrollBar* scrollBar_;
    // One frame's pixels while a paint draws it; rewritten for every picture.
    std::vector<std::uint32_t> scratch_;
};

}  // namespace qmx
