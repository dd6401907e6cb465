// Colours as the drawn controls store them: 0x00BBGGRR, red in the low byte. The pages keep their
// data (PWM values, breath modes) inside these values, so they are stored exactly as set and only
// turned into QColor when painting.
#pragma once

#include <QColor>
#include <cstdint>

namespace qmx {

using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(int red, int green, int blue) {
    return static_cast<ColorRef>(red & 0xFF) | (static_cast<ColorRef>(green & 0xFF) << 8) |
           (static_cast<ColorRef>(blue & 0xFF) << 16);
}

constexpr int RedOf(ColorRef color) {
    return static_cast<int>(color & 0xFF);
}
constexpr int GreenOf(ColorRef color) {
    return static_cast<int>((color >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef color) {
    return static_cast<int>((color >> 16) & 0xFF);
}

inline QColor ToQColor(ColorRef color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

inline ColorRef FromQColor(const QColor& color) {
    return MakeColorRef(color.red(), color.green(), color.blue());
}

}  // namespace qmx
