/*
 * Chooses font and text for a caption by trying line heights from the wanted one downwards.
 * FitCaption asks CaptionFont for each height it tries, and shortens the text only when the
 * smallest is still too wide.
 */
#include "caption_fit.h"

#include <QFontMetrics>
#include <QHash>
#include <QPair>

namespace qmx {

QFont CaptionFont(const QString& face, int lineHeight) {
    // Asked for on every paint of the bar: the search runs once per face and height.
    static QHash<QPair<QString, int>, QFont> known;
    const auto key = qMakePair(face, lineHeight);
    if (const auto found = known.constFind(key); found != known.constEnd()) {
        return *found;
    }
    QFont font(face);
    font.setWeight(QFont::Normal);
    int pixels = std::max(1, lineHeight);
    font.setPixelSize(pixels);
    // The size in pixels can give a taller line than its number says, so it is lowered until the
    // measured height fits or 1 is reached.
    while (pixels > 1 && QFontMetrics(font).height() > lineHeight) {
        font.setPixelSize(--pixels);
    }
    known.insert(key, font);
    return font;
}

CaptionFit FitCaption(const QString& text, const QString& face, int lineHeight, int width) {
    QFont font = CaptionFont(face, lineHeight);
    // A line height of 12 tries 12, 11, 10 and 9; one of 7 tries 7 alone, so the loop runs at
    // least once.
    const int smallest = std::min(lineHeight, CAPTION_MIN_LINE_HEIGHT);
    for (int height = lineHeight; height >= smallest; --height) {
        font = CaptionFont(face, height);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) {
            return {font, text};
        }
    }
    const QFontMetrics metrics(font);
    const qsizetype lastBlank = text.lastIndexOf(QLatin1Char(' '));
    if (lastBlank <= 0) {
        return {font, metrics.elidedText(text, Qt::ElideRight, std::max(0, width))};
    }
    // The tail keeps its blank: of "Frame 12" the " 12" stays and "Frame" is elided.
    const QString tail = text.mid(lastBlank);
    const int room = width - metrics.horizontalAdvance(tail);
    const QString head =
        metrics.elidedText(text.left(lastBlank), Qt::ElideRight, std::max(0, room));
    return {font, head + tail};
}

}  // namespace qmx
