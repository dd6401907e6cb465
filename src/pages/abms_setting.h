// The "ABMS Setting" dialog: asks which mode the LEDs just selected on the ABM page take, PWM
// control or ABM-1 to ABM-3. It opens with the mode last confirmed with OK in this run.
#pragma once

#include <QDialog>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace qmx {

class CABMSSetting : public QDialog {
    Q_OBJECT

public:
    explicit CABMSSetting(QWidget* parent = nullptr);

    // The chosen mode 0 (PWM) to 3 (ABM-3); meaningful after the dialog ended with OK.
    int Result() const { return result_; }

    // The mode last confirmed with OK in this run (PWM at start).
    static int LastConfirmedMode();
    // Back to PWM, as at program start (for tests).
    static void ResetRemembered();

    QRadioButton* ModeButton(int mode) const;
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

private:
    QButtonGroup* modes_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int choice_ = 0;
    int result_ = 0;
};

}  // namespace qmx

using qmx::CABMSSetting;
