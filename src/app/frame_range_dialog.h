// A small dialog that asks for a range of frames by the numbers the PWM page shows (1 to 400),
// or, with one field only, for a number of frames counted from the first.
#pragma once

#include <QDialog>

class QSpinBox;

namespace qmx {

class CFrameRangeDialog : public QDialog {
    Q_OBJECT

public:
    // Range form: "From frame#" and "To frame#".
    CFrameRangeDialog(const QString& title, const QString& text, int from, int to,
                      QWidget* parent = nullptr);
    // Count form: "Number of frames" only, 1 to 400.
    CFrameRangeDialog(const QString& title, const QString& text, int count,
                      QWidget* parent = nullptr);

    // Frame numbers from 1, with From() <= To().
    int From() const;
    int To() const;
    int Count() const { return To() - From() + 1; }

    QSpinBox* FromSpin() const { return fromSpin_; }
    QSpinBox* ToSpin() const { return toSpin_; }

private:
    void Build(const QString& title, const QString& text, bool withFrom);

    QSpinBox* fromSpin_ = nullptr;
    QSpinBox* toSpin_ = nullptr;
};

}  // namespace qmx
