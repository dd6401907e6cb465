/*
 * Renders text in an installed font into a coverage strip. The text is painted white on a black
 * greyscale image with spare room on every side, the image is scanned for the box to keep, and
 * that box is copied out row by row. One lambda reads the pixels for both the scan and the copy,
 * so both agree on what counts as ink.
 */
#include "text_raster.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace qmx {

QStringList InstalledFontFamilies() {
    return QFontDatabase::families();
}

bool FontFamilyInstalled(const QString& family) {
    return InstalledFontFamilies().contains(family, Qt::CaseInsensitive);
}

TextStrip InstalledFontStrip(const QString& text, const QString& family, int pixelSize,
                             bool antialias) {
    if (text.isEmpty())
        return {};
    QFont font(family);
    font.setPixelSize(std::clamp(pixelSize, kMinTextPixelSize, kMaxTextPixelSize));
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);

    // Room around the advance box for characters that reach past it (italics, accents).
    const int margin = metrics.height();
    // Capped before the image is sized, so that a very long text cannot ask for an image of any
    // width; the painter clips what lies beyond the edge.
    const int advance = std::min(metrics.horizontalAdvance(text), kMaxTextStripWidth);
    const int width = advance + 2 * margin;
    const int height = metrics.height() + 2 * margin;
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, antialias);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(QPoint(margin, margin + metrics.ascent()), text);
    }

    const auto value = [&](int x, int y) {
        const int v = image.constScanLine(y)[x];
        // Crisp text is cut at half coverage: 127 becomes 0 and 128 becomes 255.
        return antialias ? v : (v >= 128 ? 255 : 0);
    };
    // Columns start as the advance box and can only widen; rows come from ink alone, so bottom
    // stays -1 without any. With margin 20 and advance 100 the columns start as 20..119, and ink
    // at 18 makes the strip 102 wide.
    int top = height, bottom = -1, left = margin, right = margin + advance - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (value(x, y) == 0)
                continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (bottom < 0)
        return {};
    // Ink in the margins can widen a capped advance past the limit again, so the cut is repeated
    // from the final left edge.
    right = std::min(right, left + kMaxTextStripWidth - 1);

    TextStrip strip;
    strip.width = right - left + 1;
    strip.height = bottom - top + 1;
    strip.coverage.reserve(static_cast<std::size_t>(strip.width) *
                           static_cast<std::size_t>(strip.height));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            strip.coverage.push_back(static_cast<std::uint8_t>(value(x, y)));
    }
    return strip;
}

}  // namespace qmx
