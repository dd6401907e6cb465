#include "run_board_window.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "board_window.h"

namespace qmx::vboard {

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt ends the process when it cannot open the display. That happens before the board has created
// anything, so say it plainly and end with status 1 instead of an abort.
void DisplayCheckHandler(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr,
                     "qmx40xx-virtual-board: cannot open the display%s%s; use --headless to "
                     "serve without a window\n",
                     display.isEmpty() ? "" : " ", display.constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int RunBoardWithWindow(BoardServer& server, const BoardOptions& options, int& argc, char** argv) {
    // The window system first: the socket file is only created once the display is known to work.
    previousHandler = qInstallMessageHandler(DisplayCheckHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    const bool started = server.Start();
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
    window.SetBoardName(QString::fromStdString(options.name));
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
