// The audio page: audio switches, gain and ADC sample time. (First version: an empty page.)
#pragma once

#include <QWidget>

namespace qmx {

class CHUSBUtils;

class CAudioControl : public QWidget {
    Q_OBJECT

public:
    explicit CAudioControl(QWidget* parent = nullptr);

    void SetLink(CHUSBUtils* link) { link_ = link; }

private:
    CHUSBUtils* link_ = nullptr;
};

}  // namespace qmx

using qmx::CAudioControl;
