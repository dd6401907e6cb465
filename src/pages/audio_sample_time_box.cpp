#include "audio_sample_time_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace qmx {

namespace {

// A run of at most ten digits as a number; -1 for anything else.
long long DigitsValue(const QString& text) {
    if (text.isEmpty() || text.size() > 10)
        return -1;
    long long number = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

}  // namespace

AudioSampleTimeBox::AudioSampleTimeBox(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 255);
    // The position moves with steps and with Enter (through the page), not with each typed digit.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State AudioSampleTimeBox::validate(QString& input, int&) const {
    for (const QChar c : input) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QValidator::Invalid;  // digits only
    }
    // Out-of-range numbers may be typed; the page reports and clamps them on Enter.
    const long long number = DigitsValue(input);
    return number >= minimum() && number <= maximum() ? QValidator::Acceptable
                                                      : QValidator::Intermediate;
}

int AudioSampleTimeBox::valueFromText(const QString& text) const {
    const long long number = DigitsValue(text);
    return number >= minimum() && number <= maximum() ? static_cast<int>(number) : value();
}

int AudioSampleTimeBox::TypedPosition() const {
    const long long number = DigitsValue(lineEdit()->text());
    return number >= minimum() && number <= maximum() ? static_cast<int>(number) : -1;
}

QAbstractSpinBox::StepEnabled AudioSampleTimeBox::stepEnabled() const {
    // The arrows work at the ends too, so the page hears of every step.
    if (isReadOnly() || !isEnabled())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void AudioSampleTimeBox::stepBy(int steps) {
    const int typed = TypedPosition();
    const int current = typed >= 0 ? typed : value();
    if (current != value() || lineEdit()->text() != QString::number(current)) {
        const QSignalBlocker quiet(this);
        setValue(current);  // also shows it in the field
    }
    const long long wanted = static_cast<long long>(current) + steps;
    emit StepRequested(static_cast<int>(std::clamp<long long>(wanted, minimum(), maximum())));
    QSpinBox::stepBy(steps);
}

void AudioSampleTimeBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit ReturnPressed();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

}  // namespace qmx
