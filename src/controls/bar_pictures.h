// The 16 x 16 pictures of the frame navigation bar, drawn at run time at the screen's device
// pixel ratio so that they stay sharp on scaled displays. Backgrounds are transparent.
#pragma once

#include <QImage>

namespace qmx {

enum BarPicture : int {
    BAR_PICTURE_NONE = 0,
    BAR_PICTURE_FIRST = 320,
    BAR_PICTURE_LAST = 321,
    BAR_PICTURE_NEXT = 322,
    BAR_PICTURE_PLAY = 323,
    BAR_PICTURE_PREVIOUS = 324,
    BAR_PICTURE_COPY = 325,
    BAR_PICTURE_PASTE = 326,
    BAR_PICTURE_PASTE_DISABLED = 327,
    BAR_PICTURE_FIRST_DISABLED = 328,
    BAR_PICTURE_LAST_DISABLED = 329,
    BAR_PICTURE_NEXT_DISABLED = 330,
    BAR_PICTURE_PREVIOUS_DISABLED = 331,
    BAR_PICTURE_STOP = 332,
};

inline constexpr int BAR_PICTURE_SIZE = 16;

// The picture with that id at the given device pixel ratio; a null image for an unknown id.
QImage BarPictureImage(int id, qreal devicePixelRatio);

}  // namespace qmx
