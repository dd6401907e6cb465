/*
 * Draws the chip's LEDs as a centred grid of square cells with numbered rows and columns.
 * ShowChip() and SetTime() only store their input and request a repaint; paintEvent() then works
 * out each LED's brightness at the stored time, turns it into a step from 0 to 255 and draws the
 * sprite for that step. Sprites are rendered on first use and kept until the cell size or the
 * pixel ratio changes.
 */
#include "led_matrix_view.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace qmx::vboard {

namespace {

constexpr int kLabelBand = 22;  // room for the row and column numbers, logical pixels
constexpr int kMargin = 10;
// The glow is 2 x 0.62 = 1.24 cells wide, which leaves 0.01 cell free on each side. A wider glow
// needs a larger extent, or the sprite's edge cuts it off.
constexpr double kSpriteExtent = 1.26;  // sprite side in cells: the glow's diameter and a rim
const QColor kPanel(0x17, 0x19, 0x1d);
const QColor kLedOff(0x2b, 0x2f, 0x36);
const QColor kLedOn(0xff, 0xf1, 0xc8);
const QColor kGlow(0xff, 0xc8, 0x5a);
const QColor kLabel(0x80, 0x86, 0x90);

QColor Mix(const QColor& from, const QColor& to, double t) {
    auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// How bright a light looks for a brightness fraction: the eye sees low PWM values brighter than
// their share of the current, so a linear scale would hide the dim LEDs.
double Apparent(double brightness) {
    // Brightness 64 gives sqrt(0.251) = 0.501, which is drawn as step 128. The clamp keeps the
    // root real and the step within 0..255.
    return std::sqrt(std::clamp(brightness / 255.0, 0.0, 1.0));
}

}  // namespace

LedMatrixView::LedMatrixView(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background for this widget, so paintEvent() has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LedMatrixView::ShowChip(const ChipState& chip, std::uint64_t timeUs) {
    chip_ = chip;
    timeUs_ = timeUs;
    update();
}

void LedMatrixView::SetTime(std::uint64_t timeUs) {
    timeUs_ = timeUs;
    update();
}

double LedMatrixView::ShownBrightness(int row, int column) const {
    // Without the column check, a column past the end would read an LED of the next row, since the
    // index below is row-major.
    if (row < 0 || row >= chip_.rows() || column < 0 || column >= chip_.columns())
        return 0.0;
    return chip_.BreathingBrightness(row * chip_.columns() + column, timeUs_);
}

QSize LedMatrixView::sizeHint() const {
    // Room for 16 columns and 12 rows at 34 pixels a cell: 586 x 450. The minimum size uses 14
    // pixels a cell.
    return {kLabelBand + 2 * kMargin + 16 * 34, kLabelBand + 2 * kMargin + 12 * 34};
}

QSize LedMatrixView::minimumSizeHint() const {
    return {kLabelBand + 2 * kMargin + 16 * 14, kLabelBand + 2 * kMargin + 12 * 14};
}

LedMatrixView::Geometry LedMatrixView::Layout() const {
    const int rows = chip_.rows();
    const int columns = chip_.columns();
    const double freeWidth = width() - kLabelBand - 2.0 * kMargin;
    const double freeHeight = height() - kLabelBand - 2.0 * kMargin;
    // The tighter direction sets the size, so cells stay square. The lower bound keeps it positive
    // when the widget is smaller than its margins. At 586 x 450 with 12 rows and 16 columns, the
    // cell is 34 and the origin's x is (586 - 566) / 2 + 22 = 32.
    const double cell = std::max(1.0, std::min(freeWidth / columns, freeHeight / rows));
    // Centre the matrix (with its label band) in the widget.
    const double usedWidth = kLabelBand + cell * columns;
    const double usedHeight = kLabelBand + cell * rows;
    const QPointF origin((width() - usedWidth) / 2 + kLabelBand,
                         (height() - usedHeight) / 2 + kLabelBand);
    return {origin, cell};
}

QPointF LedMatrixView::LedCentre(int row, int column) const {
    const Geometry g = Layout();
    return g.origin + QPointF((column + 0.5) * g.cell, (row + 0.5) * g.cell);
}

void LedMatrixView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kPanel);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = Layout();
    const int rows = chip_.rows();
    const int columns = chip_.columns();

    QFont font = painter.font();
    font.setPixelSize(std::clamp(static_cast<int>(g.cell * 0.32), 8, 12));
    painter.setFont(font);
    painter.setPen(kLabel);
    for (int c = 0; c < columns; ++c) {
        const QRectF box(g.origin.x() + c * g.cell, g.origin.y() - kLabelBand, g.cell, kLabelBand);
        painter.drawText(box, Qt::AlignCenter, QString::number(c));
    }
    for (int r = 0; r < rows; ++r) {
        const QRectF box(g.origin.x() - kLabelBand, g.origin.y() + r * g.cell, kLabelBand - 4,
                         g.cell);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(r));
    }

    // Each light is one sprite (glow and lens) per brightness step. A glow reaches 0.62 cells
    // from its centre and a neighbour's lens begins 0.64 cells away, so the order of drawing
    // does not matter.
    const qreal ratio = devicePixelRatioF();
    // The cache is keyed by step alone, so sprites of another size or ratio must go before
    // Sprite() is called. Sprite() also reads the ratio stored here.
    if (g.cell != spriteCell_ || ratio != spriteRatio_) {
        sprites_.clear();
        spriteCell_ = g.cell;
        spriteRatio_ = ratio;
    }
    const double half = g.cell * kSpriteExtent / 2;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Rounding to whole steps limits the cache to 256 sprites, however finely the
            // brightness varies while breathing.
            const int step = static_cast<int>(std::lround(Apparent(ShownBrightness(r, c)) * 255));
            painter.drawPixmap(LedCentre(r, c) - QPointF(half, half), Sprite(step, g.cell));
        }
    }
}

// The returned reference survives later insertions into the map, but not the clearing in
// paintEvent().
const QPixmap& LedMatrixView::Sprite(int step, double cell) {
    auto found = sprites_.find(step);
    if (found != sprites_.end())
        return found->second;
    const double extent = cell * kSpriteExtent;
    // Device pixels, rounded up so that the edge is not lost: a 34-pixel cell at ratio 2 needs
    // 85.68, so 86. With the ratio set on the pixmap, the drawing below uses logical units.
    const int pixels = static_cast<int>(std::ceil(extent * spriteRatio_));
    QPixmap sprite(pixels, pixels);
    sprite.setDevicePixelRatio(spriteRatio_);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(extent / 2, extent / 2);
    const double level = step / 255.0;
    if (step > 0) {
        QRadialGradient glow(centre, cell * 0.62);
        QColor inner = kGlow;
        inner.setAlphaF(0.55 * level);
        QColor outer = kGlow;
        outer.setAlphaF(0.0);
        // This stop lies 0.28 cells from the centre, under the lens of radius 0.34, so the visible
        // part of the glow is already fading.
        glow.setColorAt(0.45, inner);
        glow.setColorAt(1.0, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, cell * 0.62, cell * 0.62);
    }
    const double radius = cell * 0.34;
    const QColor core = Mix(kLedOff, kLedOn, level);
    // The gradient's centre sits up and to the left, which makes the lens look lit from there.
    // Unlit lenses get the stronger contrast.
    QRadialGradient lens(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    lens.setColorAt(0.0, core.lighter(step > 0 ? 110 : 135));
    lens.setColorAt(1.0, core.darker(step > 0 ? 105 : 125));
    painter.setBrush(lens);
    painter.setPen(QPen(QColor(0, 0, 0, 140), std::max(1.0, cell * 0.03)));
    painter.drawEllipse(centre, radius, radius);
    // The painter must let go of the pixmap before it is moved into the map.
    painter.end();
    return sprites_.emplace(step, std::move(sprite)).first->second;
}

}  // namespace qmx::vboard
