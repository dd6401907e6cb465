// The ABM page: assigns LEDs to PWM control or one of the three auto-breath modes and sets the
// breathing parameters. (First version: the operations the main window calls.)
#pragma once

#include <QWidget>

namespace qmx {

class CColorGrid;
class CHUSBUtils;

class CABMSForm : public QWidget {
    Q_OBJECT

public:
    explicit CABMSForm(QWidget* parent = nullptr);

    void SetLink(CHUSBUtils* link) { link_ = link; }
    // Rebuilds the grid with the chip's matrix; every LED goes back to PWM control.
    void SetGridSize(int rows, int columns);
    // Rebuilds the ABM mode table of the current chip type from the grid.
    void UpdateModeTable();
    // Sends the ABM mode table of the current chip type.
    void SendModeTable();

    CColorGrid* Grid() const { return grid_; }

private:
    CHUSBUtils& Link() const;

    CHUSBUtils* link_ = nullptr;
    CColorGrid* grid_ = nullptr;
};

}  // namespace qmx

using qmx::CABMSForm;
