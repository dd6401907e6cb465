// Prints the tool's figures, measured offscreen against a virtual board process:
//   start-up    process start to the main window shown, and resident memory then;
//   upload      one frame upload (4 segments) until the board has taken the last report, against
//               the pacing floor of 4 x (5 ms + 5 ms), with the board at --report-delay 1;
//   playback    interval 6 over 100 ticks: mean period against 180 ms, drift, and CPU.
// Usage: app_figures [--ticks N]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "brightness_form.h"
#include "chusb_utils.h"
#include "frame_store.h"
#include "main_form.h"
#include "status_light.h"

using namespace std::chrono;
using qmx::CMainForm;

namespace {

double ProcessAgeMs() {
    // Field 22 of /proc/self/stat: start time in clock ticks since boot.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    const double startTicks = std::stod(fields.at(19));
    std::ifstream uptimeFile("/proc/uptime");
    double uptime = 0;
    uptimeFile >> uptime;
    return (uptime - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
    }
    return 0;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads the board's record as it grows: microseconds since the board started, then the bytes.
class RecordReader {
public:
    explicit RecordReader(const QString& path) : file_(path) {}

    // Lines recorded so far.
    const std::vector<std::pair<long long, std::string>>& Lines() {
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly))
            return lines_;
        pending_ += file_.readAll();
        int end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            const int blank = line.indexOf(' ');
            if (blank > 0) {
                lines_.emplace_back(line.left(blank).toLongLong(),
                                    line.mid(blank + 1).toStdString());
            }
        }
        return lines_;
    }

private:
    QFile file_;
    QByteArray pending_;
    std::vector<std::pair<long long, std::string>> lines_;
};

}  // namespace

int main(int argc, char** argv) {
    int ticks = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--ticks")
            ticks = std::max(2, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("QMX40XX_BOARD_DIR", dir.path().toUtf8());

    QApplication app(argc, argv);
    // Start-up: no board yet, as a user without one starts the tool.
    auto link = std::make_unique<qmx::CHUSBUtils>();
    auto form = std::make_unique<CMainForm>(link.get());
    form->show();
    QCoreApplication::processEvents();
    const double startupMs = ProcessAgeMs();
    const long rssKb = ResidentKb();
    std::printf("start-up to window shown: %.0f ms (goal < 300 ms)\n", startupMs);
    std::printf("resident memory after start-up: %.1f MB (goal < 80 MB)\n", rssKb / 1024.0);

    const QString record = dir.filePath("record.txt");
    QProcess board;
    board.start(QStringLiteral(QMX_VIRTUAL_BOARD),
                {"--headless", "--report-delay", "1", "--record", record});
    if (!board.waitForStarted(3000) || !board.waitForReadyRead(3000)) {
        std::fprintf(stderr, "app_figures: the virtual board did not start\n");
        return 1;
    }
    if (!QTest::qWaitFor([&] { return form->Status() == qmx::ConnectStatus::Connected; }, 5000)) {
        std::fprintf(stderr, "app_figures: the tool did not connect\n");
        return 1;
    }
    link->WaitWhileBusy(seconds(1));
    QTest::qWait(100);

    // Upload: from the start of an upload until the board has recorded its last segment.
    qmx::CBrightnessForm& pwm = *form->PwmPage();
    RecordReader reader(record);
    std::vector<double> ratios;
    for (int round = 0; round < 20; ++round) {
        const std::size_t before = reader.Lines().size();
        const auto start = steady_clock::now();
        pwm.UploadFrame();
        while (reader.Lines().size() < before + 4) {
            QThread::usleep(200);
        }
        const double ms = duration<double, std::milli>(steady_clock::now() - start).count();
        ratios.push_back(ms / 40.0);
        QTest::qWait(20);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "frame upload (4 segments, --report-delay 1): median %.1f ms, ratio to the "
        "40 ms pacing floor %.3f (best %.3f, worst %.3f; goal <= 1.10)\n",
        ratios[ratios.size() / 2] * 40.0, ratios[ratios.size() / 2], ratios.front(), ratios.back());

    // Playback at interval 6: the first segment of every frame marks its tick on the board.
    pwm.LoopEndSpin()->setValue(399);
    pwm.IntervalSpin()->setValue(6);
    const std::size_t before = reader.Lines().size();
    const double cpuStart = CpuSeconds();
    const auto wallStart = steady_clock::now();
    pwm.OnPlayStop();
    std::vector<long long> tickTimes;
    (void)QTest::qWaitFor(
        [&] {
            tickTimes.clear();
            const auto& lines = reader.Lines();
            for (std::size_t i = before; i < lines.size(); ++i) {
                if (lines[i].second.rfind("00 09 01", 0) == 0)
                    tickTimes.push_back(lines[i].first);
            }
            return static_cast<int>(tickTimes.size()) > ticks;
        },
        (ticks + 5) * 200);
    const double wall = duration<double>(steady_clock::now() - wallStart).count();
    const double cpu = CpuSeconds() - cpuStart;
    pwm.OnPlayStop();
    if (tickTimes.size() < 3) {
        std::fprintf(stderr, "app_figures: playback did not reach the board\n");
        return 1;
    }
    // The first upload is the Play click itself; ticks follow.
    std::vector<double> periods;
    for (std::size_t i = 2; i < tickTimes.size(); ++i) {
        periods.push_back((tickTimes[i] - tickTimes[i - 1]) / 1000.0);
    }
    double sum = 0;
    for (double p : periods)
        sum += p;
    const double mean = sum / static_cast<double>(periods.size());
    const double drift =
        (tickTimes.back() - tickTimes[1]) / 1000.0 - 180.0 * static_cast<double>(periods.size());
    std::printf(
        "playback at interval 6 over %zu ticks: mean period %.2f ms against 180 ms "
        "(%+.2f%%; goal within 2%%), total drift %+.1f ms\n",
        periods.size(), mean, (mean / 180.0 - 1.0) * 100.0, drift);
    std::printf("tool CPU while playing: %.2f%% of one core (goal < 5%%)\n", cpu / wall * 100.0);

    form->close();
    form.reset();
    link->Shutdown();
    board.terminate();
    board.waitForFinished(3000);
    return 0;
}
