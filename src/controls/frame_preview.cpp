/*
 * Plays a run of PWM frames as blue squares in a small grid, looping on a timer. SetFrames and
 * SetInterval both end in Restart, which returns to frame 0 and runs the timer only when there is
 * more than one frame; each tick advances shown_ and repaints.
 */
#include "frame_preview.h"

#include <QPainter>
#include <algorithm>

namespace qmx {

namespace {

// The LED grid's background and line colours.
const QColor kBackColor(168, 168, 168);
const QColor kLineColor(230, 230, 230);
constexpr int kMargin = 3;

}  // namespace

CFramePreview::CFramePreview(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Preview"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(180);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The lower bound of 1 keeps the modulo from dividing by zero when there are no frames.
        shown_ = (shown_ + 1) % std::max(1, FrameCount());
        update();
    });
}

int CFramePreview::FrameCount() const {
    const std::size_t perFrame =
        static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_);
    // Whole frames only: 250 values in a 10 x 10 grid make 2 frames, and the last 50 are never
    // shown.
    return perFrame == 0 ? 0 : static_cast<int>(values_.size() / perFrame);
}

void CFramePreview::SetFrames(std::vector<std::uint8_t> values, int rows, int columns) {
    values_ = std::move(values);
    rows_ = std::max(rows, 0);
    columns_ = std::max(columns, 0);
    // sizeHint depends on the matrix, so the layout has to ask for it again.
    updateGeometry();
    Restart();
}

void CFramePreview::SetInterval(int milliseconds) {
    timer_.setInterval(std::max(milliseconds, 1));
    Restart();
}

void CFramePreview::Restart() {
    shown_ = 0;
    if (FrameCount() > 1)
        timer_.start();
    else
        timer_.stop();
    setAccessibleDescription(tr("%1 frames").arg(FrameCount()));
    update();
}

QSize CFramePreview::sizeHint() const {
    // Room for the largest matrix, so the dialog keeps its size.
    return {2 * kMargin + kCell * std::max(columns_, 16),
            2 * kMargin + kCell * std::max(rows_, 12)};
}

void CFramePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackColor);
    const int width = kCell * columns_;
    const int height = kCell * rows_;
    if (FrameCount() > 0) {
        const std::size_t perFrame =
            static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_);
        // shown_ went back to 0 when the frames were replaced, so it is below FrameCount() and the
        // frame lies inside values_.
        const std::uint8_t* frame = values_.data() + static_cast<std::size_t>(shown_) * perFrame;
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < columns_; ++c) {
                painter.fillRect(kMargin + kCell * c, kMargin + kCell * r, kCell, kCell,
                                 QColor(0, 0, frame[r * columns_ + c]));
            }
        }
    }
    // Drawn after the cells, which would otherwise cover the lines. One line more than there are
    // rows closes the bottom edge.
    for (int r = 0; r <= rows_; ++r)
        painter.fillRect(kMargin, kMargin + kCell * r, width + 1, 1, kLineColor);
    for (int c = 0; c <= columns_; ++c)
        painter.fillRect(kMargin + kCell * c, kMargin, 1, height + 1, kLineColor);
}

}  // namespace qmx
