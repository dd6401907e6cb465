// Asks how to export an animated GIF: how many frames from the first, the display interval each
// frame is shown for (the PWM page's, unless changed here) and the size of an LED cell.
#pragma once

#include <QDialog>

#include "gif_export.h"

class QLabel;
class QSpinBox;

namespace qmx {

class CGifExportDialog : public QDialog {
    Q_OBJECT

public:
    CGifExportDialog(int count, int interval, QWidget* parent = nullptr);

    GifExportOptions Options() const;

    QSpinBox* CountSpin() const { return countSpin_; }
    QSpinBox* IntervalSpin() const { return intervalSpin_; }
    QSpinBox* CellSpin() const { return cellSpin_; }

private:
    void UpdateDelayText();

    QSpinBox* countSpin_ = nullptr;
    QSpinBox* intervalSpin_ = nullptr;
    QSpinBox* cellSpin_ = nullptr;
    QLabel* delayLabel_ = nullptr;
};

}  // namespace qmx
