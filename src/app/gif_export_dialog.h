// Asks how to export an animated GIF: how many frames from the first, the display interval each
// frame is shown for (the PWM page's, unless changed here), the look and the size of an LED cell
// or one pixel per LED.
#pragma once

#include <QDialog>

#include <optional>

#include "gif_export.h"
#include "picture_export_dialog.h"

class QLabel;
class QSpinBox;

namespace qmx {

class CGifExportDialog : public QDialog {
    Q_OBJECT

public:
    CGifExportDialog(int count, int interval, QWidget* parent = nullptr,
                     PictureLook look = PictureLook::Grid);

    GifExportOptions Options() const;

    QSpinBox* CountSpin() const { return countSpin_; }
    QSpinBox* IntervalSpin() const { return intervalSpin_; }
    QSpinBox* CellSpin() const { return style_->CellSpin(); }
    const PictureStyleFields& StyleFields() const { return *style_; }

private:
    void UpdateDelayText();

    QSpinBox* countSpin_ = nullptr;
    QSpinBox* intervalSpin_ = nullptr;
    std::optional<PictureStyleFields> style_;
    QLabel* delayLabel_ = nullptr;
};

}  // namespace qmx
