// The font and text of a navigation bar caption: the font's line height (ascent + descent) is the
// item's font height, and a caption too wide for its rectangle is drawn smaller, so that a frame
// number stays readable.
#pragma once

#include <QFont>
#include <QString>

namespace qmx {

// The smallest line height a caption is shrunk to before its leading words are shortened.
inline constexpr int CAPTION_MIN_LINE_HEIGHT = 9;

// The largest font of this face, normal weight, whose line height is at most lineHeight pixels.
QFont CaptionFont(const QString& face, int lineHeight);

struct CaptionFit {
    QFont font;
    QString text;
};

// The caption as it fits into width pixels: in CaptionFont(face, lineHeight) when it fits there,
// else in the largest smaller size (down to CAPTION_MIN_LINE_HEIGHT) in which it fits, else at that
// size with the words before the last one elided, so that a trailing number stays whole.
CaptionFit FitCaption(const QString& text, const QString& face, int lineHeight, int width);

}  // namespace qmx
