// Text drawn with an installed font into a text strip for the scrolling-text generator. Drawn
// crisp by default: without anti-aliasing, every pixel fully on or off, as LEDs show text best.
#pragma once

#include <QString>
#include <QStringList>

#include "text_strip.h"

namespace qmx {

inline constexpr int kMinTextPixelSize = 4;
inline constexpr int kMaxTextPixelSize = 256;
inline constexpr int kMaxTextStripWidth = 32000;

// The font families installed (a Qt Gui application must exist).
QStringList InstalledFontFamilies();
// Whether `family` is one of them, compared without regard to case.
bool FontFamilyInstalled(const QString& family);

// The text in `family` at `pixelSize` pixels per em (clamped into kMinTextPixelSize..
// kMaxTextPixelSize). The strip keeps the text's advance width (leading and trailing blanks
// included, widened where a character reaches past it) and only the rows that hold ink, so the
// generator can centre what shows; a text without ink gives an empty strip. Anti-aliased
// coverage is kept only when `antialias` is set; otherwise coverage is 0 or 255. A strip that would
// be wider than kMaxTextStripWidth is cut there.
TextStrip InstalledFontStrip(const QString& text, const QString& family, int pixelSize,
                             bool antialias = false);

}  // namespace qmx
