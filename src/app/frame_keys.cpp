/*
 * Fills a playback menu with window-wide shortcuts and passes their triggers on to the PWM page.
 * Two gates guard the keys: UpdateEnabled switches the actions when the shown tab changes, and
 * PageActive is asked again at each trigger. The second gate is needed because the tabs can be
 * disabled while the actions stay enabled.
 */
#include "frame_keys.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTabWidget>

#include "brightness_form.h"
#include "playback_controller.h"

namespace qmx {

CFrameKeys::CFrameKeys(QMainWindow* window, QTabWidget* tabs, CBrightnessForm* page)
    : QObject(window), tabs_(tabs), page_(page) {
    menu_ = new QMenu(QStringLiteral("&Playback"), window);
    playStop_ = Add(QStringLiteral("&Play / Stop"), QKeySequence(Qt::Key_Space),
                    CBrightnessForm::ITEM_PLAY);
    playFromCurrent_ = AddPlayFromCurrent();
    menu_->addSeparator();
    previous_ = Add(QStringLiteral("P&revious frame"), QKeySequence(Qt::Key_Comma),
                    CBrightnessForm::ITEM_PREVIOUS);
    next_ = Add(QStringLiteral("&Next frame"), QKeySequence(Qt::Key_Period),
                CBrightnessForm::ITEM_NEXT);
    first_ = Add(QStringLiteral("&First frame"), QKeySequence(Qt::ALT | Qt::Key_Home),
                 CBrightnessForm::ITEM_FIRST);
    last_ = Add(QStringLiteral("&Last frame"), QKeySequence(Qt::ALT | Qt::Key_End),
                CBrightnessForm::ITEM_LAST);

    // The title is compared with its '&', and the Help menu must already be in the bar when this
    // runs. If none matches, before stays null and insertMenu appends the menu at the end.
    QAction* before = nullptr;
    for (QAction* entry : window->menuBar()->actions()) {
        if (entry->menu() != nullptr && entry->menu()->title() == QStringLiteral("&Help"))
            before = entry;
    }
    window->menuBar()->insertMenu(before, menu_);

    // The signal reports later changes only, so the direct call sets the state for the tab that is
    // already shown. It comes after the menu is filled, since it walks the menu's actions.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { UpdateEnabled(); });
    UpdateEnabled();
}

QAction* CFrameKeys::Add(const QString& text, const QKeySequence& key, int navigationItem) {
    auto* action = new QAction(text, menu_);
    action->setShortcut(key);
    // Window-wide: whichever control has the focus; text fields keep the keys they type (the
    // window's key guard decides which control that is).
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, navigationItem] {
        if (PageActive())
            page_->OnNavigation(navigationItem);
    });
    menu_->addAction(action);
    return action;
}

// Built apart from Add because it needs an interval instead of a navigation item. The spin box is
// read at the moment of the trigger, so a changed interval applies to the next start.
QAction* CFrameKeys::AddPlayFromCurrent() {
    auto* action = new QAction(QStringLiteral("Play from &current frame"), menu_);
    action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this] {
        if (PageActive())
            page_->Playback()->PlayFromCurrent(page_->IntervalSpin()->value());
    });
    menu_->addAction(action);
    return action;
}

// Both conditions count: the page can be the current tab while the whole tab widget is disabled.
bool CFrameKeys::PageActive() const {
    return tabs_->isEnabled() && tabs_->currentWidget() == page_;
}

void CFrameKeys::UpdateEnabled() {
    // Only the page decides here: the tabs are enabled again without a signal, and a disabled
    // action would not see its key; a trigger while they are disabled does nothing.
    const bool active = tabs_->currentWidget() == page_;
    for (QAction* action : menu_->actions())
        action->setEnabled(active);
}

}  // namespace qmx
