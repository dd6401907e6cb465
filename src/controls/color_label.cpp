/*
 * Paints a flat colour swatch with elided, centred text over it and turns a left-button release
 * inside it into clicked().
 */
#include "color_label.h"

#include <QMouseEvent>
#include <QPainter>

namespace qmx {

CColorLabel::CColorLabel(QWidget* parent) : QFrame(parent) {}

void CColorLabel::SetColor(ColorRef color) {
    color_ = color;
    colorSet_ = true;
    update();
}

void CColorLabel::setText(const QString& text) {
    text_ = text;
    update();
}

void CColorLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // color_ starts as 0, which is also black, so a separate flag tells that no colour was set;
    // until then the text is not drawn either.
    if (!colorSet_) {
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.fillRect(area, ToQColor(color_));
    if (!text_.isEmpty()) {
        const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, area.width());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

void CColorLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the swatch cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QFrame::mouseReleaseEvent(event);
}

}  // namespace qmx
