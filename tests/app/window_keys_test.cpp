// The window-wide keys and the keyboard's focus: the frame keys work from every control but the
// text fields, a value box changes only once the user has entered it and gives the focus back to
// the grid on Enter or Escape, and Help > Keyboard shortcuts lists every key.
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <map>

#include "app_fixture.h"
#include "draw_controller.h"
#include "draw_toolbar.h"
#include "key_focus_guard.h"
#include "shortcuts_dialog.h"

namespace qmx::test {
namespace {

class WindowKeys : public AppTest {
protected:
    // Window shortcuts and focus need an active window, so the tests that send keys call this
    // first.
    void ShowActive() {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    CDrawToolBar& Tools() const { return *Pwm().DrawTools(); }

    // Every value a box of the window holds. Scroll bars only move a view, and the frame slider
    // follows the frame shown, which the timeline's keys may move (it is no value of a frame).
    QStringList Values() const {
        // The entries follow the order of findChildren, so two lists taken from the same widgets
        // can be compared as a whole. Check boxes are left out, which lets a test click one
        // without changing the list.
        QStringList values;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            // The text rather than the value, so digits typed but not yet accepted count as a
            // change too.
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
                values << spin->objectName() + QLatin1Char('=') + spin->text();
            else if (auto* combo = qobject_cast<QComboBox*>(w))
                values << QString::number(combo->currentIndex());
            else if (auto* slider = qobject_cast<QAbstractSlider*>(w);
                     slider != nullptr && qobject_cast<QScrollBar*>(w) == nullptr &&
                     slider != Pwm().FrameSlider())
                values << QString::number(slider->value());
        }
        return values;
    }
};

TEST_F(WindowKeys, FrameKeysWorkFromEveryControlButTheTextFields) {
    ShowActive();
    // One key press in one control. The reason tells how the control got the focus, which decides
    // who gets Space on a check box.
    struct Case {
        const char* where;
        std::function<QWidget*()> control;
        Qt::FocusReason reason;
        int key;
        Qt::KeyboardModifiers modifiers;
        int frameAfter;  // from frame 5
        // When playback is expected, frameAfter is not compared, since a tick may already have
        // moved the frame.
        bool plays;
    };
    const auto grid = [&] { return static_cast<QWidget*>(&PwmGrid()); };
    const auto log = [&] { return static_cast<QWidget*>(form->LogPane()); };
    const auto gcc = [&] { return static_cast<QWidget*>(form->GccValue()); };
    const auto loopEnd = [&] { return static_cast<QWidget*>(Pwm().LoopEndSpin()); };
    const auto brightness = [&] { return static_cast<QWidget*>(Tools().BrightnessSpin()); };
    const auto onion = [&] { return static_cast<QWidget*>(Tools().OnionSkinCheck()); };
    // The frame keys move from 5 to 6 or 4, and Alt+End to 399, the last of 400 frames. A frame
    // still at 5 with no playback means the control kept the key for itself.
    const Case cases[] = {
        {"grid", grid, Qt::MouseFocusReason, Qt::Key_Period, {}, 6, false},
        {"grid", grid, Qt::MouseFocusReason, Qt::Key_Comma, {}, 4, false},
        {"grid", grid, Qt::MouseFocusReason, Qt::Key_End, Qt::AltModifier, 399, false},
        {"grid", grid, Qt::MouseFocusReason, Qt::Key_Home, Qt::AltModifier, 0, false},
        {"grid", grid, Qt::MouseFocusReason, Qt::Key_Space, {}, 5, true},
        {"grid", grid, Qt::MouseFocusReason, Qt::Key_Space, Qt::ShiftModifier, 5, true},
        // Read-only text is no text field.
        {"log", log, Qt::MouseFocusReason, Qt::Key_Space, {}, 5, true},
        {"log", log, Qt::MouseFocusReason, Qt::Key_Period, {}, 6, false},
        {"GCC value", gcc, Qt::MouseFocusReason, Qt::Key_Period, {}, 6, false},
        // A spin box's text types them.
        {"loop end", loopEnd, Qt::MouseFocusReason, Qt::Key_Period, {}, 5, false},
        {"brightness", brightness, Qt::MouseFocusReason, Qt::Key_Space, {}, 5, false},
        {"brightness", brightness, Qt::MouseFocusReason, Qt::Key_End, Qt::AltModifier, 399, false},
        // A check box the mouse clicked leaves Space to the window; one the keyboard reached
        // keeps it.
        {"clicked check box", onion, Qt::MouseFocusReason, Qt::Key_Space, {}, 5, true},
        {"tabbed check box", onion, Qt::TabFocusReason, Qt::Key_Space, {}, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " key " + std::to_string(c.key));
        Pwm().GoToFrame(5);
        // Setting the focus on a widget that already has it does nothing, so the focus is parked
        // on the log first. The control then gets a real focus change that carries the reason of
        // the case.
        form->LogPane()->setFocus(Qt::OtherFocusReason);
        QWidget* control = c.control();
        control->setFocus(c.reason);
        // A hidden or disabled control would not take the focus, and the key would prove nothing.
        ASSERT_TRUE(control->hasFocus());
        const bool checked = Tools().OnionSkinCheck()->isChecked();
        QTest::keyClick(control, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(Pwm().IsPlaying(), c.plays);
        // OnPlayStop is a toggle, so it is called only while playing; the next case must start
        // from a stopped state.
        if (Pwm().IsPlaying())
            Pwm().OnPlayStop();
        else
            EXPECT_EQ(FrameStore().CurrentFrame(), c.frameAfter);
        // Only the tabbed check box toggles.
        EXPECT_EQ(Tools().OnionSkinCheck()->isChecked() != checked, c.reason == Qt::TabFocusReason);
        // The tabbed case leaves the box checked; clearing it gives each case the same start.
        Tools().OnionSkinCheck()->setChecked(false);
    }

    // Another page shown: the keys leave the frames alone.
    Pwm().GoToFrame(5);
    // The log is outside the pages and lets both keys through, as the cases above show. If nothing
    // happens now, it is because of the page and not because of the control.
    form->Tabs()->setCurrentIndex(1);
    form->LogPane()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form->LogPane(), Qt::Key_Period);
    QTest::keyClick(form->LogPane(), Qt::Key_Space);
    EXPECT_EQ(FrameStore().CurrentFrame(), 5);
    EXPECT_FALSE(Pwm().IsPlaying());
}

// Letters cannot be part of a number, so the box passes them on, with Shift as well. Period and
// Space, in contrast, stay with a number box.
TEST_F(WindowKeys, ToolLettersReachTheWindowFromANumberBox) {
    ShowActive();
    QSpinBox* brightness = Tools().BrightnessSpin();
    brightness->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(brightness, Qt::Key_L);
    EXPECT_EQ(Pwm().Drawing()->Tool(), DrawTool::Line);
    QTest::keyClick(brightness, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(Pwm().Drawing()->Tool(), DrawTool::FilledEllipse);
}

TEST_F(WindowKeys, AClickOnACheckBoxThenArrowAndPageKeysChangeNoValue) {
    ShowActive();
    for (QCheckBox* box : {Tools().OnionSkinCheck(), Tools().PerceivedCheck()}) {
        // Each arrow gets a fresh click, so the focus starts on the check box each time: two boxes
        // and four arrows make eight runs.
        for (int arrow : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up}) {
            SCOPED_TRACE(box->text().toStdString() + " then key " + std::to_string(arrow));
            QTest::mouseClick(box, Qt::LeftButton);
            // Taken after the click, so only what the keys do can make a difference.
            const QStringList before = Values();
            // The key goes to whatever has the focus now, asked again for each press. If the arrow
            // moved the focus into a value box, the keys that follow would land there and change
            // it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(arrow));
            // Keys that do not cancel each other out.
            for (int key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Down})
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            // Joined into one string, so that a failure prints both lists in full.
            EXPECT_EQ(Values().join(' ').toStdString(), before.join(' ').toStdString())
                << QApplication::focusWidget()->metaObject()->className();
            // Checks the cause as well as the effect: a value box at its limit could hold the
            // focus and still show no change.
            EXPECT_FALSE(CKeyFocusGuard::IsValueBox(QApplication::focusWidget()));
        }
    }
}

TEST_F(WindowKeys, TheWheelChangesOnlyABoxThatHasTheFocus) {
    ShowActive();
    // Both boxes must be without the focus for the first half of the test.
    PwmGrid().setFocus(Qt::MouseFocusReason);
    QSpinBox* spin = Tools().BrightnessSpin();
    // Sends one notch of the wheel towards the user, which is 120 units, to the middle of the
    // target. sendEvent delivers it before returning, so the values can be compared at once.
    const auto wheel = [](QWidget* target) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    const int value = spin->value();
    const int order = Pwm().PlaybackOrderBox()->currentIndex();
    wheel(spin);
    wheel(Pwm().PlaybackOrderBox());
    EXPECT_EQ(spin->value(), value);
    EXPECT_EQ(Pwm().PlaybackOrderBox()->currentIndex(), order);
    // StrongFocus takes the focus by Tab and click but not by the wheel. With WheelFocus, turning
    // the wheel over the box would first give it the focus and then change it.
    EXPECT_EQ(Pwm().PlaybackOrderBox()->focusPolicy(), Qt::StrongFocus);

    // The same event now has an effect, which shows that the box ignored it before for want of
    // focus and not because the event was malformed.
    spin->setFocus(Qt::MouseFocusReason);
    wheel(spin);
    EXPECT_NE(spin->value(), value);
}

TEST_F(WindowKeys, EnterAndEscapeInAValueBoxGiveTheFocusBackToTheGrid) {
    ShowActive();
    // Three number boxes and one list box, as the two kinds of widget handle Enter and Escape
    // differently on their own.
    const std::vector<QWidget*> boxes{Tools().BrightnessSpin(), Pwm().LoopEndSpin(),
                                      Pwm().IntervalSpin(), Pwm().PlaybackOrderBox()};
    for (QWidget* box : boxes) {
        // Key_Return is the main key and Key_Enter the one on the number pad; Qt reports them as
        // different keys.
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(box->metaObject()->className() + std::string(" key ") +
                         std::to_string(key));
            box->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(box->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            // Waits up to a second, as the focus may return only after the event loop has run.
            EXPECT_TRUE(QTest::qWaitFor([&] { return PwmGrid().hasFocus(); }, 1000));
        }
    }
    // A typed value is taken on Enter.
    Pwm().LoopEndSpin()->setFocus(Qt::MouseFocusReason);
    // With the old text selected, typing replaces it; otherwise the digits would be added to the
    // number already there.
    Pwm().LoopEndSpin()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "42");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Pwm().LoopEndSpin()->value(), 42);
}

TEST_F(WindowKeys, KeyboardShortcutsListEveryKeyOfTheWindow) {
    // Keys added after the window was built are listed as well.
    QAction* late = form->menuBar()->addMenu(QStringLiteral("&Extra"))->addAction("Late thing");
    late->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    auto* windowAction = new QAction(QStringLiteral("Window thing"), form.get());
    windowAction->setShortcut(QKeySequence(Qt::Key_F9));
    // Being a child of the window is not enough: addAction puts the action in the window's own
    // list and makes its shortcut work there.
    form->addAction(windowAction);

    QStringList rows;
    // The rows are collected while the dialog is open, as the list lives only as long as the
    // dialog.
    prompts.SetModalHandler([&](QDialog& dialog) {
        QTreeWidget* list = static_cast<CShortcutsDialog&>(dialog).List();
        for (int g = 0; g < list->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = list->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                // One line for each command, as group, command and keys, the form in which the
                // expected rows below are written.
                rows << group->text(0) + " | " + group->child(i)->text(0) + " | " +
                            group->child(i)->text(1);
            }
        }
        // Closes the dialog as if cancelled; the test only reads it.
        return int(QDialog::Rejected);
    });
    // The entry is found by its text with the mnemonic's ampersand, so the test opens the dialog
    // the way a user does, through the menu.
    QAction* open = nullptr;
    for (QAction* menu : form->menuBar()->actions()) {
        // An entry of the menu bar may be a plain action with no menu to look into.
        if (menu->menu() == nullptr)
            continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->text() == "&Keyboard shortcuts")
                open = item;
        }
    }
    ASSERT_NE(open, nullptr);
    // Runs the dialog and the handler above before it returns, so rows is complete in the next
    // statement.
    open->trigger();
    for (const char* expected : {
             "Playback | Play / Stop | Space",
             "Playback | Previous frame | ,",
             "Playback | Next frame | .",
             "Playback | First frame | Alt+Home",
             "Playback | Last frame | Alt+End",
             "Edit | Undo | Ctrl+Z",  // and any other keys the platform gives Undo
             "File | Exit | Alt+F4",
             "Drawing tools | Pencil | P",
             "Drawing tools | Filled rectangle | Shift+R",
             "Extra | Late thing | Ctrl+Shift+Q",
             "Window | Window thing | F9",
             "Window | Debug mode on / off (every report in the log) | F12",
             "Timeline | Select a range of frames | Shift+click",
         }) {
        // Only the start is compared, so a row may list further keys after the expected one.
        EXPECT_TRUE(std::ranges::any_of(
            rows, [&](const QString& row) { return row.startsWith(QLatin1String(expected)); }))
            << expected << "\nlisted:\n"
            << rows.join('\n').toStdString();
    }
}

// Qt fires neither of two shortcuts that share a key in one context ("Ambiguous shortcut
// overload"), so each key sequence may be bound once among the window's shortcuts, and a
// shortcut of one widget may not repeat a key of the window's.
TEST_F(WindowKeys, NoKeyIsBoundTwiceInOneContext) {
    // One use of a key: the command's text or the shortcut's name for the message, and the widget
    // it is limited to.
    struct Binding {
        QString what;
        const QObject* widget;  // nullptr: the whole window
    };
    // Grouped by the key's text, such as "Ctrl+Z", so only uses of the same key are compared with
    // each other.
    std::map<QString, std::vector<Binding>> bindings;
    const auto add = [&](const QString& what, Qt::ShortcutContext context,
                         const QList<QKeySequence>& keys, const QObject* widget) {
        // Shortcuts for the window and for the application both work wherever the focus is, so
        // they are treated alike. The narrower contexts count for their own widget.
        const bool wholeWindow =
            context == Qt::WindowShortcut || context == Qt::ApplicationShortcut;
        for (const QKeySequence& key : keys) {
            // Empty sequences would all fall under one entry and look like clashes.
            if (!key.isEmpty())
                bindings[key.toString()].push_back({what, wholeWindow ? nullptr : widget});
        }
    };
    for (QAction* action : form->findChildren<QAction*>()) {
        // An action can sit in several places, such as a menu and a tool bar. The first stands for
        // it, which matters only for actions limited to a widget.
        const QObjectList on = action->associatedObjects();
        add(action->text(), action->shortcutContext(), action->shortcuts(),
            on.isEmpty() ? nullptr : on.front());
    }
    // QShortcut is not an action, so the search above does not find these; their parent is the
    // widget they belong to.
    for (QShortcut* shortcut : form->findChildren<QShortcut*>())
        add(shortcut->objectName(), shortcut->context(), shortcut->keys(), shortcut->parent());

    QStringList clashes;
    for (const auto& [key, list] : bindings) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Starting after i takes each pair once and never compares an entry with itself: three
            // uses of a key give the pairs 0-1, 0-2 and 1-2.
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                // Two different widgets may share a key, as only one has the focus. A use for the
                // whole window clashes with each other use of that key.
                const bool clash = list[i].widget == nullptr || list[j].widget == nullptr ||
                                   list[i].widget == list[j].widget;
                if (clash)
                    clashes << key + ": " + list[i].what + " / " + list[j].what;
            }
        }
    }
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join('\n').toStdString();
}

// The list of keys as a user reads it: every key whole, only keys a PC keyboard has, and a search
// field that keeps the rows that match.
class ShortcutList : public AppTest {
protected:
    // Shown at once, because column widths and the viewport have their real sizes only after the
    // layout has run.
    ShortcutList() : dialog(*form) { dialog.show(); }

    QTreeWidget& List() const { return *dialog.List(); }

    // "Group | Command | Keys" of the rows shown.
    QStringList ShownRows() const {
        // Collects what the search has left visible.
        QStringList rows;
        for (int g = 0; g < List().topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = List().topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                QTreeWidgetItem* row = group->child(i);
                // Hiding a group does not mark its children as hidden, so both flags are checked.
                if (!group->isHidden() && !row->isHidden())
                    rows << group->text(0) + " | " + row->text(0) + " | " + row->text(1);
            }
        }
        return rows;
    }

    CShortcutsDialog dialog;
};

TEST_F(ShortcutList, ShowsEveryKeyWholeAndOnlyKeysOfAPcKeyboard) {
    // Matches F13 to F39 as whole words: F1 and F12 pass, while Shift+F13 is found because the
    // plus sign is a word boundary.
    static const QRegularExpression notOnAPc(QStringLiteral("\\bF(1[3-9]|[23][0-9])\\b"));
    const QFontMetrics metrics(List().font());
    // The right edge of the key column within the viewport. If it lay beyond the viewport's width,
    // the keys could be read only after scrolling sideways.
    const int keyColumnEnd = List().header()->sectionViewportPosition(1) + List().columnWidth(1);
    EXPECT_LE(keyColumnEnd, List().viewport()->width());
    // Collected over the whole list, so one run names every row that is wrong.
    QStringList problems;
    for (int g = 0; g < List().topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = List().topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            const QString keys = group->child(i)->text(1);
            // Compares the width of the text in the list's font with the column; wider text would
            // be shown shortened.
            if (metrics.horizontalAdvance(keys) > List().columnWidth(1))
                problems << "cut off: " + keys;
            if (keys.contains(notOnAPc))
                problems << "no PC key: " + keys;
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    // The paste keys, however many the platform gives.
    EXPECT_TRUE(ShownRows().filter(QRegularExpression("^Edit \\| Paste \\| Ctrl\\+V")).size() == 1)
        << ShownRows().join('\n').toStdString();
}

TEST_F(ShortcutList, TheSearchFieldKeepsTheRowsThatMatch) {
    // The count with an empty search field, compared again at the end.
    const int all = ShownRows().size();
    struct Case {
        const char* typed;
        const char* shown;   // a row that must stay
        const char* hidden;  // a row that must go
    };
    // One search each by command, by key and by group. The first two are typed in lower case and
    // must still find "Paste" and "Ctrl+D", so case does not matter.
    for (const Case& c : {
             Case{"paste", "Edit | Paste | Ctrl+V", "Playback | Play / Stop | Space"},
             Case{"ctrl+d", "Edit | Duplicate frame | Ctrl+D", "Edit | Paste |"},
             Case{"Playback", "Playback | Next frame | .", "Edit | Undo |"},
         }) {
        SCOPED_TRACE(c.typed);
        // keyClicks adds to the text already there, so the last search has to go first.
        dialog.SearchField()->clear();
        QTest::keyClicks(dialog.SearchField(), c.typed);
        const QStringList rows = ShownRows();
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const QString& r) {
            return r.startsWith(c.shown);
        })) << rows.join('\n').toStdString();
        // Without this check a field that filters nothing would pass, as the expected row would be
        // there anyway.
        EXPECT_FALSE(std::ranges::any_of(rows, [&](const QString& r) {
            return r.startsWith(c.hidden);
        })) << rows.join('\n').toStdString();
    }
    dialog.SearchField()->clear();
    // Emptying the field must bring back each hidden row and group, not only those of the last
    // search.
    EXPECT_EQ(ShownRows().size(), all);
}

}  // namespace
}  // namespace qmx::test
