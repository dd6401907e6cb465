// Figures of the board link against a virtual board that takes one report per millisecond
// (--report-delay 1, a full-speed USB interrupt endpoint):
//  - a 4-segment frame upload queued as the PWM page queues it (one job, 5 ms after each
//    segment): the sender's time from queueing to idle against its pacing floor of
//    4 x (5 ms before the write + 5 ms after the segment), and the upload as the board received
//    it (its record's time stamps, first to last segment) against 3 x (5 + 5) ms;
//  - CPU time of the process while connected and idle.
// Usage: link_upload_bench [--uploads N] [--idle-seconds S] [--board PATH]
#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "chusb_utils.h"
#include "data_commands.h"
#include "plain_text_log_target.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void RunEventsFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

int Fail(const char* what) {
    std::fprintf(stderr, "link_upload_bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int uploads = 200;
    int idleSeconds = 10;
    QString boardProgram = QStringLiteral(QMX_VIRTUAL_BOARD);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--uploads")
            uploads = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--idle-seconds")
            idleSeconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--board")
            boardProgram = args[i + 1];
    }

    QTemporaryDir folder;
    qputenv("QMX40XX_BOARD_DIR", folder.path().toLocal8Bit());
    const QString record = folder.path() + "/record.txt";
    QProcess board;
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(boardProgram,
                {"--headless", "--name", "bench", "--report-delay", "1", "--record", record});
    const QString socket = folder.path() + "/0483-5750-0200-bench.sock";
    for (int i = 0; i < 250 && !QFile::exists(socket); ++i)
        QThread::msleep(20);
    if (!QFile::exists(socket))
        return Fail("the virtual board did not start");

    QObject notify;
    CHUSBUtils link;
    link.SetNotifyWindow(&notify);
    link.SetLogTarget(std::make_shared<qmx::PlainTextLogTarget>());
    link.SetVendorId(0x0483);
    link.SetProductId(0x5750);
    link.SetVersionNumber(0x0200);
    link.Open();
    link.SendCommand(qmx::BuildCommand(qmx::CMD_CONNECT, ""), false, false, false);
    for (int i = 0; i < 100 && !link.boardReady; ++i)
        RunEventsFor(std::chrono::milliseconds(20));
    if (!link.boardReady)
        return Fail("the virtual board did not answer");

    // A chip type 0 frame (192 values, rows of 16): four data commands.
    std::vector<std::uint8_t> frame(192);
    std::iota(frame.begin(), frame.end(), 0);
    const auto texts = qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, frame, 16);
    if (texts.size() != 4)
        return Fail("expected a series of four data commands");

    // Each upload as the PWM page queues it: one job of four reports, 5 ms after each segment,
    // timed from the queueing until the link is idle again.
    std::vector<double> times;
    const int warmup = 5;
    for (int n = 0; n < warmup + uploads; ++n) {
        std::vector<qmx::SendStep> steps;
        for (const std::string& text : texts)
            steps.push_back({text, std::chrono::milliseconds(0), std::chrono::milliseconds(5)});
        const auto start = Clock::now();
        link.SendSeries(qmx::SendJobKind::FrameUpload, std::move(steps), true, true);
        link.WaitWhileBusy(std::chrono::seconds(5));
        if (n >= warmup)
            times.push_back(Ms(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double floorMs = 4 * (5 + 5);
    const double median = times[times.size() / 2];
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
    const double p95 = times[times.size() * 95 / 100];

    const double cpuStart = ProcessCpuSeconds();
    const auto idleStart = Clock::now();
    RunEventsFor(std::chrono::seconds(idleSeconds));
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double idleCpu = ProcessCpuSeconds() - cpuStart;

    link.Shutdown();
    board.terminate();
    if (!board.waitForFinished(3000))
        board.kill();

    // The uploads as the board received them: its record stamps each report when the board
    // takes it. Each upload must arrive whole (segments 01, 02, 03, ff in a row); its span runs
    // from the first segment to the last, 3 x (5 ms after a segment + 5 ms before the next write)
    // at the least.
    QFile recordFile(record);
    int received = 0;
    int torn = 0;
    std::vector<double> spans;
    long long firstMicros = -1;
    int nextSegment = 1;
    if (recordFile.open(QIODevice::ReadOnly)) {
        for (QByteArray line = recordFile.readLine(); !line.isEmpty();
             line = recordFile.readLine()) {
            ++received;
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() != 66 || fields[2] != "09")
                continue;
            const int segment = fields[3].toInt(nullptr, 16);
            const long long micros = fields[0].toLongLong();
            if (segment == 1) {
                torn += nextSegment != 1;
                firstMicros = micros;
                nextSegment = 2;
            } else if (segment == 0xff) {
                if (nextSegment == 4 && firstMicros >= 0)
                    spans.push_back(static_cast<double>(micros - firstMicros) / 1000.0);
                else
                    ++torn;
                nextSegment = 1;
            } else if (segment == nextSegment) {
                ++nextSegment;
            } else {
                ++torn;
                nextSegment = 1;
            }
        }
    }
    spans.erase(spans.begin(), spans.begin() + std::min<long>(warmup, spans.size()));
    std::sort(spans.begin(), spans.end());
    const double spanFloor = 3 * (5 + 5);
    const int expected = 1 + 4 * (warmup + uploads);

    std::printf("frame upload, 4 segments, board --report-delay 1, %d uploads:\n", uploads);
    std::printf(
        "  wall time   min %.2f ms  median %.2f ms  mean %.2f ms  p95 %.2f ms  max %.2f ms\n",
        times.front(), median, mean, p95, times.back());
    std::printf("  pacing floor 4 x (5+5) = %.0f ms; median/floor = %.3f (goal <= 1.10) %s\n",
                floorMs, median / floorMs, median / floorMs <= 1.10 ? "ok" : "MISSED");
    std::printf("  reports received by the board: %d of %d, uploads torn: %d\n", received, expected,
                torn);
    if (!spans.empty()) {
        const double spanMedian = spans[spans.size() / 2];
        std::printf(
            "  as the board received them: first to last segment min %.2f ms  median "
            "%.2f ms  max %.2f ms;\n  span floor 3 x (5+5) = %.0f ms; median/floor = "
            "%.3f (goal 1.00 to 1.10) %s\n",
            spans.front(), spanMedian, spans.back(), spanFloor, spanMedian / spanFloor,
            spanMedian / spanFloor >= 1.0 && spanMedian / spanFloor <= 1.10 ? "ok" : "MISSED");
    }
    std::printf("idle, connected, %.1f s: CPU %.3f s = %.3f%% of one core (goal < 1%%) %s\n",
                idleWall, idleCpu, 100.0 * idleCpu / idleWall,
                100.0 * idleCpu / idleWall < 1.0 ? "ok" : "MISSED");
    return received == expected && torn == 0 ? 0 : 1;
}
