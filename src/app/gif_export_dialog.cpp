/*
 * Collects the frame count, the display interval and the picture style for a GIF export and
 * returns them as one options value. The look and cell fields come from a shared helper that is
 * placed in the same form. The delay line below the interval follows each change of it.
 */
#include "gif_export_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qmx {

CGifExportDialog::CGifExportDialog(int count, int interval, QWidget* parent, PictureLook look)
    : QDialog(parent) {
    setWindowTitle(tr("Export as animated GIF"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Frames from Frame# 1 on, as playback shows them:"), this));
    auto* form = new QFormLayout;
    countSpin_ = new QSpinBox(this);
    countSpin_->setRange(1, FRAME_COUNT);
    countSpin_->setValue(count);
    form->addRow(tr("&Number of frames"), countSpin_);
    intervalSpin_ = new QSpinBox(this);
    intervalSpin_->setRange(0, 63);
    intervalSpin_->setValue(interval);
    intervalSpin_->setToolTip(tr("Units of 30 ms; 0 stands for 64"));
    form->addRow(tr("Display &Interval"), intervalSpin_);
    delayLabel_ = new QLabel(this);
    form->addRow(QString(), delayLabel_);
    // Held in an optional because it needs the form, which exists only from here on. After
    // construction it is always set, so Options() and the accessors use it without a check.
    style_.emplace(this, form, look);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(intervalSpin_, &QSpinBox::valueChanged, this, &CGifExportDialog::UpdateDelayText);
    // The interval was set before the signal was connected, so the first text has to be written by
    // hand.
    UpdateDelayText();
}

GifExportOptions CGifExportDialog::Options() const {
    GifExportOptions options;
    options.count = countSpin_->value();
    options.interval = intervalSpin_->value();
    const PictureStyle style = style_->Style();
    options.cell = style.cell;
    options.look = style.look;
    options.pixelPerLed = style.pixelPerLed;
    return options;
}

void CGifExportDialog::UpdateDelayText() {
    // GIF counts delays in hundredths of a second, hence the factor 10: a delay of 30 reads as 300
    // ms.
    delayLabel_->setText(tr("%1 ms per frame").arg(GifFrameDelay(intervalSpin_->value()) * 10));
}

}  // namespace qmx
