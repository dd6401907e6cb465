// Prints how long the UI thread is kept from its event loop while the tool does long work, in
// process and offscreen: the largest gap of a 1 ms heartbeat timer on the UI thread from the menu
// command until its job has ended, and how long the job took, for
//   idle       nothing at all for 4 s (what the machine's own load costs the heartbeat);
//   pictures   Export pictures of 400 frames of the largest chip (12 x 16) with their sheet;
//   sparse     Load Data of a 2 GiB sparse file (refused after its first bytes);
//   gif        Export as animated GIF of the same 400 frames at the default cell size;
// then the time and peak resident memory of `qmxctl export-png` and `qmxctl export-gif` for the
// same 400 frames.
// Usage: long_work_figures [--runs N]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chusb_utils.h"
#include "edit_menu.h"
#include "fake_hid_backend.h"
#include "frame_range_dialog.h"
#include "frame_store.h"
#include "gif_export_dialog.h"
#include "heartbeat.h"
#include "job_runner.h"
#include "main_form.h"
#include "pattern_file.h"
#include "scripted_user_prompts.h"

using qmx::CMainForm;

namespace {

struct Figure {
    double stallMs;
    double jobMs;
};

// Starts a job through `command` and waits for its end with the heartbeat running.
Figure Measure(CMainForm& form, Heartbeat& heartbeat, const std::function<void()>& command) {
    QTest::qWait(200);  // let the window settle
    heartbeat.Start();
    QElapsedTimer job;
    job.start();
    command();
    // A real event loop (QTest::qWaitFor sleeps between its turns).
    QEventLoop loop;
    QObject::connect(&form.Jobs(), &qmx::JobRunner::Finished, &loop, &QEventLoop::quit);
    if (form.Jobs().Busy())
        loop.exec();
    const double jobMs = static_cast<double>(job.nsecsElapsed()) / 1e6;
    return {heartbeat.Stop(), jobMs};
}

// The same heartbeat with nothing to do: what the machine itself costs the UI thread.
Figure Idle(Heartbeat& heartbeat, int ms) {
    QTest::qWait(200);
    heartbeat.Start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return {heartbeat.Stop(), static_cast<double>(ms)};
}

void Print(const char* what, std::vector<Figure> figures, bool job = true) {
    std::printf("%s: longest UI stall of each run", what);
    for (const Figure& figure : figures)
        std::printf(" %.1f", figure.stallMs);
    std::sort(figures.begin(), figures.end(),
              [](const Figure& a, const Figure& b) { return a.stallMs < b.stallMs; });
    std::printf(" ms; median %.1f ms", figures[figures.size() / 2].stallMs);
    if (job)
        std::printf(" (goal < 16 ms); job %.0f ms", figures[figures.size() / 2].jobMs);
    std::printf("\n");
}

// One run of qmxctl: wall time, and peak resident memory through GNU time (the rusage of a child
// of this process would count the copy of this process before the exec).
bool MeasureQmxctl(const QTemporaryDir& dir, const QStringList& args) {
    const QStringList command = QStringList{QStringLiteral(QMXCTL_PROGRAM)} + args;
    const QString gnuTime = QStringLiteral("/usr/bin/time");
    const QString peakFile = dir.filePath("peak.txt");
    const bool withTime = QFile::exists(gnuTime);
    QProcess qmxctl;
    QElapsedTimer wall;
    wall.start();
    if (withTime)
        qmxctl.start(gnuTime, QStringList{"-f", "%M", "-o", peakFile} + command);
    else
        qmxctl.start(command.front(), command.mid(1));
    if (!qmxctl.waitForFinished(120000) || qmxctl.exitCode() != 0) {
        std::fprintf(stderr, "long_work_figures: qmxctl %s failed\n", qPrintable(args.front()));
        return false;
    }
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    QFile peak(peakFile);
    if (withTime && peak.open(QIODevice::ReadOnly)) {
        std::printf(
            "qmxctl %s, 400 frames of 4034: %.2f s, peak resident memory %.1f MB "
            "(goal < 100 MB)\n",
            qPrintable(args.front()), seconds, peak.readAll().trimmed().toDouble() / 1024.0);
    } else {
        std::printf("qmxctl %s, 400 frames of 4034: %.2f s (no %s for its memory)\n",
                    qPrintable(args.front()), seconds, qPrintable(gnuTime));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    qmx::ScriptedUserPrompts prompts;
    qmx::ScopedPrompts scoped(prompts);
    qmx::LinkOptions options;
    options.backend = std::make_shared<qmx::FakeHidBackend>();  // no board: nothing to send
    auto link = std::make_unique<qmx::CHUSBUtils>(options);
    auto form = std::make_unique<CMainForm>(link.get());
    form->show();

    // 400 frames of chip type 0 that do not compress to nothing.
    std::mt19937 random(400);
    for (auto& value : qmx::FrameStore().Table(0))
        value = static_cast<std::uint8_t>(random());

    Heartbeat heartbeat;
    std::vector<Figure> idle;
    for (int run = 0; run < runs; ++run)
        idle.push_back(Idle(heartbeat, 4000));
    Print("idle for 4 s, nothing running (the machine's own share)", idle, false);

    std::vector<Figure> pictures;
    for (int run = 0; run < runs; ++run) {
        const QString out = dir.filePath(QStringLiteral("pictures-%1").arg(run));
        QDir().mkpath(out);
        prompts.SetModalHandler([](QDialog& dialog) {
            static_cast<qmx::CFrameRangeDialog&>(dialog).ToSpin()->setValue(400);
            return int(QDialog::Accepted);
        });
        prompts.QueueFileName(out + QStringLiteral("/frames.png"));
        pictures.push_back(Measure(*form, heartbeat,
                                   [&] { form->EditMenu()->ExportPicturesAction()->trigger(); }));
        QDir(out).removeRecursively();
    }
    Print("export of 400 pictures (12 x 16) and their sheet", pictures);

    const std::filesystem::path sparse = dir.filePath("sparse.kovi").toStdString();
    std::ofstream{sparse};
    std::filesystem::resize_file(sparse, std::uintmax_t{2} << 30);
    std::vector<Figure> refusals;
    for (int run = 0; run < runs; ++run) {
        prompts.QueueFileName(QString::fromStdString(sparse.string()));
        refusals.push_back(Measure(*form, heartbeat, [&] { form->OnLoadData(); }));
    }
    if (prompts.Messages().size() != static_cast<std::size_t>(runs)) {
        std::fprintf(stderr, "long_work_figures: the sparse file was not refused\n");
        return 1;
    }
    Print("Load Data of a 2 GiB sparse file, refused", refusals);

    std::vector<Figure> gifs;
    for (int run = 0; run < runs; ++run) {
        const QString out = dir.filePath(QStringLiteral("show-%1.gif").arg(run));
        prompts.SetModalHandler([](QDialog& dialog) {
            static_cast<qmx::CGifExportDialog&>(dialog).CountSpin()->setValue(400);
            return int(QDialog::Accepted);
        });
        prompts.QueueFileName(out);
        gifs.push_back(
            Measure(*form, heartbeat, [&] { form->EditMenu()->ExportGifAction()->trigger(); }));
        QFile::remove(out);
    }
    Print("Export as animated GIF of 400 frames (12 x 16, 25 px cells)", gifs);

    // qmxctl on the same frames.
    const QString pattern = dir.filePath("frames.kovi");
    if (!qmx::SavePatternFile(pattern.toStdString(), qmx::FrameStore(), 0).ok())
        return 1;
    QDir().mkpath(dir.filePath("qmxctl"));
    if (!MeasureQmxctl(dir, {"export-png", "--chip", "4034", pattern, "--out",
                             dir.filePath("qmxctl/f.png")}) ||
        !MeasureQmxctl(
            dir, {"export-gif", "--chip", "4034", pattern, "--out", dir.filePath("qmxctl/f.gif")}))
        return 1;
    std::printf("qmxctl export-gif wrote %lld bytes\n",
                static_cast<long long>(QFileInfo(dir.filePath("qmxctl/f.gif")).size()));

    form->close();
    form.reset();
    link->Shutdown();
    return 0;
}
