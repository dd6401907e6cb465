// A swatch that shows one colour, filled edge to edge, with its text centred on it. A click on
// it is reported with clicked().
#pragma once

#include <QFrame>
#include <QString>

#include "color_ref.h"

namespace qmx {

class CColorLabel : public QFrame {
    Q_OBJECT

public:
    explicit CColorLabel(QWidget* parent = nullptr);

    void SetColor(ColorRef color);
    ColorRef GetColor() const { return color_; }

    void setText(const QString& text);
    QString text() const { return text_; }

    QSize sizeHint() const override { return QSize(40, 20); }

    // Does what a click on the swatch does.
    void Click() { emit clicked(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ColorRef color_ = 0;
    bool colorSet_ = false;
    QString text_;
};

}  // namespace qmx
