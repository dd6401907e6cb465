// Prints the time and memory of exporting 400 frames of a 4034 (12 x 16, random levels) as an
// animated GIF with 25-pixel cells, in the grid's look and in the LED look, as "Export as animated
// GIF..." and qmxctl export-gif do it (drawn, encoded and saved through the safe save routine).
// Each export runs in a child process of its own, so that one look's peak memory does not hide
// the other's: the figure is the child's peak resident memory, and how much the export added to
// what the child held before it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <chrono>
#include <cstdio>
#include <random>

#include "frame_store.h"
#include "gif_export.h"

namespace {

constexpr int kRuns = 3;

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One export in this process; prints one line.
int ExportOnce(qmx::PictureLook look, const QString& path) {
    qmx::CFrameStore store;
    std::mt19937 random(4034);
    for (int f = 0; f < qmx::FRAME_COUNT; ++f) {
        for (std::uint8_t& value : store.Frame(0, f))
            value = static_cast<std::uint8_t>(random() & 0xff);
    }
    qmx::GifExportOptions options;
    options.count = qmx::FRAME_COUNT;
    options.look = look;
    const long before = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    QString error;
    const bool ok = qmx::WriteAnimatedGif(store, 0, options, path, error);
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long peak = PeakKb();
    if (!ok) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("  %-5s %8.1f ms  peak %6.1f MB (export added %5.1f MB)  file %5.2f MB\n",
                look == qmx::PictureLook::Led ? "LED" : "grid", ms, peak / 1024.0,
                (peak - before) / 1024.0, QFileInfo(path).size() / (1024.0 * 1024.0));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main() {
    const QString dir =
        QDir::temp().filePath(QStringLiteral("qmx-led-look-bench-%1").arg(getpid()));
    QDir().mkpath(dir);
    std::printf("400 frames of 12 x 16, 25 px cells, as an animated GIF (%d runs each)\n", kRuns);
    int status = 0;
    for (int run = 0; run < kRuns; ++run) {
        for (qmx::PictureLook look : {qmx::PictureLook::Grid, qmx::PictureLook::Led}) {
            const QString path =
                QDir(dir).filePath(QStringLiteral("%1-%2.gif")
                                       .arg(look == qmx::PictureLook::Led ? "led" : "grid")
                                       .arg(run));
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0)
                _exit(ExportOnce(look, path));
            int childStatus = 0;
            if (child < 0 || waitpid(child, &childStatus, 0) != child || childStatus != 0)
                status = 1;
            QFile::remove(path);
        }
    }
    QDir().rmdir(dir);
    return status;
}
