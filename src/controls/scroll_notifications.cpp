#include "scroll_notifications.h"

#include <QAbstractSlider>

namespace qmx {

void ConnectScrollNotifications(QAbstractSlider* slider, QObject* context,
                                std::function<void(int)> notify) {
    QObject::connect(slider, &QAbstractSlider::valueChanged, context, notify);
    // An action is announced before the slider takes its new position; when that position is the
    // present one, no value change follows and the action is the notification.
    QObject::connect(slider, &QAbstractSlider::actionTriggered, context, [slider, notify](int) {
        if (slider->sliderPosition() == slider->value())
            notify(slider->value());
    });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, context,
                     [slider, notify] { notify(slider->value()); });
}

}  // namespace qmx
