/*
 * Keeps one zoom step for the two grid views and offers it as a menu of exclusive steps with zoom
 * in and out below them. Menu choices, shortcuts and step requests from a view all end in the
 * private SetZoom, which records the step, checks its action and applies it to both views. ApplyTo
 * changes the view's place in the page layout before it sets the zoom, because the room the view
 * gets must be known by then. The constructor reaches into both pages and the menu bar, so the
 * window must have built them before.
 */
#include "view_zoom.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>

#include "abms_form.h"
#include "brightness_form.h"
#include "color_grid.h"
#include "grid_view.h"
#include "led_look_switch.h"
#include "main_form.h"

namespace qmx {

namespace {

// The box layout that holds `widget` directly, searched below `top`.
QBoxLayout* HoldingLayout(QLayout* top, QWidget* widget) {
    // An item that holds a widget or a spacer has no layout, so the recursion ends here for it.
    if (top == nullptr)
        return nullptr;
    auto* box = qobject_cast<QBoxLayout*>(top);
    // indexOf() sees direct items alone; a widget in a nested layout gives -1 here and is found by
    // the loop below.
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
    // An action group is exclusive by default, so checking one step unchecks the step before it.
    auto* group = new QActionGroup(menu_);
    const struct {
        GridZoom zoom;
        const char* text;
    } steps[] = {
        {GridZoom::Percent100, "&100%"}, {GridZoom::Percent150, "1&50%"},
        {GridZoom::Percent200, "&200%"}, {GridZoom::Percent300, "&300%"},
        {GridZoom::Percent400, "&400%"}, {GridZoom::Percent600, "&600%"},
        {GridZoom::Percent800, "&800%"}, {GridZoom::Fit, "&Fit to window"},
    };
    for (const auto& step : steps) {
        QAction* action = menu_->addAction(QString::fromLatin1(step.text));
        action->setCheckable(true);
        action->setChecked(step.zoom == zoom_);
        group->addAction(action);
        // Copied for the lambda, because the array that step refers to is gone once the
        // constructor returns.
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
    // Both commands read zoom_ and the PWM grid's cell size when they are triggered; a step asked
    // for by a view uses that view's own grid instead.
    connect(zoomIn_, &QAction::triggered, this,
            [this] { SetZoom(ZoomIn(zoom_, window_->PwmPage()->Grid()->CellSize())); });
    connect(zoomOut_, &QAction::triggered, this,
            [this] { SetZoom(ZoomOut(zoom_, window_->PwmPage()->Grid()->CellSize())); });
    for (CGridView* view : {window_->PwmPage()->GridView(), window_->AbmPage()->GridView()}) {
        connect(view, &CGridView::ZoomStepRequested, this,
                [this, view](int direction, QPoint anchor) { StepZoom(direction, view, anchor); });
    }

    AddLedLook();

    // In front of "&Help", the last menu.
    const QList<QAction*> menus = window->menuBar()->actions();
    // With a null action in front, the menu is appended, which covers an empty menu bar.
    window->menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), menu_);
}

void CViewZoom::AddLedLook() {
    menu_->addSeparator();
    new CLedLookSwitch(menu_, window_->PwmPage()->Grid());
}

void CViewZoom::SetZoom(GridZoom zoom) {
    SetZoom(zoom, nullptr, QPoint());
}

void CViewZoom::StepZoom(int direction, CGridView* view, QPoint anchor) {
    const int cell = view->Grid()->CellSize();
    SetZoom(direction > 0 ? ZoomIn(zoom_, cell) : ZoomOut(zoom_, cell), view, anchor);
}

void CViewZoom::SetZoom(GridZoom zoom, CGridView* anchored, QPoint anchor) {
    zoom_ = zoom;
    // setChecked() does not emit triggered, so this does not run SetZoom again. A zoom without a
    // menu action would make at() throw.
    zoomActions_.at(zoom)->setChecked(true);
    ApplyTo(window_->PwmPage()->GridView(), anchored, anchor);
    ApplyTo(window_->AbmPage()->GridView(), anchored, anchor);
}

void CViewZoom::ApplyTo(CGridView* view, CGridView* anchored, QPoint anchor) {
    // At 100% the view keeps its place at the top left as the page lays it out; zoomed, it takes
    // the page's spare room, so that more of the larger cells show and Fit fills the panel.
    QWidget* page = view->parentWidget();
    const bool stretch = zoom_ != GridZoom::Percent100;
    if (QBoxLayout* layout = page != nullptr ? HoldingLayout(page->layout(), view) : nullptr) {
        // Saved once, before the first change below: later the layout may hold the empty
        // alignment, and saving that would lose the original.
        if (!alignments_.contains(view))
            alignments_[view] = layout->itemAt(layout->indexOf(view))->alignment();
        view->setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                            stretch ? QSizePolicy::Expanding : QSizePolicy::Preferred);
        layout->setStretchFactor(view, stretch ? 1 : 0);
        // Without an alignment the view fills its layout cell; with one it would stay near its
        // size hint despite the stretch.
        layout->setAlignment(view, stretch ? Qt::Alignment() : alignments_[view]);
        // The new room is known once the page has laid the view out again.
        layout->activate();
    }
    if (view == anchored)
        view->SetZoom(zoom_, anchor);
    else
        view->SetZoom(zoom_);
}

}  // namespace qmx
