// The LED matrix of the emulated chip, drawn as round lights on a dark panel. Each LED's
// brightness is what the chip shows at the view's time: PWM value x global current / 255, with
// auto-breath applied.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <unordered_map>

#include "chip_state.h"

namespace qmx::vboard {

class LedMatrixView : public QWidget {
    Q_OBJECT
public:
    explicit LedMatrixView(QWidget* parent = nullptr);

    // Shows `chip` as it is `timeUs` microseconds after the board started.
    void ShowChip(const ChipState& chip, std::uint64_t timeUs);
    // Moves the view's time on (breathing) without a new chip state.
    void SetTime(std::uint64_t timeUs);

    const ChipState& chip() const { return chip_; }
    // Brightness 0..255 the LED at (row, column) is drawn with.
    double ShownBrightness(int row, int column) const;
    // Centre of the LED at (row, column), in logical pixels of the widget.
    QPointF LedCentre(int row, int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry {
        QPointF origin;  // top left of LED (0, 0)'s cell
        double cell = 0;
    };
    Geometry Layout() const;
    // The picture of one light at brightness step 0..255 for the current cell size and pixel
    // ratio, drawn once and kept.
    const QPixmap& Sprite(int step, double cell);

    ChipState chip_;
    std::uint64_t timeUs_ = 0;
    std::unordered_map<int, QPixmap> sprites_;
    double spriteCell_ = 0;
    qreal spriteRatio_ = 0;
};

}  // namespace qmx::vboard
