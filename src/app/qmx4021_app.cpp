#include "qmx4021_app.h"

#include <QApplication>
#include <iostream>

#include "chusb_utils.h"
#include "main_form.h"
#include "single_instance.h"
#include "status_light.h"
#include "user_prompts.h"

namespace qmx {

bool ClaimSingleInstance(SingleInstanceLock& lock) {
    if (lock.TryAcquire()) {
        if (!lock.Reason().isEmpty())
            std::cerr << "qmx40xx: running without the one-copy lock: "
                      << lock.Reason().toStdString() << "\n";
        return true;
    }
    std::cerr << "qmx40xx: " << kAlreadyRunningText << "\n";
    CurrentPrompts().ShowMessage(QString::fromLatin1(kAlreadyRunningText),
                                 QStringLiteral("Kovi QMX40XX"), PromptIcon::Information,
                                 PromptButtons::Ok);
    return false;
}

int CQMX4021App::InitInstance(int argc, char** argv, const std::string& board) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qmx40xx"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kovi QMX40XX"));
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("qmx40xx"));
    // The tool keeps no settings between runs.

    SingleInstanceLock instance;
    if (!ClaimSingleInstance(instance))
        return 1;

    CHUSBUtils* link = CHUSBUtils::GetInstance();
    link->SetBoardChoice(board);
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
