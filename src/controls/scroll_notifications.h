// The scroll notifications of a trackbar, for a slider: a handler that sends something on every
// notification, not only when the position changes.
#pragma once

#include <functional>

class QAbstractSlider;
class QObject;

namespace qmx {

// Calls notify with the slider's position for every value change (each step of a drag, each key,
// page or wheel step), for a step that cannot move the position because it is at an end of the
// range, and once more at the end of a drag. Connected for as long as context lives.
void ConnectScrollNotifications(QAbstractSlider* slider, QObject* context,
                                std::function<void(int)> notify);

}  // namespace qmx
