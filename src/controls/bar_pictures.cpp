/*
 * Draws small pictures on demand and keeps them by id and pixel ratio. BarPictureImage has
 * Describe turn the id into a shape and a pair of colours, and DrawShape paints them in 16 x 16
 * logical units, which the image's device pixel ratio scales to device pixels. The cache is a
 * plain static without a lock, so calls must come from one thread.
 */
#include "bar_pictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <cmath>

namespace qmx {

namespace {

enum class Shape { First, Previous, Play, Stop, Next, Last, Copy, Paste };

struct Look {
    QColor fill;
    QColor edge;
};

const Look kEnabled{QColor(112, 146, 190), QColor(134, 162, 200)};
const Look kDisabled{QColor(195, 195, 195), QColor(210, 210, 210)};

// Writes shape and look on a match alone; on false they keep what the caller put there. Play, stop
// and copy have no disabled entry.
bool Describe(int id, Shape* shape, Look* look) {
    struct Entry {
        int id;
        Shape shape;
        bool enabled;
    };
    static const Entry kEntries[] = {
        {BAR_PICTURE_FIRST, Shape::First, true},
        {BAR_PICTURE_FIRST_DISABLED, Shape::First, false},
        {BAR_PICTURE_PREVIOUS, Shape::Previous, true},
        {BAR_PICTURE_PREVIOUS_DISABLED, Shape::Previous, false},
        {BAR_PICTURE_PLAY, Shape::Play, true},
        {BAR_PICTURE_STOP, Shape::Stop, true},
        {BAR_PICTURE_NEXT, Shape::Next, true},
        {BAR_PICTURE_NEXT_DISABLED, Shape::Next, false},
        {BAR_PICTURE_LAST, Shape::Last, true},
        {BAR_PICTURE_LAST_DISABLED, Shape::Last, false},
        {BAR_PICTURE_COPY, Shape::Copy, true},
        {BAR_PICTURE_PASTE, Shape::Paste, true},
        {BAR_PICTURE_PASTE_DISABLED, Shape::Paste, false},
    };
    for (const Entry& entry : kEntries) {
        if (entry.id == id) {
            *shape = entry.shape;
            *look = entry.enabled ? kEnabled : kDisabled;
            return true;
        }
    }
    return false;
}

// Triangles are given by their tip and the x of their upright base, spanning y 3 .. 13.
QPolygonF Triangle(qreal tipX, qreal baseX) {
    // The tip sits at y 8, halfway down the base. A tip left of the base points left, as in
    // Triangle(1.5, 8); Triangle(14.5, 8) points right.
    return QPolygonF({QPointF(tipX, 8), QPointF(baseX, 3), QPointF(baseX, 13)});
}

void DrawShape(QPainter& p, Shape shape, const Look& look) {
    p.setPen(QPen(look.edge, 1));
    p.setBrush(look.fill);
    switch (shape) {
        case Shape::First:
            p.drawRect(QRectF(2.5, 3, 2, 10));
            p.drawPolygon(Triangle(6, 13.5));
            break;
        case Shape::Previous:
            p.drawPolygon(Triangle(1.5, 8));
            p.drawPolygon(Triangle(8, 14.5));
            break;
        case Shape::Play:
            p.drawPolygon(QPolygonF({QPointF(4.5, 2.5), QPointF(13, 8), QPointF(4.5, 13.5)}));
            break;
        case Shape::Stop:
            p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 2, 2);
            break;
        case Shape::Next:
            p.drawPolygon(Triangle(8, 1.5));
            p.drawPolygon(Triangle(14.5, 8));
            break;
        case Shape::Last:
            p.drawPolygon(Triangle(10, 2.5));
            p.drawRect(QRectF(11.5, 3, 2, 10));
            break;
        // The second sheet is painted over the first, and its white fill hides the overlapped
        // corner. The three lines lie on that front sheet.
        case Shape::Copy: {
            p.setBrush(Qt::white);
            p.setPen(QPen(look.fill, 1));
            p.drawRect(QRectF(1.5, 1.5, 8, 10));
            p.drawRect(QRectF(6.5, 4.5, 8, 10));
            p.setPen(QPen(look.edge, 1));
            p.drawLine(QPointF(8.5, 7.5), QPointF(12.5, 7.5));
            p.drawLine(QPointF(8.5, 9.5), QPointF(12.5, 9.5));
            p.drawLine(QPointF(8.5, 11.5), QPointF(12.5, 11.5));
            break;
        }
        case Shape::Paste:
            // Painted from back to front: the board with the pen and brush set above, the clip at
            // its top edge, then the white sheet over its lower right corner.
            p.drawRoundedRect(QRectF(1.5, 2.5, 11, 12), 1.5, 1.5);
            p.setBrush(look.edge);
            p.drawRect(QRectF(4.5, 1, 5, 3));
            p.setBrush(Qt::white);
            p.setPen(QPen(look.fill, 1));
            p.drawRect(QRectF(6.5, 6.5, 8, 9));
            break;
    }
}

}  // namespace

QImage BarPictureImage(int id, qreal devicePixelRatio) {
    Shape shape{};
    Look look;
    // Unknown ids leave before the cache is touched, so they take no entry in it.
    if (!Describe(id, &shape, &look)) {
        return QImage();
    }
    static QHash<QPair<int, int>, QImage> cache;
    // The ratio is kept in hundredths, so 1.25 becomes 125, and ratios that round to the same
    // number share one image.
    const QPair<int, int> key(id, static_cast<int>(std::lround(devicePixelRatio * 100)));
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    // Rounded up so that the edge of the picture is not cut off: 16 * 1.25 is 20, while 16 * 1.15
    // is 18.4 and gives 19.
    const int side = static_cast<int>(std::ceil(BAR_PICTURE_SIZE * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is cached and returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, devicePixelRatio > 1.0);
        DrawShape(painter, shape, look);
    }
    cache.insert(key, image);
    return image;
}

}  // namespace qmx
