/*
 * Asks for a mode with four radio buttons and keeps the last confirmed answer in a file-level
 * variable that outlives each dialog object. The constructor reads that variable to preselect a
 * button, and accept() writes it back, so the next dialog starts from it. Cancel changes neither
 * the variable nor the result.
 */
#include "abms_setting.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

namespace qmx {

namespace {

// Lives for the run; changed only by OK.
int lastConfirmedMode = 0;

// The position in this array is the mode number and becomes the button id, so reordering the texts
// would change what Result() means.
constexpr std::array<const char*, 4> kModeTexts{
    "PWM control mode", "Select Auto Breath Mode 1 (ABMS-1)", "Select Auto Breath Mode 2 (ABMS-2)",
    "Select Auto Breath Mode 3 (ABMS-3)"};

}  // namespace

int CABMSSetting::LastConfirmedMode() {
    return lastConfirmedMode;
}

void CABMSSetting::ResetRemembered() {
    lastConfirmedMode = 0;
}

CABMSSetting::CABMSSetting(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ABMS Setting"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* group = new QGroupBox(QStringLiteral("AMBS Mode"), this);
    auto* groupLayout = new QVBoxLayout(group);
    modes_ = new QButtonGroup(this);
    for (int mode = 0; mode < static_cast<int>(kModeTexts.size()); ++mode) {
        auto* button = new QRadioButton(QString::fromLatin1(kModeTexts[mode]), group);
        modes_->addButton(button, mode);
        groupLayout->addWidget(button);
    }

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok_, &QPushButton::clicked, this, &CABMSSetting::accept);
    connect(cancel_, &QPushButton::clicked, this, &CABMSSetting::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // Result() holds the remembered mode from the start, so after Cancel it still gives the
    // previous answer.
    choice_ = lastConfirmedMode;
    result_ = lastConfirmedMode;
    modes_->button(choice_)->setChecked(true);
}

QRadioButton* CABMSSetting::ModeButton(int mode) const {
    return qobject_cast<QRadioButton*>(modes_->button(mode));
}

void CABMSSetting::accept() {
    // checkedId() is -1 when no button is checked; that falls back to 0, PWM control.
    choice_ = modes_->checkedId();
    if (choice_ < 0)
        choice_ = 0;
    lastConfirmedMode = choice_;
    result_ = choice_;
    QDialog::accept();
}

}  // namespace qmx
