#include "qmx4021_app.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <iostream>

#include "chusb_utils.h"
#include "file_menu.h"
#include "led_look_switch.h"
#include "main_form.h"
#include "recovery_file.h"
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
    // Kept between runs: the list of files used lately, the playback timing of pattern files and
    // the View menu's LED look.

    CHUSBUtils* link = CHUSBUtils::GetInstance();
    link->SetBoardChoice(board);
    link->SetBoardLockFolder(DefaultLockFolder());
    link->SetVendorId(0x0483);
    link->SetProductId(0x5750);
    link->SetVersionNumber(0x0200);
    if (const auto status = RefuseAmbiguousChoice(*link, std::cerr))
        return *status;
    if (!ClaimSingleInstance(*link))
        return 1;
    int status = 0;
    {
        CMainForm window(link);
        window.FileMenu()->Document().SetRecentStore(
            std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        QStringLiteral("qmx40xx"), QStringLiteral("qmx40xx")));
        if (auto* ledLook = window.findChild<CLedLookSwitch*>()) {
            ledLook->SetStore(
                std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("qmx40xx"), QStringLiteral("qmx40xx")));
        }
        window.FileMenu()->EnableRecovery(DefaultRecoveryFolder());
        window.FileMenu()->HoldUntilRecoveryOffered();
        window.show();
        // Frames a crashed copy left behind are offered once the window is up.
        QTimer::singleShot(0, &window, [&window] { window.FileMenu()->OfferRecovery(); });
        status = QApplication::exec();
    }
    // What the window queued last (the disconnect at close) reaches the board first, within
    // about two seconds.
    link->Shutdown(std::chrono::seconds(2));
    return status;
}

}  // namespace qmx
