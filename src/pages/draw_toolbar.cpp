/*
 * Builds two rows of controls and keeps them in step with the drawing controller. Input goes to
 * the controller's setters, and its ToolChanged and BrightnessChanged signals bring the result
 * back, so a tool or brightness set elsewhere shows here as well. The spin box holds either a PWM
 * value or a percent, depending on perceived_, and the code that reads or writes it converts
 * accordingly. Signals of the spin box are blocked whenever the bar itself changes it, because a
 * rounded percent sent back would alter the brightness.
 */
#include "draw_toolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "color_ref.h"
#include "drawing.h"
#include "eight_step_pwm.h"
#include "frame_store.h"

namespace qmx {

namespace {

// One row of the tool table: name labels the action and opens its tooltip, key is its shortcut,
// and what is the part of the tooltip after the colon.
struct ToolSetup {
    DrawTool tool;
    const char* name;
    QKeyCombination key;
    const char* what;
};

// The order here is the order of the buttons. Every DrawTool needs a row: the constructor and the
// ToolChanged handler look the action up with at(), which throws for a tool without one.
const ToolSetup kTools[] = {
    {DrawTool::Select, "Select", Qt::Key_S, "drag over LEDs to give them a value in LED Setting"},
    {DrawTool::Marquee, "Marquee", Qt::Key_M,
     "drag over LEDs to select them for Copy, Cut and Delete; Paste floats a block to move"},
    {DrawTool::Pencil, "Pencil", Qt::Key_P, "draw LED by LED while the button is held"},
    {DrawTool::Line, "Line", Qt::Key_L, "drag from one end to the other"},
    {DrawTool::Rectangle, "Rectangle", Qt::Key_R, "drag from corner to corner"},
    {DrawTool::FilledRectangle, "Filled rectangle", Qt::SHIFT | Qt::Key_R,
     "drag from corner to corner"},
    {DrawTool::Ellipse, "Ellipse", Qt::Key_E, "drag over the box it fills"},
    {DrawTool::FilledEllipse, "Filled ellipse", Qt::SHIFT | Qt::Key_E,
     "drag over the box it fills"},
    {DrawTool::Fill, "Fill", Qt::Key_F, "click to fill the LEDs of equal value around"},
    {DrawTool::Gradient, "Gradient", Qt::Key_G,
     "drag from where the ramp starts at the brightness to where it reaches 0"},
    {DrawTool::Eyedropper, "Eyedropper", Qt::Key_I, "click an LED to take its value"},
};

// A 20 x 20 picture of the tool, drawn in the text colour.
QIcon ToolIcon(DrawTool tool, const QColor& ink) {
    QPixmap pixmap(20, 20);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.6));
    // Centred in the picture: 3.5 + 13 leaves 3.5 at the right, and 5.5 + 9 leaves 5.5 at the
    // bottom.
    const QRectF box(3.5, 5.5, 13, 9);
    switch (tool) {
        case DrawTool::Select:
            p.setPen(QPen(ink, 1.2, Qt::DashLine));
            p.drawRect(box);
            break;
        case DrawTool::Marquee:
            p.setPen(QPen(ink, 1.2, Qt::DotLine));
            p.drawRect(box);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            // Handles of 3 x 3 centred on the corners: the one at 3.5, 5.5 starts at 2, 4.
            for (const QPointF& corner :
                 {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
                p.drawRect(QRectF(corner - QPointF(1.5, 1.5), QSizeF(3, 3)));
            break;
        case DrawTool::Pencil:
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 15), QPointF(15, 5));
            break;
        case DrawTool::Line:
            p.drawLine(QPointF(3, 16), QPointF(17, 4));
            break;
        case DrawTool::Rectangle:
            p.drawRect(box);
            break;
        case DrawTool::FilledRectangle:
            // A painter starts without a brush, so the plain shapes are outlines and only the
            // filled ones set it.
            p.setBrush(ink);
            p.drawRect(box);
            break;
        case DrawTool::Ellipse:
            p.drawEllipse(box);
            break;
        case DrawTool::FilledEllipse:
            p.setBrush(ink);
            p.drawEllipse(box);
            break;
        case DrawTool::Fill: {
            QPainterPath bucket;
            bucket.addRect(QRectF(4, 7, 9, 9));
            p.setBrush(ink);
            p.drawPath(bucket);
            p.drawEllipse(QRectF(14, 11, 3, 5));
            break;
        }
        case DrawTool::Gradient: {
            // Fades from left to right, as the tool's values fall from the press to the release.
            QLinearGradient ramp(box.topLeft(), box.topRight());
            ramp.setColorAt(0, ink);
            ramp.setColorAt(1, Qt::transparent);
            p.setBrush(ramp);
            p.drawRect(box);
            break;
        }
        case DrawTool::Eyedropper:
            p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 16), QPointF(12, 8));
            p.setBrush(ink);
            p.drawEllipse(QRectF(11, 3, 6, 6));
            break;
    }
    return QIcon(pixmap);
}

// White writing on dark values, black on light ones.
QColor WritingOn(const QColor& fill) {
    // The weights add up to 1, so the result stays within 0 to 255. Pure red gives about 76 and
    // takes white writing, pure green about 150 and takes black.
    const double luma = 0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue();
    return luma < 110 ? Qt::white : Qt::black;
}

}  // namespace

CBrightnessSwatch::CBrightnessSwatch(QWidget* parent) : QWidget(parent) {
    // Keeps a layout from squeezing the swatch below the size its text is meant for.
    setMinimumSize(sizeHint());
}

// Only stores the state and asks for a repaint; paintEvent does the drawing later. The text is
// painted and not held by a label, so it is also given to assistive tools as the description.
void CBrightnessSwatch::Show(int pwm, const QString& text) {
    pwm_ = pwm;
    text_ = text;
    setAccessibleDescription(text);
    update();
}

void CBrightnessSwatch::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    // The same conversion colours the grid's cells, so the swatch looks like an LED drawn with
    // this value.
    const QColor fill = ToQColor(ValueToColor(pwm_));
    p.fillRect(rect(), fill);
    p.setPen(palette().color(QPalette::Mid));
    // A one pixel outline reaches one pixel beyond the rectangle's width and height, so it is made
    // smaller to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(WritingOn(fill));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

const std::vector<int>& CDrawToolBar::PaletteValues() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<int> values = [] {
        // With braces this is one element of value 0; with parentheses it would be an empty
        // vector.
        std::vector<int> v{0};
        v.insert(v.end(), kEightStepPwm.begin(), kEightStepPwm.end());
        return v;
    }();
    return values;
}

CDrawToolBar::CDrawToolBar(CDrawController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setAccessibleName(tr("Drawing tools"));
    group_ = new QActionGroup(this);
    // Checking one action unchecks the one before, so the ToolChanged handler needs to check only
    // the new tool.
    group_->setExclusive(true);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    const QColor ink = palette().color(QPalette::ButtonText);
    for (const ToolSetup& t : kTools) {
        const QKeySequence key(t.key);
        auto* action = new QAction(ToolIcon(t.tool, ink), tr(t.name), this);
        action->setCheckable(true);
        action->setShortcut(key);
        // Only while the PWM page is shown; an edit field keeps its letters.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(
            QStringLiteral("%1 (%2): %3")
                .arg(tr(t.name), key.toString(QKeySequence::NativeText), tr(t.what)));
        group_->addAction(action);
        addAction(action);
        // triggered comes from a click or the shortcut but not from setChecked, so the check set
        // by the ToolChanged handler does not call SetTool again.
        connect(action, &QAction::triggered, this,
                [this, tool = t.tool] { controller_->SetTool(tool); });
        auto* button = new QToolButton(this);
        // The button takes its icon, tooltip and checked state from the action and follows it
        // later, so only the actions are ever updated.
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(28, 28);
        tools->addWidget(button);
        actions_[t.tool] = action;
        buttons_[t.tool] = button;
    }
    // Needs the filled map, hence after the loop. The controller may already have a tool other
    // than Select when the bar is made.
    actions_.at(controller_->Tool())->setChecked(true);
    connect(controller_, &CDrawController::ToolChanged, this,
            [this](DrawTool tool) { actions_.at(tool)->setChecked(true); });
    tools->addStretch(1);
    onionSkin_ = new QCheckBox(tr("Onion skin"), this);
    onionSkin_->setToolTip(
        tr("Show the previous or next frame faintly in the dark LEDs (not while playing)"));
    connect(onionSkin_, &QCheckBox::toggled, controller_, &CDrawController::SetOnionSkin);
    tools->addWidget(onionSkin_);
    // Which neighbours and how strongly; the label takes no mnemonic, so that it clashes with none.
    onionFrames_ = new QComboBox(this);
    onionFrames_->addItem(tr("Previous"), static_cast<int>(OnionFrames::Previous));
    onionFrames_->addItem(tr("Next"), static_cast<int>(OnionFrames::Next));
    onionFrames_->addItem(tr("Both"), static_cast<int>(OnionFrames::Both));
    onionFrames_->setAccessibleName(tr("Onion skin frames"));
    onionFrames_->setToolTip(tr("The frames the onion skin shows"));
    // Found by the stored value, so the order of the entries need not follow the enum. It is set
    // before the signal is connected, so that building the bar does not call the controller.
    onionFrames_->setCurrentIndex(
        onionFrames_->findData(static_cast<int>(controller_->OnionFramesShown())));
    connect(onionFrames_, &QComboBox::currentIndexChanged, this, [this](int index) {
        controller_->SetOnionFrames(
            static_cast<OnionFrames>(onionFrames_->itemData(index).toInt()));
    });
    auto* framesLabel = new QLabel(tr("Frames:"), this);
    framesLabel->setBuddy(onionFrames_);
    tools->addWidget(framesLabel);
    tools->addWidget(onionFrames_);
    onionStrength_ = new QSpinBox(this);
    onionStrength_->setRange(CDrawController::kOnionMin, CDrawController::kOnionMax);
    onionStrength_->setSingleStep(10);
    onionStrength_->setSuffix(QStringLiteral(" %"));
    // Set after the range, which would otherwise clip it, and before the connection, so that the
    // controller is only read here.
    onionStrength_->setValue(controller_->OnionStrength());
    onionStrength_->setAccessibleName(tr("Onion skin strength"));
    onionStrength_->setToolTip(tr("How strongly the onion skin shows"));
    connect(onionStrength_, &QSpinBox::valueChanged, controller_,
            &CDrawController::SetOnionStrength);
    tools->addWidget(onionStrength_);

    auto* brightness = new QHBoxLayout;
    brightness->setSpacing(3);
    auto* label = new QLabel(tr("Brightness:"), this);
    swatch_ = new CBrightnessSwatch(this);
    swatch_->setAccessibleName(tr("Current brightness"));
    spin_ = new QSpinBox(this);
    spin_->setFixedHeight(28);
    spin_->setAccessibleName(tr("Brightness"));
    label->setBuddy(spin_);
    brightness->addWidget(label);
    brightness->addWidget(swatch_);
    brightness->addWidget(spin_);
    for (int value : PaletteValues()) {
        auto* button = new QToolButton(this);
        button->setFixedSize(30, 24);
        // OnPerceivedToggled reads this back to write the caption and tooltip, so the buttons get
        // no text in this loop.
        button->setProperty("pwm", value);
        const QColor fill = ToQColor(ValueToColor(value));
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: "
                                             "1px solid palette(mid); font-size: 8pt; }")
                                  .arg(fill.name(), WritingOn(fill).name()));
        // The click passes the PWM value itself, whatever the caption shows, so a palette colour
        // is never rounded through percent.
        connect(button, &QToolButton::clicked, this,
                [this, value] { controller_->SetBrightness(value); });
        brightness->addWidget(button);
        palette_.push_back(button);
    }
    perceived_ = new QCheckBox(tr("Perceived %"), this);
    perceived_->setToolTip(
        tr("Show and pick the brightness as perceived percent (gamma 2.2); "
           "the LEDs still get PWM values"));
    connect(perceived_, &QCheckBox::toggled, this, &CDrawToolBar::OnPerceivedToggled);
    connect(spin_, &QSpinBox::valueChanged, this, &CDrawToolBar::OnSpinChanged);
    connect(controller_, &CDrawController::BrightnessChanged, this, &CDrawToolBar::ShowBrightness);
    brightness->addSpacing(6);
    brightness->addWidget(perceived_);
    brightness->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(tools);
    layout->addLayout(brightness);
    // A new check box is unchecked and emits nothing for that, so the first state is set by hand.
    // It fills in the spin box range, the palette captions and the swatch, and so must come after
    // all of them exist.
    OnPerceivedToggled(false);
}

QString CDrawToolBar::BrightnessText(int pwm) const {
    return perceived_->isChecked() ? QStringLiteral("%1 %").arg(PwmToPercent(pwm))
                                   : QString::number(pwm);
}

// Runs on the controller's signal, and directly after spin box input and a change of the percent
// option.
void CDrawToolBar::ShowBrightness(int pwm) {
    swatch_->Show(pwm, BrightnessText(pwm));
    swatch_->setToolTip(
        tr("Brightness: PWM value %1, %2 % perceived").arg(pwm).arg(PwmToPercent(pwm)));
    const bool percent = perceived_->isChecked();
    // A percent that gives this PWM value stays as typed.
    const int shown = percent ? PercentToPwm(spin_->value()) : spin_->value();
    if (shown != pwm) {
        // Without the block, OnSpinChanged would convert the rounded percent back and could
        // replace the exact PWM value just chosen, for example from the palette.
        const QSignalBlocker block(spin_);
        spin_->setValue(percent ? PwmToPercent(pwm) : pwm);
    }
}

void CDrawToolBar::OnPerceivedToggled(bool on) {
    {
        // Changing the range can clip the value. At a brightness of 200, going to 0 to 100 would
        // clip it to 100, and without the block OnSpinChanged would set the brightness to that of
        // 100 %.
        const QSignalBlocker block(spin_);
        spin_->setRange(0, on ? 100 : 255);
        spin_->setSuffix(on ? QStringLiteral(" %") : QString());
        // Taken from the controller and not from the spin box, whose number may be clipped by now
        // and still be in the other unit.
        spin_->setValue(on ? PwmToPercent(controller_->Brightness()) : controller_->Brightness());
    }
    for (QToolButton* button : palette_) {
        const int value = button->property("pwm").toInt();
        button->setText(on ? QString::number(PwmToPercent(value)) : QString::number(value));
        button->setToolTip(
            tr("Brightness PWM %1 (%2 % perceived)").arg(value).arg(PwmToPercent(value)));
        button->setAccessibleName(button->toolTip());
    }
    // The brightness itself has not changed, so no signal will come, yet the swatch has to show
    // its text in the new unit.
    ShowBrightness(controller_->Brightness());
}

void CDrawToolBar::OnSpinChanged(int value) {
    // Typing 100 in PWM mode sets 100; the signal then runs ShowBrightness, which finds the spin
    // box already equal and leaves it alone.
    controller_->SetBrightness(perceived_->isChecked() ? PercentToPwm(value) : value);
    // The same value again (a percent sharing its PWM value) still shows the swatch right.
    ShowBrightness(controller_->Brightness());
}

}  // namespace qmx
