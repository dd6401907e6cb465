// A spin box that stands for an edit field with its up-down control: any run of digits may be
// typed, and the position follows the typed number clamped into the range (an empty text counts
// as 0). The PWM page uses it for the display interval and the loop end.
#pragma once

#include <QSpinBox>

namespace qmx {

class UpDownSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit UpDownSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
};

}  // namespace qmx
