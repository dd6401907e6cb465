#include "grid_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "color_grid.h"
#include "static_edge.h"

namespace qmx {

namespace {

// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

// The grid at 100% inside its one-pixel edge.
QSize ContentAt100() {
    return QSize(2 * GRID_MARGIN + GRID_CELL_WIDTH * GRID_MAX_COLUMNS + 2,
                 2 * GRID_MARGIN + GRID_CELL_HEIGHT * GRID_MAX_ROWS + 2);
}

}  // namespace

CGridView::CGridView(CColorGrid* grid, QWidget* parent) : QScrollArea(parent), grid_(grid) {
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(new StaticEdge(grid, this));
    // The grid takes the focus and the keys; the view itself is no control of its own.
    setFocusPolicy(Qt::NoFocus);
    grid->installEventFilter(this);
    viewport()->installEventFilter(this);
    SizeContent();
}

CGridView::~CGridView() {
    if (panning_)
        QGuiApplication::restoreOverrideCursor();
}

QSize CGridView::sizeHint() const {
    return ContentAt100();
}

QSize CGridView::minimumSizeHint() const {
    return ContentAt100();
}

void CGridView::SetZoom(GridZoom zoom) {
    SetZoom(zoom, viewport()->rect().center());
}

void CGridView::SetZoom(GridZoom zoom, QPoint anchor) {
    // The anchor's place on the matrix in cells, kept across the change of cell size.
    const QPoint inGrid = anchor - widget()->pos() - grid_->pos();
    const double oldCell = grid_->CellSize();
    const double u = (inGrid.x() - GRID_MARGIN) / oldCell;
    const double v = (inGrid.y() - GRID_MARGIN) / oldCell;
    grid_->SetZoom(zoom);
    SizeContent();
    const int cell = grid_->CellSize();
    const QPoint now = grid_->pos() + QPoint(GRID_MARGIN + static_cast<int>(u * cell),
                                             GRID_MARGIN + static_cast<int>(v * cell));
    horizontalScrollBar()->setValue(now.x() - anchor.x());
    verticalScrollBar()->setValue(now.y() - anchor.y());
}

void CGridView::SizeContent() {
    const bool fit = grid_->Zoom() == GridZoom::Fit;
    // At Fit the content follows the viewport (never below the grid's least size), so that no
    // scroll bar shows unless the view is smaller than the grid at 100%.
    setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setWidgetResizable(fit);
    if (!fit)
        widget()->resize(grid_->sizeHint() + QSize(2, 2));
}

void CGridView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    WheelZoom(event);
}

void CGridView::WheelZoom(QWheelEvent* event) {
    event->accept();
    wheelRest_ += event->angleDelta().y();
    const QPoint anchor = viewport()->mapFromGlobal(event->globalPosition().toPoint());
    while (wheelRest_ >= kWheelStep) {
        wheelRest_ -= kWheelStep;
        emit ZoomStepRequested(1, anchor);
    }
    while (wheelRest_ <= -kWheelStep) {
        wheelRest_ += kWheelStep;
        emit ZoomStepRequested(-1, anchor);
    }
}

bool CGridView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == grid_ || watched == viewport()) && PanEvent(event))
        return true;
    // Ctrl+wheel over the grid zooms before the grid or the scroll bars see it.
    if (watched == grid_ && event->type() == QEvent::Wheel &&
        (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        WheelZoom(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

bool CGridView::PanEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::MiddleButton || panning_)
                return false;
            panning_ = true;
            panFrom_ = mouse->globalPosition().toPoint();
            QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
            return true;
        }
        case QEvent::MouseMove: {
            if (!panning_)
                return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->globalPosition().toPoint();
            const QPoint moved = at - panFrom_;
            panFrom_ = at;
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!panning_ || mouse->button() != Qt::MiddleButton)
                return panning_;
            panning_ = false;
            QGuiApplication::restoreOverrideCursor();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qmx
