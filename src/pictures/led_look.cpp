/*
 * Computes the colours of the LED look and paints single LEDs with them. PaintLed fills the cell
 * with the board colour, then draws the disc from LedDisc in the colour that LedColor takes from a
 * table built once.
 */
#include "led_look.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace qmx {

namespace {

// sRGB transfer functions, on 0..1.
double ToLinear(double encoded) {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double ToEncoded(double linear) {
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// Blends one colour channel in linear light and encodes the result. For red, from 38 to 235, level
// 128 gives 175, where a blend of the encoded values would give 137.
int Channel(int unlit, int full, int level) {
    const double dark = ToLinear(unlit / 255.0);
    const double lit = ToLinear(full / 255.0);
    const double light = dark + (lit - dark) * (level / 255.0);
    return static_cast<int>(std::lround(std::clamp(ToEncoded(light), 0.0, 1.0) * 255.0));
}

std::array<QRgb, 256> MakeTable() {
    std::array<QRgb, 256> table{};
    for (int level = 0; level < 256; ++level) {
        table[static_cast<std::size_t>(level)] =
            qRgb(Channel(qRed(kLedUnlitColor), qRed(kLedFullColor), level),
                 Channel(qGreen(kLedUnlitColor), qGreen(kLedFullColor), level),
                 Channel(qBlue(kLedUnlitColor), qBlue(kLedFullColor), level));
    }
    return table;
}

}  // namespace

QRgb LedColor(int level) {
    // Built on the first call, so the power functions run once per level and not for each LED
    // painted.
    static const std::array<QRgb, 256> table = MakeTable();
    return table[static_cast<std::size_t>(std::clamp(level, 0, 255))];
}

// A 25 x 25 cell at 0,0 gives a disc of diameter 20 from 2.5 to 22.5 in both directions.
QRectF LedDisc(const QRect& cell) {
    const double diameter = 0.8 * std::min(cell.width(), cell.height());
    const QPointF centre = QRectF(cell).center();
    return {centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter};
}

void PaintLed(QPainter& painter, const QRect& cell, int level, bool smooth) {
    painter.fillRect(cell, QColor::fromRgb(kLedBoardColor));
    // Pen, brush and render hint are put back afterwards, so the caller's painter keeps its
    // settings.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(LedColor(level)));
    painter.drawEllipse(LedDisc(cell));
    painter.restore();
}

}  // namespace qmx
