// How frames are drawn for export, asked by both picture exports: the look (the editor's grid or
// lit LEDs), the LED cell size, or one pixel per LED. And the "Export pictures" dialog itself: the
// number of frames from the first, then those choices.
#pragma once

#include "frame_picture.h"
#include "frame_range_dialog.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QSpinBox;
class QWidget;

namespace qmx {

class PictureStyleFields {
public:
    // Adds the rows "&Look", "LED &cell size" and "One &pixel per LED" to the form.
    PictureStyleFields(QWidget* owner, QFormLayout* form, PictureLook look);

    PictureStyle Style() const;

    QComboBox* LookBox() const { return lookBox_; }
    QSpinBox* CellSpin() const { return cellSpin_; }
    QCheckBox* PixelPerLedCheck() const { return pixelPerLed_; }

private:
    QComboBox* lookBox_ = nullptr;
    QSpinBox* cellSpin_ = nullptr;
    QCheckBox* pixelPerLed_ = nullptr;
};

class CPictureExportDialog : public CFrameRangeDialog {
    Q_OBJECT

public:
    CPictureExportDialog(int count, PictureLook look, QWidget* parent = nullptr);

    PictureStyle Style() const { return style_.Style(); }
    const PictureStyleFields& StyleFields() const { return style_; }

private:
    PictureStyleFields style_;
};

}  // namespace qmx
