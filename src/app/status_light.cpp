/*
 * Builds the window's icons from image resources, adding each size to one QIcon so that Qt can
 * pick the fitting one.
 */
#include "status_light.h"

namespace qmx {

QIcon StatusIcon(ConnectStatus status) {
    // Red stands for every status other than the two tested below.
    const char* name = "red";
    if (status == ConnectStatus::DevicePresent)
        name = "yellow";
    if (status == ConnectStatus::Connected)
        name = "green";
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/status-%1.png").arg(QLatin1String(name)), QSize(16, 16));
    // The same picture at twice the pixels, for high-density screens.
    icon.addFile(QStringLiteral(":/icons/status-%1@2x.png").arg(QLatin1String(name)),
                 QSize(32, 32));
    return icon;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/qmx40xx-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace qmx
