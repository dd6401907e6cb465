/*
 * Paints a line of labels under a slider. Each paint splits the text into words and asks TickX
 * where the slider's style would put the handle for that number. No position is stored, so a
 * repaint is enough when the event filter sees the slider move or change size.
 */
#include "gain_scale.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace qmx {

// The slider is not owned and must not be null: it is used here and at every paint.
GainScale::GainScale(const QString& text, QSlider* slider, QWidget* parent)
    : QWidget(parent), text_(text), slider_(slider) {
    setAccessibleName(text.simplified());
    // The labels follow the trackbar wherever the layout puts it.
    slider_->installEventFilter(this);
}

int GainScale::TickX(int gain) const {
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.orientation = slider_->orientation();
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    // The option carries the asked gain instead of the slider's value, so the slider itself stays
    // untouched.
    option.sliderPosition = gain;
    option.sliderValue = gain;
    option.singleStep = slider_->singleStep();
    option.pageStep = slider_->pageStep();
    option.tickPosition = slider_->tickPosition();
    option.tickInterval = slider_->tickInterval();
    // Inversion and right-to-left layout cancel each other: only one of the two turns the scale
    // round.
    option.upsideDown = slider_->invertedAppearance() != (option.direction == Qt::RightToLeft);
    option.subControls = QStyle::SC_SliderHandle;
    // A tick stands under the middle of the handle resting on its gain.
    const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option,
                                                          QStyle::SC_SliderHandle, slider_);
    const QPoint inSlider(handle.x() + handle.width() / 2, 0);
    // Goes through the window because mapTo and mapFrom need an ancestor; both widgets must share
    // that window.
    return mapFrom(window(), slider_->mapTo(window(), inSlider)).x();
}

QSize GainScale::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text_), fontMetrics().height());
}

void GainScale::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    const int baseline = metrics.ascent();
    for (const QString& word : text_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool isGain = false;
        const int gain = word.toInt(&isGain);
        const int width = metrics.horizontalAdvance(word);
        // A word that is no number, such as "DB", starts at 0. A gain 20 pixels wide with its tick
        // at 100 starts at 90.
        const int x = isGain ? TickX(gain) - width / 2 : 0;
        painter.drawText(x, baseline, word);
    }
}

bool GainScale::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slider_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qmx
