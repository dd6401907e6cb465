// Help > "Keyboard shortcuts": every key of the main window in one list. The keys of actions are
// read from the window when the dialog opens (its menus first, then any other action of the
// window with a key, such as the drawing tools), so a key added anywhere is listed without
// touching this dialog; keys that are not actions (the timeline's, the grid's, the log's) come
// from a short table. Keys no PC keyboard has (F13 and above, which the platform's standard keys
// add for other keyboards) are left out; a search field keeps the rows that match.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QMainWindow;
class QTreeWidget;

namespace qmx {

struct ShortcutRow {
    QString group;    // the menu ("Edit", "Edit > Generate") or the place ("Timeline")
    QString command;  // what the key does
    QString keys;     // as the platform writes them, several joined by ", "
};

// The rows in the order the dialog lists them.
std::vector<ShortcutRow> CollectShortcuts(const QMainWindow& window);

class CShortcutsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CShortcutsDialog(const QMainWindow& window, QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }
    QLineEdit* SearchField() const { return search_; }

    // Shows the rows whose command, keys or group hold `text` (any case), all for an empty one.
    void Filter(const QString& text);

private:
    QLineEdit* search_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

}  // namespace qmx
