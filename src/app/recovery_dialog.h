// The one question after a crash: the left-over recovery files offered (newest first, each with
// its time, chip and how many frames changed) in a list, the newest chosen. Restore takes the
// chosen one, Discard removes all of those listed, Later keeps them for the next start.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace qmx {

class CRecoveryDialog : public QDialog {
    Q_OBJECT

public:
    enum class Choice { Later, Restore, Discard };

    // items: one line per file offered, newest first; notListed: files left out of the list.
    CRecoveryDialog(const QStringList& items, int notListed, QWidget* parent = nullptr);

    Choice Chosen() const { return choice_; }
    // The row of the file to restore.
    int Row() const;
    QListWidget* List() const { return list_; }
    void ChooseRestore(int row);
    void ChooseDiscard();
    // Accepted without another choice: the chosen file is restored (the default button).
    void accept() override;

private:
    QListWidget* list_ = nullptr;
    Choice choice_ = Choice::Later;
};

}  // namespace qmx
