#include "qmx4021_app.h"

#include <QApplication>

#include "chusb_utils.h"
#include "main_form.h"
#include "status_light.h"

namespace qmx {

int CQMX4021App::InitInstance(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qmx40xx"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kovi QMX40XX"));
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("qmx40xx"));
    // The tool keeps no settings between runs.

    CHUSBUtils* link = CHUSBUtils::GetInstance();
    int status = 0;
    {
        CMainForm window(link);
        window.show();
        status = QApplication::exec();
    }
    link->Shutdown();
    return status;
}

}  // namespace qmx
