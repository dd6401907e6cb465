#include "view_zoom.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>

#include "abms_form.h"
#include "brightness_form.h"
#include "color_grid.h"
#include "led_look_switch.h"
#include "main_form.h"

namespace qmx {

namespace {

// The box layout that holds `widget` directly, searched below `top`.
QBoxLayout* HoldingLayout(QLayout* top, QWidget* widget) {
    if (top == nullptr)
        return nullptr;
    auto* box = qobject_cast<QBoxLayout*>(top);
    if (box != nullptr && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < top->count(); ++i) {
        if (QBoxLayout* found = HoldingLayout(top->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

}  // namespace

CViewZoom::CViewZoom(CMainForm* window) : QObject(window), window_(window) {
    menu_ = new QMenu(QStringLiteral("&View"), window);
    auto* group = new QActionGroup(menu_);
    const struct {
        GridZoom zoom;
        const char* text;
    } steps[] = {
        {GridZoom::Percent100, "&100%"},
        {GridZoom::Percent150, "1&50%"},
        {GridZoom::Percent200, "&200%"},
        {GridZoom::Fit, "&Fit to window"},
    };
    for (const auto& step : steps) {
        QAction* action = menu_->addAction(QString::fromLatin1(step.text));
        action->setCheckable(true);
        action->setChecked(step.zoom == zoom_);
        group->addAction(action);
        const GridZoom zoom = step.zoom;
        connect(action, &QAction::triggered, this, [this, zoom] { SetZoom(zoom); });
        zoomActions_[step.zoom] = action;
    }
    zoomActions_[GridZoom::Percent100]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    menu_->addSeparator();
    zoomIn_ = menu_->addAction(QStringLiteral("Zoom &in"));
    // Ctrl+plus, also without Shift on keyboards where plus shares the key with '='.
    zoomIn_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOut_ = menu_->addAction(QStringLiteral("Zoom &out"));
    zoomOut_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(zoomIn_, &QAction::triggered, this, [this] { SetZoom(ZoomIn(zoom_)); });
    connect(zoomOut_, &QAction::triggered, this, [this] { SetZoom(ZoomOut(zoom_)); });

    AddLedLook();

    // In front of "&Help", the last menu.
    const QList<QAction*> menus = window->menuBar()->actions();
    window->menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), menu_);
}

void CViewZoom::AddLedLook() {
    menu_->addSeparator();
    new CLedLookSwitch(menu_, window_->PwmPage()->Grid());
}

void CViewZoom::SetZoom(GridZoom zoom) {
    zoom_ = zoom;
    zoomActions_.at(zoom)->setChecked(true);
    ApplyTo(window_->PwmPage()->Grid());
    ApplyTo(window_->AbmPage()->Grid());
}

void CViewZoom::ApplyTo(CColorGrid* grid) {
    grid->SetZoom(zoom_);
    // The grid stands in its page inside an edge; at Fit the edge takes the page's spare room,
    // otherwise it keeps its size at the top left as the page lays it out.
    QWidget* edge = grid->parentWidget();
    QWidget* page = edge != nullptr ? edge->parentWidget() : nullptr;
    if (page == nullptr)
        return;
    const bool fit = zoom_ == GridZoom::Fit;
    edge->setSizePolicy(grid->sizePolicy());
    if (QBoxLayout* layout = HoldingLayout(page->layout(), edge)) {
        if (!alignments_.contains(edge))
            alignments_[edge] = layout->itemAt(layout->indexOf(edge))->alignment();
        layout->setStretchFactor(edge, fit ? 1 : 0);
        layout->setAlignment(edge, fit ? Qt::Alignment() : alignments_[edge]);
    }
    edge->updateGeometry();
}

}  // namespace qmx
