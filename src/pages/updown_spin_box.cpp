/*
 * Accepts digits of any length while typing and brings the number into range only on conversion.
 * validate filters characters, valueFromText converts and clamps, and fixup writes the converted
 * number back as text.
 */
#include "updown_spin_box.h"

#include <QLineEdit>
#include <algorithm>

namespace qmx {

UpDownSpinBox::UpDownSpinBox(QWidget* parent) : QSpinBox(parent) {
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State UpDownSpinBox::validate(QString& input, int&) const {
    for (const QChar c : input) {
        if (!c.isDigit())
            return QValidator::Invalid;
    }
    // Empty and out-of-range texts pass too, leaving the range to valueFromText.
    return QValidator::Acceptable;
}

int UpDownSpinBox::valueFromText(const QString& text) const {
    // Leading digits as a decimal number, as the original edit converted it; saturate long runs.
    long long number = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            break;
        // The cap keeps the next multiplication by ten far inside long long.
        number = std::min<long long>(number * 10 + c.digitValue(), 1'000'000'000LL);
    }
    return static_cast<int>(std::clamp<long long>(number, minimum(), maximum()));
}

void UpDownSpinBox::fixup(QString& input) const {
    input = QString::number(valueFromText(input));
}

}  // namespace qmx
