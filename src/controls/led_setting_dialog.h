// The "LED Setting" dialog: the brightness (PWM value) to give the LEDs just selected on the PWM
// page's grid, on a 256-step or an 8-step scale, chosen with an edit field, an up-down and a
// slider that stay in step. One object serves the whole process; the scale and position chosen
// last are remembered process-wide and shown again at the next opening.
#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace qmx {

class CDlgSetting : public QDialog {
    Q_OBJECT

public:
    // Scales, as read from Mode().
    static constexpr int MODE_256_STEPS = 0;
    static constexpr int MODE_8_STEPS = 1;

    // The process's one dialog object, created on first use (a QApplication must exist).
    static CDlgSetting& Instance();

    explicit CDlgSetting(QWidget* parent = nullptr);

    // Prepares the controls from the remembered scale and position, then runs the dialog modally
    // through the current user prompts; returns QDialog::Accepted or QDialog::Rejected. An owner
    // (the main window) takes the dialog over, and every opening shows it centred over its owner.
    int DoModal(QWidget* owner = nullptr);
    // The opening steps alone (DoModal runs them first).
    void InitDialog();

    // Results for the page, valid after Accepted: 0 = 256 steps, 1 = 8 steps; the position.
    int Mode() const { return mode_; }
    int Value() const { return value_; }

    // Process-wide remembered scale and position (0 and 0 at start-up).
    static int RememberedMode();
    static int RememberedPosition();
    static void ResetRemembered();

    QRadioButton* Steps256Button() const { return steps256_; }
    QRadioButton* Steps8Button() const { return steps8_; }
    QLineEdit* ValueEdit() const { return edit_; }
    QSpinBox* UpDown() const { return spin_; }
    QSlider* Slider() const { return slider_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEditChanged();
    void OnSteps256Clicked();
    void OnSteps8Clicked();
    void OnSliderMoved(int position);
    void SetRanges(int high);
    // Sets the up-down's position and writes it into the edit, as an up-down does for its buddy.
    void SetUpDownPos(int position);
    void SetSliderPos(int position);
    int RadioFromButtons() const;
    void RadioToButtons();

    int mode_ = 0;
    int value_ = 0;
    int radio_ = 0;

    QRadioButton* steps256_ = nullptr;
    QRadioButton* steps8_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QSpinBox* spin_ = nullptr;
    QSlider* slider_ = nullptr;
};

}  // namespace qmx
