// A one-pixel sunken edge around a control, drawn outside the control's own rectangle: shadow
// along the top and left, highlight along the bottom and right.
#pragma once

#include <QWidget>

namespace qmx {

class StaticEdge : public QWidget {
    Q_OBJECT

public:
    // Takes the control in; the edge then stands in the layout where the control would.
    explicit StaticEdge(QWidget* control, QWidget* parent = nullptr);

    QWidget* Control() const { return control_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* control_;
};

}  // namespace qmx
