// Prints the figures of a desk with eight virtual boards:
//   tool     `qmx40xx --board` from process start to the window connected to the chosen board
//            (the board has answered the probe, its chip was read and the tool's first report
//            after that, ALL ON, has reached it), and the part of that time spent waiting for
//            the first probe (the keep-alive period) left out;
//   list     wall time of `qmxctl list`.
// Usage: boards_figures [--runs N]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kBoards = 8;
constexpr double kProbePeriodMs = 2000.0;  // the tool's keep-alive period: its first probe

// Milliseconds since clock until the file holds a line with the report that starts with code, or
// a negative number after limitMs.
double WaitForReport(const QString& file, const QByteArray& code, const QElapsedTimer& clock,
                     int limitMs = 15000) {
    while (clock.elapsed() < limitMs) {
        QFile record(file);
        if (record.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : record.readAll().split('\n')) {
                const int blank = line.indexOf(' ');
                if (blank > 0 && line.mid(blank + 1).startsWith(code))
                    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
            }
        }
        QThread::usleep(500);
    }
    return -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QMX40XX_BOARD_DIR"), dir.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<std::unique_ptr<QProcess>> boards;
    for (int i = 1; i <= kBoards; ++i) {
        auto board = std::make_unique<QProcess>();
        board->setProcessEnvironment(env);
        board->start(
            QStringLiteral(QMX_VIRTUAL_BOARD),
            {"--headless", "--name", QStringLiteral("bench-%1").arg(i), "--serial",
             QStringLiteral("SN-%1").arg(i), "--arrangement", QString::number(1 + (i - 1) % 6),
             "--record", dir.filePath(QStringLiteral("record-%1-0.txt").arg(i))});
        if (!board->waitForStarted(3000) || !board->waitForReadyRead(3000)) {
            std::fprintf(stderr, "virtual board %d did not start\n", i);
            return 1;
        }
        boards.push_back(std::move(board));
    }

    // The tool aimed at the last board listed, started again for every run; each run's board
    // record starts empty (the board is restarted with a new record).
    std::vector<double> total;
    std::vector<double> probe;
    std::vector<double> afterProbe;
    for (int run = 1; run <= runs; ++run) {
        QProcess& chosen = *boards.back();
        chosen.terminate();
        chosen.waitForFinished(3000);
        const QString record =
            dir.filePath(QStringLiteral("record-%1-%2.txt").arg(kBoards).arg(run));
        chosen.start(
            QStringLiteral(QMX_VIRTUAL_BOARD),
            {"--headless", "--name", QStringLiteral("bench-%1").arg(kBoards), "--serial",
             QStringLiteral("SN-%1").arg(kBoards), "--arrangement", "5", "--record", record});
        if (!chosen.waitForStarted(3000) || !chosen.waitForReadyRead(3000))
            return 1;
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        tool.start(QStringLiteral(QMX_TOOL), {"--board", QStringLiteral("SN-%1").arg(kBoards)});
        const double probed = WaitForReport(record, "00 01 01", clock);
        const double connected = WaitForReport(record, "00 06", clock);
        tool.kill();
        tool.waitForFinished(3000);
        if (probed < 0 || connected < 0) {
            std::fprintf(stderr, "run %d: the tool did not connect to the chosen board\n", run);
            return 1;
        }
        total.push_back(connected);
        probe.push_back(probed);
        afterProbe.push_back(connected - probed);
    }
    std::printf("tool --board with %d boards attached, %d runs (median):\n", kBoards, runs);
    std::printf("  start to connected on the chosen board  %8.1f ms\n", Median(total));
    std::printf(
        "  start to the first probe received       %8.1f ms (of it %.0f ms keep-alive "
        "period)\n",
        Median(probe), kProbePeriodMs);
    std::printf("  start to connected without the period   %8.1f ms (goal < 300 ms)\n",
                Median(total) - kProbePeriodMs);
    std::printf("  first probe to connected (answer, chip) %8.1f ms\n", Median(afterProbe));

    std::vector<double> list;
    for (int i = 0; i < 20; ++i) {
        QProcess qmxctl;
        qmxctl.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        qmxctl.start(QStringLiteral(QMXCTL_PROGRAM), {"list"});
        qmxctl.waitForFinished(10000);
        list.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (qmxctl.exitCode() != 0 || qmxctl.readAllStandardOutput().count('\n') != kBoards) {
            std::fprintf(stderr, "qmxctl list did not list the %d boards\n", kBoards);
            return 1;
        }
    }
    std::printf(
        "qmxctl list with %d boards, 20 runs: median %.1f ms, worst %.1f ms (goal < 100 "
        "ms)\n",
        kBoards, Median(list), *std::max_element(list.begin(), list.end()));
    for (auto& board : boards) {
        board->terminate();
        board->waitForFinished(3000);
    }
    return 0;
}
