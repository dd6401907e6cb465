// The connect status pictures: red (no device), yellow (device found, board not answered) and
// green (board answered), sharp at any device pixel ratio.
#pragma once

#include <QIcon>

namespace qmx {

enum class ConnectStatus { NoDevice, DevicePresent, Connected };

QIcon StatusIcon(ConnectStatus status);
// The tool's icon in every size it ships.
QIcon ApplicationIcon();

}  // namespace qmx
