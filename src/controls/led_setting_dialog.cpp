/*
 * Runs a modal dialog whose edit, up-down and slider show one number on a scale that two radio
 * buttons choose. Changes from the arrows, the slider and the scale buttons go through
 * SetUpDownPos into OnEditChanged, where typed text arrives directly; it clamps the number, stores
 * it and moves the slider. Signal blockers keep the controls from answering each other. The
 * remembered scale and position sit outside the object and are written at each change as well as
 * on OK; InitDialog loads them at every opening.
 */
#include "led_setting_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "user_prompts.h"

namespace qmx {

namespace {

// Highest positions; both scales start at 0, so the 8-step one runs from 0 to 8.
constexpr int kTop256 = 255;
constexpr int kTop8 = 8;

// Kept outside the dialog, so they outlive it when an owner deletes it.
int rememberedMode = 0;
int rememberedPosition = 0;

// The up-down: a spin box that shows only its arrows; its number lives in the buddy edit.
class UpDownBox : public QSpinBox {
public:
    // lineEdit() is protected in QSpinBox, hence the subclass. Without focus of its own, a click
    // on the arrows leaves the focus in the edit.
    explicit UpDownBox(QWidget* parent) : QSpinBox(parent) {
        lineEdit()->hide();
        setFocusPolicy(Qt::NoFocus);
        setFixedWidth(18);
    }
};

// The edit's number: empty reads as 0, and a run of digits too long for an int reads as a
// number above every range, so that it is cut to the range's top like any other large number.
int ReadNumber(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // Only digits can be typed, so a failed conversion of typed text means too many of them.
    if (!ok || n > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(n);
}

}  // namespace

// An owner given to DoModal deletes the dialog along with itself; the QPointer then turns null and
// the next call builds a new one. The post routine deletes a dialog still alive when the
// application object goes, and deleting a null pointer does nothing.
CDlgSetting& CDlgSetting::Instance() {
    static QPointer<CDlgSetting> instance;
    if (instance.isNull()) {
        instance = new CDlgSetting();
        qAddPostRoutine([] { delete instance.data(); });
    }
    return *instance;
}

int CDlgSetting::RememberedMode() {
    return rememberedMode;
}
int CDlgSetting::RememberedPosition() {
    return rememberedPosition;
}

void CDlgSetting::ResetRemembered() {
    rememberedMode = 0;
    rememberedPosition = 0;
}

CDlgSetting::CDlgSetting(QWidget* parent) : QDialog(parent) {
    setWindowTitle("LED Setting");

    auto* group = new QGroupBox("Brightness Level (PWM Value)", this);
    steps256_ = new QRadioButton(" 256 Steps", group);
    steps8_ = new QRadioButton("8 Steps", group);
    edit_ = new QLineEdit(group);
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit_));
    edit_->setFixedWidth(134);
    edit_->installEventFilter(this);
    spin_ = new UpDownBox(group);
    slider_ = new QSlider(Qt::Horizontal, group);
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setFixedWidth(226);
    edit_->setAccessibleName(tr("Brightness value"));
    spin_->setAccessibleName(tr("Brightness up-down"));
    slider_->setAccessibleName(tr("Brightness slider"));
    steps256_->setObjectName("steps256");
    steps8_->setObjectName("steps8");
    edit_->setObjectName("value");
    spin_->setObjectName("spin");
    slider_->setObjectName("slider");

    auto* radios = new QHBoxLayout;
    radios->addStretch(1);
    radios->addWidget(steps256_);
    radios->addStretch(1);
    radios->addWidget(steps8_);
    radios->addStretch(1);
    auto* number = new QHBoxLayout;
    number->setSpacing(0);
    number->addStretch(1);
    number->addWidget(edit_);
    number->addWidget(spin_);
    number->addStretch(1);
    auto* slider = new QHBoxLayout;
    slider->addStretch(1);
    slider->addWidget(slider_);
    slider->addStretch(1);
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addLayout(radios);
    inGroup->addSpacing(10);
    inGroup->addLayout(number);
    inGroup->addLayout(slider);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setMinimumSize(360, 208);

    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSetting::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSetting::reject);
    // The radio buttons are connected through clicked, which setChecked does not emit, so
    // RadioToButtons can set them without starting a scale change.
    connect(edit_, &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
    connect(steps256_, &QRadioButton::clicked, this, [this] { OnSteps256Clicked(); });
    connect(steps8_, &QRadioButton::clicked, this, [this] { OnSteps8Clicked(); });
    // Only user actions reach these two: positions set by the dialog itself are blocked.
    connect(slider_, &QSlider::valueChanged, this, [this](int pos) { OnSliderMoved(pos); });
    connect(spin_, &QSpinBox::valueChanged, this, [this](int pos) { SetUpDownPos(pos); });

    InitDialog();
}

int CDlgSetting::DoModal(QWidget* owner) {
    // The flags are passed on because setParent without them would turn the dialog into a plain
    // child widget inside the owner.
    if (owner != nullptr && parentWidget() != owner)
        setParent(owner, windowFlags());
    // Placed afresh at every opening: centred over the owner, wherever it was moved last time.
    setAttribute(Qt::WA_Moved, false);
    InitDialog();
    return CurrentPrompts().RunModal(*this);
}

// The order matters. The range comes first, or a remembered 200 would be cut to 8 by a range left
// from the 8-step scale. radio_ must be set and the position copied before SetUpDownPos, because
// OnEditChanged writes both back to the remembered values.
void CDlgSetting::InitDialog() {
    radio_ = rememberedMode;
    SetRanges(radio_ == MODE_256_STEPS ? kTop256 : kTop8);
    const int position = rememberedPosition;
    SetUpDownPos(position);
    SetSliderPos(position);
    mode_ = rememberedMode;
    value_ = rememberedPosition;
    RadioToButtons();
}

// On the 8-step scale a typed 12 becomes 8 in the edit, the up-down and the slider. An emptied
// edit stores 0 and moves the slider to 0, but stays empty so that typing can go on.
void CDlgSetting::OnEditChanged() {
    int n = ReadNumber(edit_->text());
    const int low = spin_->minimum();
    const int high = spin_->maximum();
    if (n > high || n < low) {
        n = n > high ? high : low;
        const QSignalBlocker blocker(edit_);
        edit_->setText(QString::number(n));
    }
    // The up-down follows a valid number in its buddy; an emptied edit leaves its last position.
    if (!edit_->text().isEmpty()) {
        const QSignalBlocker blocker(spin_);
        spin_->setValue(n);
    }
    rememberedMode = radio_;
    rememberedPosition = n;
    value_ = n;
    mode_ = radio_;
    SetSliderPos(n);
}

void CDlgSetting::OnSteps256Clicked() {
    SetRanges(kTop256);
    // Read before the reset to 0 below, which overwrites the edit.
    const int n = ReadNumber(edit_->text());
    SetSliderPos(0);
    SetUpDownPos(0);
    SetSliderPos(n);
    SetUpDownPos(n);
}

// The number is cut, not rescaled: 200 becomes 8 and 5 stays 5. It comes from the up-down, so an
// emptied edit counts as its last position here.
void CDlgSetting::OnSteps8Clicked() {
    const int n = spin_->value();
    SetRanges(kTop8);
    SetSliderPos(0);
    SetUpDownPos(0);
    // Must precede the last SetUpDownPos, whose OnEditChanged stores radio_ as the remembered
    // scale.
    radio_ = RadioFromButtons();
    const int position = n > kTop8 ? kTop8 : n;
    SetSliderPos(position);
    SetUpDownPos(position);
}

void CDlgSetting::OnSliderMoved(int position) {
    SetUpDownPos(position);
}

void CDlgSetting::accept() {
    radio_ = RadioFromButtons();
    rememberedMode = radio_;
    // Takes the up-down's number, not value_: if 200 is typed and then erased, OK gives 200.
    rememberedPosition = spin_->value();
    value_ = rememberedPosition;
    mode_ = radio_;
    QDialog::accept();
}

// Narrowing a range can move a position; blocked, that move does not reach the edit or the
// remembered values.
void CDlgSetting::SetRanges(int high) {
    const QSignalBlocker spinBlocker(spin_);
    const QSignalBlocker sliderBlocker(slider_);
    spin_->setRange(0, high);
    slider_->setRange(0, high);
}

// The up-down clamps the position and the edit shows the clamped result. Both are silenced, so
// OnEditChanged runs once, by the explicit call, even when the text stays the same.
void CDlgSetting::SetUpDownPos(int position) {
    {
        const QSignalBlocker blocker(spin_);
        spin_->setValue(position);
    }
    {
        const QSignalBlocker blocker(edit_);
        edit_->setText(QString::number(spin_->value()));
    }
    OnEditChanged();
}

// Unblocked, moving the slider to 0 for an emptied edit would come back through OnSliderMoved and
// write "0" into it.
void CDlgSetting::SetSliderPos(int position) {
    const QSignalBlocker blocker(slider_);
    slider_->setValue(position);
}

int CDlgSetting::RadioFromButtons() const {
    if (steps256_->isChecked()) {
        return MODE_256_STEPS;
    }
    return steps8_->isChecked() ? MODE_8_STEPS : -1;
}

void CDlgSetting::RadioToButtons() {
    (radio_ == MODE_8_STEPS ? steps8_ : steps256_)->setChecked(true);
}

bool CDlgSetting::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys in the edit step the up-down, as they do for an up-down's buddy.
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Steps from the up-down's own number; its valueChanged then updates the edit and the
            // slider. At the end of the range nothing changes, but the key is still consumed.
            spin_->stepBy(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qmx
