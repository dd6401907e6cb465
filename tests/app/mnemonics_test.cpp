// The Alt keys of the window: one letter stands for one item within each menu, and for one
// control among those shown together in the window (menu bar titles, tabs, buttons, labels of a
// control), so a single press reaches it. Menus built at run time (the boards, the recent files)
// are walked as they are when built.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabBar>
#include <map>

#include "app_fixture.h"
#include "board_menu.h"
#include "document_state.h"
#include "file_menu.h"

namespace qmx::test {
namespace {

class Mnemonics : public AppTest {
protected:
    // Two boards and six recent files, so both menus hold what a user may see.
    void FillRuntimeMenus() {
        AddBoard();
        fake->AddDevice({"/dev/hidraw-second", 0x0483, 0x5750, 0x0200, "SN-2"});
        form->show();  // the window looks for boards once shown
        form->BoardMenu()->Refresh();
        ASSERT_EQ(form->BoardMenu()->Menu()->actions().size(), 5);  // 2 boards, --, 2 items
        CDocumentState& document = form->FileMenu()->Document();
        document.SetRecentStore(nullptr);
        for (int n = 1; n <= 6; ++n)
            document.AddRecent(QStringLiteral("/patterns/file%1.kovi").arg(n));
    }

    // Key -> the texts that claim it; a key claimed twice is a clash.
    using Claims = std::map<QString, QStringList>;

    static void Claim(Claims& claims, const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            claims[key.toString()] << text;
    }

    static QStringList Clashes(const QString& where, const Claims& claims) {
        QStringList clashes;
        for (const auto& [key, texts] : claims) {
            if (texts.size() > 1)
                clashes << where + ": " + key + " for " + texts.join(QStringLiteral(" / "));
        }
        return clashes;
    }

    // Every menu and submenu of the menu bar; items a user can choose need a letter.
    static void WalkMenu(const QMenu& menu, const QString& path, QStringList& problems) {
        Claims claims;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            Claim(claims, action->text());
            if (action->isEnabled() && QKeySequence::mnemonic(action->text()).isEmpty())
                problems << path + ": no letter for " + action->text();
            if (action->menu() != nullptr)
                WalkMenu(*action->menu(), path + " > " + action->menu()->title(), problems);
        }
        problems << Clashes(path, claims);
    }

    // The Alt keys of what the window shows now.
    QStringList WindowClashes(const QString& where) const {
        Claims claims;
        for (QAction* action : form->menuBar()->actions())
            Claim(claims, action->text());
        QTabBar* tabs = form->Tabs()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            Claim(claims, tabs->tabText(i));
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(form.get()))
                continue;
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                Claim(claims, button->text());
            else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
                Claim(claims, label->text());
            else if (auto* group = qobject_cast<QGroupBox*>(widget))
                Claim(claims, group->title());
        }
        // An action's own Alt+letter key takes the letter as well.
        for (QAction* action : form->findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts()) {
                if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier &&
                    key[0].key() >= Qt::Key_A && key[0].key() <= Qt::Key_Z)
                    claims[key.toString()] << action->text();
            }
        }
        return Clashes(where, claims);
    }
};

TEST_F(Mnemonics, EachMenuGivesEveryItemALetterOfItsOwn) {
    FillRuntimeMenus();
    QStringList problems;
    for (QAction* entry : form->menuBar()->actions()) {
        if (entry->menu() != nullptr)
            WalkMenu(*entry->menu(), entry->menu()->title(), problems);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(Mnemonics, NoLetterStandsForTwoControlsOfTheWindow) {
    form->show();
    QStringList clashes = WindowClashes(QStringLiteral("PWM page"));
    form->Tabs()->setCurrentIndex(1);  // chip 4034: the ABM page
    clashes << WindowClashes(QStringLiteral("ABM page"));
    form->ChipSelector()->setCurrentIndex(4);  // 4021: the audio page
    form->OnChipChanged();
    form->Tabs()->setCurrentIndex(1);
    clashes << WindowClashes(QStringLiteral("Audio page"));
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join('\n').toStdString();
    // Every tab can be reached with its letter.
    for (int i = 0; i < form->Tabs()->count(); ++i)
        EXPECT_FALSE(QKeySequence::mnemonic(form->Tabs()->tabText(i)).isEmpty()) << i;
}

TEST_F(Mnemonics, AltFOpensTheFileMenuAtTheFirstPress) {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    PwmGrid().setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&PwmGrid(), Qt::Key_F, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "focus went to "
                              << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(static_cast<QMenu*>(popup)->title(), "&File");
    popup->close();
}

}  // namespace
}  // namespace qmx::test
