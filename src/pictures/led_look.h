// The LED look: each LED drawn as a lit disc on a dark board, as the matrix looks when it is on,
// instead of the editor's flat squares with grid lines. An LED's light grows in proportion to its
// PWM level (the chip switches it on for level/255 of the time), so the screen is given that same
// amount of light: the level is taken as linear light between the unlit and the fully lit colour
// and encoded for an sRGB screen. The eye then judges the picture as it would the LEDs, and low
// levels (1, 2, 3, ...) are told apart where a plain 0..255 colour ramp leaves them nearly black.
// Used by the LED grid and by the picture exports, so both show the same thing.
#pragma once

#include <QRect>
#include <QRgb>

class QPainter;

namespace qmx {

// How frames are drawn: as the editor's grid (the default) or in the LED look.
enum class PictureLook { Grid, Led };

// The board between the LEDs.
inline constexpr QRgb kLedBoardColor = 0xff101012u;
// An LED that is off (level 0), a little lighter than the board so that the matrix stays visible.
inline constexpr QRgb kLedUnlitColor = 0xff26262au;
// An LED at full level.
inline constexpr QRgb kLedFullColor = 0xffebf5ffu;

// The screen colour of an LED at a PWM level (clamped into 0..255): kLedUnlitColor at 0,
// kLedFullColor at 255, and the light in between in proportion to the level.
QRgb LedColor(int level);

// The disc of one LED inside its cell: centred, its diameter 80 % of the cell's shorter side.
QRectF LedDisc(const QRect& cell);

// Paints one LED at a level into its cell (the cell's board around the disc included). smooth
// gives the disc soft edges; without it every pixel is either board or LED colour, as a picture
// with few colours (GIF) needs.
void PaintLed(QPainter& painter, const QRect& cell, int level, bool smooth);

}  // namespace qmx
