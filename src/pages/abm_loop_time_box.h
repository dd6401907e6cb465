// The Loop Time field of the ABM page: an edit with its up-down control, range 0 to 255. Any text
// may be typed. Position() is the number in the field when it holds a whole number in the range,
// else the last valid position: the one last set, stepped to, or taken from the field on Enter or
// when the field lost the focus (a field left with no valid number shows that position again).
#pragma once

#include <QSpinBox>

namespace qmx {

class AbmLoopTimeBox : public QSpinBox {
    Q_OBJECT

public:
    explicit AbmLoopTimeBox(QWidget* parent = nullptr);

    int Position() const;

    // The number a text stands for when it is a whole number 0 to 255, else -1.
    static int ParsePosition(const QString& text);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

}  // namespace qmx
