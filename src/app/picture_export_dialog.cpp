/*
 * Puts picture style fields into a frame range dialog and turns their state into a PictureStyle.
 * StyleForm adds an empty form to the finished dialog layout, and PictureStyleFields fills it.
 * Style() reads the widgets at each call, so they must still exist then.
 */
#include "picture_export_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include "gif_export.h"

namespace qmx {

namespace {

// A form for the style rows, put in above the dialog's buttons.
QFormLayout* StyleForm(QDialog* dialog) {
    auto* form = new QFormLayout;
    // Needs a box layout whose last item is the buttons: with three items the form goes in at
    // index 2 and the buttons move to 3.
    auto* box = qobject_cast<QBoxLayout*>(dialog->layout());
    box->insertLayout(box->count() - 1, form);
    return form;
}

}  // namespace

PictureStyleFields::PictureStyleFields(QWidget* owner, QFormLayout* form, PictureLook look) {
    lookBox_ = new QComboBox(owner);
    lookBox_->addItem(QObject::tr("Grid, as the editor draws it"));
    lookBox_->addItem(QObject::tr("LED look: lit LEDs on a dark board"));
    // Style() decodes the look by index, so the item order must match there too.
    lookBox_->setCurrentIndex(look == PictureLook::Led ? 1 : 0);
    form->addRow(QObject::tr("&Look"), lookBox_);
    cellSpin_ = new QSpinBox(owner);
    cellSpin_->setRange(kMinPictureCell, kMaxGifCell);
    cellSpin_->setValue(kPictureCell);
    cellSpin_->setSuffix(QObject::tr(" px"));
    form->addRow(QObject::tr("LED &cell size"), cellSpin_);
    pixelPerLed_ = new QCheckBox(QObject::tr("One &pixel per LED"), owner);
    pixelPerLed_->setToolTip(
        QObject::tr("A picture as small as the matrix: each pixel one LED, without margin"));
    form->addRow(QString(), pixelPerLed_);
    // Disabling keeps the number, and Style() still reports it beside pixelPerLed.
    QObject::connect(pixelPerLed_, &QCheckBox::toggled, cellSpin_,
                     [spin = cellSpin_](bool on) { spin->setEnabled(!on); });
}

PictureStyle PictureStyleFields::Style() const {
    PictureStyle style;
    style.look = lookBox_->currentIndex() == 1 ? PictureLook::Led : PictureLook::Grid;
    style.cell = cellSpin_->value();
    style.pixelPerLed = pixelPerLed_->isChecked();
    return style;
}

// The base is constructed before style_, so the layout exists when StyleForm asks for it.
CPictureExportDialog::CPictureExportDialog(int count, PictureLook look, QWidget* parent)
    : CFrameRangeDialog(tr("Export pictures"), tr("Frames from Frame# 1 on:"), count, parent),
      style_(this, StyleForm(this), look) {}

}  // namespace qmx
