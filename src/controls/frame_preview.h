// A small animated LED grid: shows a run of frames one after another at an interval, looping, in
// the colours of the LED grid. It draws from its own copy of the frames and never from the store.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace qmx {

class CFramePreview : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCell = 10;

    explicit CFramePreview(QWidget* parent = nullptr);

    // The frames to show (count x rows x columns values, row-major, back to back); starts again at
    // the first of them. Fewer values than one frame show an empty grid.
    void SetFrames(std::vector<std::uint8_t> values, int rows, int columns);
    // Time each frame is shown; the animation runs while there are two frames or more.
    void SetInterval(int milliseconds);
    int FrameCount() const;
    int ShownFrame() const { return shown_; }
    const std::vector<std::uint8_t>& Values() const { return values_; }
    bool Animating() const { return timer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Restart();

    std::vector<std::uint8_t> values_;
    int rows_ = 0;
    int columns_ = 0;
    int shown_ = 0;
    QTimer timer_;
};

}  // namespace qmx
