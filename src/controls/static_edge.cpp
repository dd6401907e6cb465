/*
 * Wraps a control in a layout with a one-pixel margin and paints the edge in that margin.
 */
#include "static_edge.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qmx {

StaticEdge::StaticEdge(QWidget* control, QWidget* parent) : QWidget(parent), control_(control) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(control);
    // Copied once, at construction; later changes to the control's policy are not followed.
    setSizePolicy(control->sizePolicy());
}

void StaticEdge::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(0, 0, w, 1), shadow);
    painter.fillRect(QRect(0, 0, 1, h), shadow);
    painter.fillRect(QRect(0, h - 1, w, 1), highlight);
    // Starts at y = 1 so the top right corner stays in shadow.
    painter.fillRect(QRect(w - 1, 1, 1, h - 1), highlight);
}

}  // namespace qmx
