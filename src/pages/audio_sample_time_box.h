// The sample time field of the audio page: a digits-only edit with its up-down control, range 0 to
// 255. Enter in the field is reported with ReturnPressed() and goes no further. Every arrow step,
// also at the ends of the range where the position cannot move, first reports the new position
// (current position + step, clamped) with StepRequested(), then carries the step out. The current
// position is the number in the field when it holds one in the range, else the last position.
#pragma once

#include <QSpinBox>

namespace qmx {

class AudioSampleTimeBox : public QSpinBox {
    Q_OBJECT

public:
    explicit AudioSampleTimeBox(QWidget* parent = nullptr);

    void stepBy(int steps) override;
    // The field itself.
    QLineEdit* Edit() const { return lineEdit(); }

signals:
    void ReturnPressed();
    void StepRequested(int newPosition);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The field's number when it is a position in the range, else -1.
    int TypedPosition() const;
};

}  // namespace qmx
