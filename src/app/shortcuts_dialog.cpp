/*
 * Gathers the keyboard shortcuts of a main window into rows and shows them in a searchable
 * two-column tree. CollectShortcuts walks the menu bar, then the window's other actions, then
 * appends a fixed table; a set of the actions already met lets the second walk skip what the first
 * one handled. The dialog's constructor turns the rows into headings with child rows once, and
 * Filter afterwards only hides or shows those items. Rows of one group must arrive next to each
 * other to share a heading.
 */
#include "shortcuts_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qmx {

namespace {

// Keys that are not actions: the controls handle them themselves.
struct FixedKey {
    const char* group;
    const char* command;
    const char* keys;
};

// Listed after all actions, in this order. Entries of one group stay together, and the texts stay
// within Latin-1 because they are converted with fromLatin1.
const FixedKey kFixedKeys[] = {
    {"Timeline", "Previous / next frame (while the timeline has the focus)", "Left, Right"},
    {"Timeline", "First / last frame (while the timeline has the focus)", "Home, End"},
    {"Timeline", "A page of frames back / on (while the timeline has the focus)", "PgUp, PgDown"},
    {"Timeline", "Select a range of frames", "Shift+click"},
    {"Timeline", "Stretch the selection to the frame clicked", "Ctrl+click"},
    {"LED grid", "Move a pasted block by one LED", "Left, Right, Up, Down"},
    {"LED grid", "Move a pasted block by four LEDs",
     "Shift+Left, Shift+Right, Shift+Up, Shift+Down"},
    {"LED grid", "Place a pasted block", "Enter"},
    {"LED grid", "Drop a pasted block", "Esc"},
    {"Value boxes", "Back to the LED grid (the value is kept)", "Enter, Esc"},
    {"Value boxes", "Next / previous control", "Tab, Shift+Tab"},
    {"Window", "Clear the log", "Shift+C"},
    {"Window", "Help", "F1"},
    {"Window", "Debug mode on / off (every report in the log)", "F12"},
};

// F13 to F35: keys of other keyboards that the platform's standard keys add (Undo is F14, Copy
// F16, Paste F18 and Cut F20 on X11).
bool OnPcKeyboard(const QKeySequence& sequence) {
    // A sequence can hold several key strokes; one stroke in the range is enough to reject the
    // whole sequence.
    for (int i = 0; i < sequence.count(); ++i) {
        const Qt::Key key = sequence[i].key();
        if (key >= Qt::Key_F13 && key <= Qt::Key_F35)
            return false;
    }
    return true;
}

// Joins the action's shortcuts that pass OnPcKeyboard; the result is empty when it has none and
// its text names no key either.
QString KeysOf(const QAction& action) {
    QStringList keys;
    for (const QKeySequence& key : action.shortcuts()) {
        if (OnPcKeyboard(key))
            keys << key.toString(QKeySequence::NativeText);
    }
    // A key written into the menu text after a tab ("&Exit\t\tAlt+F4").
    const qsizetype tab = action.text().indexOf(QLatin1Char('\t'));
    // Used only when no shortcut is left, so a real one wins over the text. The cut starts at the
    // tab itself and trimming removes both: "&Exit\t\tAlt+F4" gives "Alt+F4".
    if (keys.isEmpty() && tab >= 0)
        keys << action.text().mid(tab).trimmed();
    return keys.join(QStringLiteral(", "));
}

// The menu text without its key part, mnemonic marks and trailing dots: "&Open...\tCtrl+O" gives
// "Open". The tab part goes first, since the dots are looked for only at the very end.
QString CommandOf(const QAction& action) {
    QString text = action.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text.trimmed();
}

QString MenuName(const QMenu& menu) {
    return QString(menu.title()).remove(QLatin1Char('&'));
}

// Adds the menu's rows in menu order and goes down into submenus at the place where they stand,
// with the path as their group, such as "Edit > Generate".
void CollectMenu(const QMenu& menu, const QString& group, std::vector<ShortcutRow>& rows,
                 QSet<const QAction*>& seen) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (action->menu() != nullptr) {
            CollectMenu(*action->menu(), group + QStringLiteral(" > ") + MenuName(*action->menu()),
                        rows, seen);
            continue;
        }
        // Marked even when it turns out to have no key, so that the later walk over the window's
        // actions leaves every menu command alone.
        seen.insert(action);
        const QString keys = KeysOf(*action);
        if (!keys.isEmpty())
            rows.push_back({group, CommandOf(*action), keys});
    }
}

// The group of an action outside the menus: the accessible name of the widget it belongs to.
QString OwnerName(const QAction& action) {
    // Climbs from the action's parent to the nearest widget with an accessible name; unnamed
    // widgets and plain objects on the way are passed over.
    for (QObject* owner = action.parent(); owner != nullptr; owner = owner->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(owner);
            widget && !widget->accessibleName().isEmpty())
            return widget->accessibleName();
    }
    return QStringLiteral("Window");
}

}  // namespace

std::vector<ShortcutRow> CollectShortcuts(const QMainWindow& window) {
    std::vector<ShortcutRow> rows;
    QSet<const QAction*> seen;
    for (QAction* entry : window.menuBar()->actions()) {
        if (entry->menu() != nullptr)
            CollectMenu(*entry->menu(), MenuName(*entry->menu()), rows, seen);
    }
    // findChildren searches the whole object tree, so the menu actions turn up here again and the
    // set filters them out. An action that opens a menu is no command of its own.
    for (QAction* action : window.findChildren<QAction*>()) {
        if (seen.contains(action) || action->isSeparator() || action->menu() != nullptr)
            continue;
        seen.insert(action);
        if (!action->shortcuts().isEmpty())
            rows.push_back({OwnerName(*action), CommandOf(*action), KeysOf(*action)});
    }
    for (const FixedKey& key : kFixedKeys) {
        rows.push_back({QString::fromLatin1(key.group), QString::fromLatin1(key.command),
                        QString::fromLatin1(key.keys)});
    }
    return rows;
}

// The window is read only while the dialog is built; no reference to it is kept, so shortcuts
// changed later do not show in an open dialog.
CShortcutsDialog::CShortcutsDialog(const QMainWindow& window, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Command or key, e.g. paste or Ctrl+D"));
    search_->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    // The buddy makes the label's mnemonic move the focus to the search field.
    searchLabel->setBuddy(search_);
    connect(search_, &QLineEdit::textChanged, this, &CShortcutsDialog::Filter);
    list_ = new QTreeWidget(this);
    list_->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Key")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QTreeWidgetItem* group = nullptr;
    for (const ShortcutRow& row : CollectShortcuts(window)) {
        // A new heading starts whenever the group differs from that of the row before, not once
        // per distinct name.
        if (group == nullptr || group->text(0) != row.group) {
            group = new QTreeWidgetItem(list_, {row.group});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            // Spanning takes effect only for an item already in the tree, which the constructor
            // call with list_ as parent has seen to.
            group->setFirstColumnSpanned(true);
        }
        new QTreeWidgetItem(group, {row.command, row.keys});
    }
    list_->expandAll();
    // The keys always whole; a long command wraps instead.
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    // The last column would otherwise take the spare width; here the command column gets it and
    // the key column fits its contents.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->setMinimumSize(640, 480);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it through rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

void CShortcutsDialog::Filter(const QString& text) {
    // Blanks around the text do not count, and a text of blanks alone shows everything.
    const QString wanted = text.trimmed();
    const auto holds = [&](const QString& field) {
        return field.contains(wanted, Qt::CaseInsensitive);
    };
    for (int g = 0; g < list_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = list_->topLevelItem(g);
        // A match on the heading shows all its rows: "edit" keeps the whole of "Edit" and of "Edit
        // > Generate". Otherwise each row is tested by itself, so "shift+c" finds both "Shift+C"
        // and "Shift+click".
        const bool wholeGroup = wanted.isEmpty() || holds(group->text(0));
        bool any = false;
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* row = group->child(i);
            const bool shown = wholeGroup || holds(row->text(0)) || holds(row->text(1));
            row->setHidden(!shown);
            any = any || shown;
        }
        // A heading with no row left would stand alone, so it is hidden too.
        group->setHidden(!any);
    }
}

}  // namespace qmx
