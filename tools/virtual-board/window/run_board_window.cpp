#include "run_board_window.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <atomic>
#include <thread>

#include "board_window.h"

namespace qmx::vboard {

int RunBoardWithWindow(BoardServer& server, const BoardOptions& options, int& argc, char** argv) {
    const bool started = server.Start();
    QApplication app(argc, argv);
    if (!started) {
        // Started from a menu nobody sees standard error: say it in a message box too.
        server.Stop();
        QMessageBox::critical(nullptr, QStringLiteral("QMX40XX virtual board"),
                              QString::fromStdString(server.startError()));
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("qmx40xx-virtual-board"));
    QApplication::setDesktopFileName(QStringLiteral("qmx40xx-virtual-board"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vboard/qmx40xx-%1.png").arg(size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("qmx40xx"), icon));

    BoardWindow window([&server] { return server.MicrosSinceStart(); });
    window.setWindowTitle(QStringLiteral("QMX40XX virtual board \u2013 %1")
                              .arg(QString::fromStdString(options.name)));
    window.ShowChip(server.ChipSnapshot());

    // Many reports in a burst make one repaint: a new request is posted only after the window
    // has taken the previous snapshot.
    std::atomic<bool> refreshPending{false};
    server.SetChipChangedCallback([&] {
        if (!refreshPending.exchange(true)) {
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    refreshPending = false;
                    window.ShowChip(server.ChipSnapshot());
                },
                Qt::QueuedConnection);
        }
    });

    std::thread serving([&server, &app] {
        server.Serve();
        // A stop signal ended the loop: end the window too.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    window.show();
    QApplication::exec();

    server.RequestStop();
    serving.join();
    server.Stop();
    return 0;
}

}  // namespace qmx::vboard
