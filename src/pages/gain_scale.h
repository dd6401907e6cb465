// The scale under the audio gain trackbar: its text ("DB    -3    +0 ...") drawn word by word, the
// unit at the left and each gain centred under the trackbar's tick for that gain, at any width and
// scale factor.
#pragma once

#include <QSlider>
#include <QString>
#include <QWidget>

namespace qmx {

class GainScale : public QWidget {
    Q_OBJECT

public:
    GainScale(const QString& text, QSlider* slider, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // The x of the trackbar's tick for a gain, in this widget's pixels.
    int TickX(int gain) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString text_;
    QSlider* slider_;
};

}  // namespace qmx
