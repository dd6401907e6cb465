#include "abm_loop_time_box.h"

#include <QLineEdit>

namespace qmx {

AbmLoopTimeBox::AbmLoopTimeBox(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 255);
    // The position moves only when the field is read, not with every typed character.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

int AbmLoopTimeBox::ParsePosition(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    int number = 0;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        number = number * 10 + (c.unicode() - '0');
        if (number > 255)
            return -1;
    }
    return number;
}

int AbmLoopTimeBox::Position() const {
    const int typed = ParsePosition(lineEdit()->text());
    return typed >= 0 ? typed : value();
}

QValidator::State AbmLoopTimeBox::validate(QString& input, int&) const {
    // Never Invalid: the field takes any text, it just does not move the position.
    return ParsePosition(input) >= 0 ? QValidator::Acceptable : QValidator::Intermediate;
}

int AbmLoopTimeBox::valueFromText(const QString& text) const {
    const int position = ParsePosition(text);
    return position >= 0 ? position : value();
}

}  // namespace qmx
