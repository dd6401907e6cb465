/*
 * Builds one dialog in two forms that share a single layout routine. The form with one field never
 * creates fromSpin_, and that null pointer is what From() and To() use to tell the forms apart.
 * Values are read from the spin boxes on each call, so the order of the two ends is settled when
 * reading, not while typing.
 */
#include "frame_range_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "frame_store.h"

namespace qmx {

CFrameRangeDialog::CFrameRangeDialog(const QString& title, const QString& text, int from, int to,
                                     QWidget* parent)
    : QDialog(parent) {
    // Build has to come first, as it creates the spin boxes and sets their limits. A start value
    // outside them is clamped: 0 becomes 1.
    Build(title, text, true);
    fromSpin_->setValue(from);
    toSpin_->setValue(to);
}

CFrameRangeDialog::CFrameRangeDialog(const QString& title, const QString& text, int count,
                                     QWidget* parent)
    : QDialog(parent) {
    Build(title, text, false);
    toSpin_->setValue(count);
}

void CFrameRangeDialog::Build(const QString& title, const QString& text, bool withFrom) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    if (!text.isEmpty())
        layout->addWidget(new QLabel(text, this));
    auto* form = new QFormLayout;
    toSpin_ = new QSpinBox(this);
    toSpin_->setRange(1, FRAME_COUNT);
    if (withFrom) {
        fromSpin_ = new QSpinBox(this);
        fromSpin_->setRange(1, FRAME_COUNT);
        form->addRow(tr("&From frame#"), fromSpin_);
        form->addRow(tr("&To frame#"), toSpin_);
    } else {
        form->addRow(tr("&Number of frames"), toSpin_);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The ends may be entered in either order: 20 and 5 give From() 5 and To() 20, so Count() is 16.
// The count form starts at 1, which makes Count() equal to the number entered.
int CFrameRangeDialog::From() const {
    if (fromSpin_ == nullptr)
        return 1;
    return std::min(fromSpin_->value(), toSpin_->value());
}

int CFrameRangeDialog::To() const {
    if (fromSpin_ == nullptr)
        return toSpin_->value();
    return std::max(fromSpin_->value(), toSpin_->value());
}

}  // namespace qmx
