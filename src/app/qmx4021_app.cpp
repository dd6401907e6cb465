#include "qmx4021_app.h"

#include <QApplication>

#include "chusb_utils.h"
#include "main_form.h"
#include "single_instance.h"
#include "status_light.h"
#include "user_prompts.h"

namespace qmx {

int CQMX4021App::InitInstance(int argc, char** argv, const std::string& board) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qmx40xx"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kovi QMX40XX"));
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("qmx40xx"));
    // The tool keeps no settings between runs.

    CHUSBUtils* link = CHUSBUtils::GetInstance();
    link->SetBoardChoice(board);
    link->SetBoardLockFolder(DefaultLockFolder());
    link->SetVendorId(0x0483);
    link->SetProductId(0x5750);
    link->SetVersionNumber(0x0200);
    if (!ClaimSingleInstance(*link))
        return 1;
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
