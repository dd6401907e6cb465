/*
 * Lets the user set audio switches, gain and sample time, and turns each user action into a
 * command for the board. The constructor builds the widgets and connects their signals to the
 * handlers. A handler reads the new value, corrects it where needed, and passes it as hexadecimal
 * text to Send(), which hands it to the link. The page keeps only the sample time as a value of
 * its own; switches and gain live in their widgets.
 */
#include "audio_control.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>

#include "abm_encoding.h"
#include "audio_gain_byte.h"
#include "audio_sample_time_box.h"
#include "chusb_utils.h"
#include "command_protocol.h"
#include "gain_scale.h"
#include "page_keys.h"
#include "scroll_notifications.h"
#include "user_prompts.h"

namespace qmx {

namespace {

// Both limits fit one byte; in the 77us unit named on the page, 255 stands for 255 * 77 = 19635us.
constexpr int SAMPLE_TIME_MIN = 0;
constexpr int SAMPLE_TIME_MAX = 255;

// An integer as a dialog's integer field reads one: optional blanks and sign, then digits only.
// Nothing when the text is no integer; values beyond the int range saturate.
std::optional<long long> ParseInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('+') || trimmed[i] == QLatin1Char('-'))) {
        negative = trimmed[i] == QLatin1Char('-');
        ++i;
    }
    // An empty text or a lone sign has no digits left and is no integer.
    if (i == trimmed.size())
        return std::nullopt;
    long long number = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Capping at 2^40 after each digit keeps number * 10 far from overflow, however long the
        // text is, and still leaves the value outside the int range, so the caller sees it as too
        // large.
        number = std::min<long long>(number * 10 + (c.unicode() - '0'), 1LL << 40);
    }
    return negative ? -number : number;
}

// The caption of the page's own message boxes: the application's name.
QString MessageCaption() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("QMX40XX") : name;
}

}  // namespace

CAudioControl::CAudioControl(QWidget* parent) : QWidget(parent) {
    const char* switchTexts[] = {"Audio Enable", "Frame Audio Enable", "AGC Enable",
                                 "AGC Fast Mode"};
    for (int box = 0; box < static_cast<int>(switches_.size()); ++box) {
        switches_[box] = new QCheckBox(QString::fromLatin1(switchTexts[box]), this);
        // clicked comes from the user and not from setChecked(), so setting a box in code sends
        // nothing.
        connect(switches_[box], &QCheckBox::clicked, this, [this, box] { OnSwitchClicked(box); });
    }

    auto* audioGroup = new QGroupBox(QStringLiteral("Audio Enable"), this);
    switches_[AGC_ENABLE]->setParent(audioGroup);
    switches_[AGC_FAST_MODE]->setParent(audioGroup);
    gain_ = new QSlider(Qt::Horizontal, audioGroup);
    gain_->setRange(AUDIO_GAIN_MIN_DB, AUDIO_GAIN_MAX_DB);
    gain_->setValue(0);
    gain_->setTickPosition(QSlider::TicksBelow);
    gain_->setTickInterval(1);
    // One arrow key moves one gain step; with a step of 1 the snap towards zero would hold the
    // trackbar at 0 for every key press.
    gain_->setSingleStep(AUDIO_GAIN_STEP_DB);
    gain_->setPageStep(AUDIO_GAIN_STEP_DB);
    ConnectScrollNotifications(gain_, this, [this](int) { OnGainScroll(); });
    scale_ =
        new GainScale(QStringLiteral("DB    -3           +0          +3           +6           +9 "
                                     "        +12         +15         +18"),
                      gain_, audioGroup);
    auto* gainLabel =
        new QLabel(QStringLiteral("Audio Gain Selection (Need to disable AGC)"), audioGroup);
    gainLabel->setBuddy(gain_);
    // The trackbar starts right of the scale's unit and ends short of the group's edge, so that
    // the labels of its first and last ticks have room.
    auto* gainRow = new QHBoxLayout;
    gainRow->addSpacing(fontMetrics().horizontalAdvance(QStringLiteral("DB ")) + 4);
    gainRow->addWidget(gain_);
    gainRow->addSpacing(fontMetrics().horizontalAdvance(QStringLiteral("+18")) / 2 + 4);
    auto* audioLayout = new QVBoxLayout(audioGroup);
    audioLayout->addWidget(switches_[AGC_ENABLE]);
    audioLayout->addWidget(switches_[AGC_FAST_MODE]);
    audioLayout->addWidget(gainLabel);
    audioLayout->addLayout(gainRow);
    audioLayout->addWidget(scale_);

    auto* adcGroup = new QGroupBox(QStringLiteral("Audio ADC Rate Register"), this);
    auto* rateText = new QLabel(QStringLiteral("Setting the ADC sample rate of the input signal in "
                                               "Audio Frame Play Mode, (0 ~ 255) X 77us"),
                                adcGroup);
    rateText->setWordWrap(true);
    sampleBox_ = new AudioSampleTimeBox(adcGroup);
    sampleBox_->setValue(sampleTime_);
    connect(sampleBox_, &AudioSampleTimeBox::ReturnPressed, this,
            &CAudioControl::OnSampleTimeEntered);
    connect(sampleBox_, &AudioSampleTimeBox::StepRequested, this, &CAudioControl::OnSampleTimeStep);
    auto* sampleRow = new QHBoxLayout;
    auto* sampleLabel = new QLabel(QStringLiteral("Sample Time:"), adcGroup);
    sampleLabel->setBuddy(sampleBox_);
    sampleRow->addWidget(sampleLabel);
    sampleRow->addWidget(sampleBox_);
    sampleRow->addStretch(1);
    auto* adcLayout = new QVBoxLayout(adcGroup);
    adcLayout->addWidget(rateText);
    adcLayout->addLayout(sampleRow);

    // Both groups as wide as the gain scale needs; the rest of the page stays empty.
    const int groupWidth = std::max(440, scale_->sizeHint().width() + 40);
    audioGroup->setFixedWidth(groupWidth);
    adcGroup->setFixedWidth(groupWidth);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(switches_[AUDIO_ENABLE]);
    layout->addWidget(switches_[FRAME_AUDIO_ENABLE]);
    layout->addWidget(audioGroup);
    layout->addWidget(adcGroup);
    layout->addStretch(1);
}

// The link is looked up on each call, so SetLink() takes effect from the next command, and a null
// link means the process-wide one.
CHUSBUtils& CAudioControl::Link() const {
    return link_ != nullptr ? *link_ : *CHUSBUtils::GetInstance();
}

void CAudioControl::Send(int code, const std::string& argument) {
    Link().SendCommand(BuildCommand(code, argument), true, true, false);
}

void CAudioControl::OnSwitchClicked(int box) {
    Send(CMD_AUDIO_SWITCH, HexText(switches_[box]->isChecked() ? 1 : 0));
}

void CAudioControl::OnGainScroll() {
    const int position = gain_->value();
    // A drag can stop between two gains: position 5 snaps to 3, and -2 snaps to 0 because the
    // integer division cuts towards zero.
    const int gain = SnapAudioGain(position);
    if (gain != position) {
        // Blocked signals keep this correction from being reported as a further move of the
        // slider.
        const QSignalBlocker quiet(gain_);
        gain_->setValue(gain);
        gain_->update();
    }
    Send(CMD_AUDIO_GAIN, AudioGainArgument(gain));
}

// Text that is no integer brings a warning and leaves sampleTime_ as it was; the old value is then
// shown and sent again. A number out of range is warned about and clamped: 300 is stored,
// reported, then becomes 255 and goes out as FF.
void CAudioControl::OnSampleTimeEntered() {
    const std::optional<long long> typed = ParseInteger(sampleBox_->Edit()->text());
    if (!typed) {
        CurrentPrompts().ShowMessage(QStringLiteral("Enter an integer."), MessageCaption(),
                                     PromptIcon::Warning, PromptButtons::Ok);
    } else {
        sampleTime_ = static_cast<int>(std::clamp<long long>(*typed, INT_MIN, INT_MAX));
        if (*typed < SAMPLE_TIME_MIN || *typed > SAMPLE_TIME_MAX) {
            CurrentPrompts().ShowMessage(QStringLiteral("Enter an integer between %1 and %2.")
                                             .arg(SAMPLE_TIME_MIN)
                                             .arg(SAMPLE_TIME_MAX),
                                         MessageCaption(), PromptIcon::Warning, PromptButtons::Ok);
        }
    }
    sampleTime_ = std::clamp(sampleTime_, SAMPLE_TIME_MIN, SAMPLE_TIME_MAX);
    {
        const QSignalBlocker quiet(sampleBox_);
        sampleBox_->setValue(sampleTime_);
        // Writing the text as well replaces what was typed even when the box's value stays the
        // same, as after typing 300 at position 255.
        sampleBox_->Edit()->setText(QString::number(sampleTime_));
    }
    Send(CMD_AUDIO_SAMPLE_TIME, HexText(sampleTime_));
}

// The box reports a step before it carries it out, so sampleBox_->value() would still be the old
// position here. At the ends the same position is sent again: a step up from 255 sends 255.
void CAudioControl::OnSampleTimeStep(int newPosition) {
    sampleTime_ = newPosition;
    Send(CMD_AUDIO_SAMPLE_TIME, HexText(newPosition));
}

void CAudioControl::keyPressEvent(QKeyEvent* event) {
    // A key taken here goes no further; the others get QWidget's usual handling, which leaves them
    // to the parent.
    if (SwallowEnterAndEscape(event))
        return;
    QWidget::keyPressEvent(event);
}

}  // namespace qmx
