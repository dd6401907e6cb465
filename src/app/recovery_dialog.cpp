/*
 * Asks what to do with left-over unsaved frames and keeps the answer for the caller to read
 * through Chosen() and Row() after the dialog closes. Restore, Discard and a double click set
 * choice_ and then accept; Later rejects and leaves choice_ at its initial value.
 */
#include "recovery_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qmx {

CRecoveryDialog::CRecoveryDialog(const QStringList& items, int notListed, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Recover unsaved frames"));
    QString text = items.size() == 1 ? QStringLiteral(
                                           "Kovi QMX40XX ended without saving these frames.\n"
                                           "Restore the unsaved frames?")
                                     : QStringLiteral(
                                           "Kovi QMX40XX ended without saving frames %1 times.\n"
                                           "Choose the unsaved frames to restore:")
                                           .arg(items.size());
    if (notListed > 0)
        text +=
            QStringLiteral("\n(%1 older files are not listed; the log names them.)").arg(notListed);
    auto* label = new QLabel(text, this);
    list_ = new QListWidget(this);
    list_->addItems(items);
    list_->setAccessibleName(QStringLiteral("Unsaved frames"));
    // The items come newest first, so pressing Enter at once restores the newest.
    list_->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore =
        buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::AcceptRole);
    // The button box emits neither accepted nor rejected for a destructive button, so Discard
    // needs its own click connection below.
    QPushButton* discard =
        buttons->addButton(QStringLiteral("&Discard"), QDialogButtonBox::DestructiveRole);
    buttons->addButton(QStringLiteral("&Later"), QDialogButtonBox::RejectRole);
    restore->setDefault(true);
    discard->setToolTip(QStringLiteral("Remove the listed files of unsaved frames"));
    connect(restore, &QPushButton::clicked, this, [this] { ChooseRestore(Row()); });
    connect(discard, &QPushButton::clicked, this, &CRecoveryDialog::ChooseDiscard);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ChooseRestore(list_->row(item)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

int CRecoveryDialog::Row() const {
    // currentRow() is -1 when nothing is current; that becomes 0. An empty list gives 0 as well,
    // so the row is meaningful only if items were given.
    return std::max(0, list_->currentRow());
}

void CRecoveryDialog::ChooseRestore(int row) {
    // Row() reads the list, so the row is made current before the dialog closes.
    list_->setCurrentRow(row);
    choice_ = Choice::Restore;
    accept();
}

void CRecoveryDialog::accept() {
    // Only an undecided dialog turns into Restore; ChooseDiscard sets its choice first and passes
    // through unchanged.
    if (choice_ == Choice::Later)
        choice_ = Choice::Restore;
    QDialog::accept();
}

void CRecoveryDialog::ChooseDiscard() {
    choice_ = Choice::Discard;
    accept();
}

}  // namespace qmx
