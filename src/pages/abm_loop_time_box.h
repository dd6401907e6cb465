// The Loop Time field of the ABM page: an edit with its up-down control, range 0 to 255. Any text
// may be typed; the position (value()) follows the text only while it is a whole number in the
// range, so a field holding anything else still stands for its last valid position. The arrows
// step from that position.
#pragma once

#include <QSpinBox>

namespace qmx {

class AbmLoopTimeBox : public QSpinBox {
    Q_OBJECT

public:
    explicit AbmLoopTimeBox(QWidget* parent = nullptr);

    // The number a text stands for when it is a whole number 0 to 255, else -1.
    static int ParsePosition(const QString& text);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

}  // namespace qmx
