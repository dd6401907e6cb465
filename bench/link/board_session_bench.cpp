// Figures of the board session's life against virtual boards at --report-delay 1:
//  - play in step on three boards at interval 1 (30 ms), one of which is stopped (SIGSTOP) in the
//    middle of the playback: how long the others pause (the longest gap between two uploads
//    started on them, less their usual gap) against the write time limit plus one period;
//  - a switch from board A to board B and straight back to A while A is still writing an upload
//    (A is slow: --report-delay 20): the longest stall of the UI thread (a 1 ms heartbeat), how
//    long the two searches take, and whether A is taken back each time.
// Usage: board_session_bench [--limit MS] [--uploads K] [--switches N] [--board PATH]
#include <signal.h>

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
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "chusb_utils.h"
#include "data_commands.h"
#include "in_step_player.h"
#include "plain_text_log_target.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Owns its board process: if main returns early, the QProcess destructor kills the program, so no
// virtual board outlives the bench.
struct Board {
    QString name;
    QString socket;
    std::unique_ptr<QProcess> process;
};

// Waits in a local event loop rather than sleeping, so timers and queued signals of this thread
// still arrive during the wait.
void RunEventsFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls about every 2 ms while events run. The condition is tested once more after the deadline,
// so one that came true in the last slice still counts.
template <typename Pred>
bool RunEventsUntil(Pred pred, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!pred() && Clock::now() < end)
        RunEventsFor(std::chrono::milliseconds(2));
    return pred();
}

int Fail(const char* what) {
    std::fprintf(stderr, "board_session_bench: %s\n", what);
    return 1;
}

// Sorts its own copy and takes index q * n, rounded down and held to the last element. For 199
// gaps, q = 0.5 reads index 99, the middle one, and q = 1.0 gives 199, held to 198, the largest.
// An empty list gives 0.
double Quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

bool StartBoard(Board& b, const QString& program, const QString& folder, const QString& name,
                int reportDelay) {
    b.name = name;
    // The three number groups repeat the vendor, product and version numbers that MakeLink sets;
    // the wait below and Connect both depend on this exact path.
    b.socket = folder + "/0483-5750-0200-" + name + ".sock";
    b.process = std::make_unique<QProcess>();
    b.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    b.process->start(
        program, {"--headless", "--name", name, "--report-delay", QString::number(reportDelay)});
    // The socket file is the sign that the board is up. The wait blocks the thread for at most 250
    // x 20 ms = 5 s.
    for (int i = 0; i < 250 && !QFile::exists(b.socket); ++i)
        QThread::msleep(20);
    return QFile::exists(b.socket);
}

// Takes notify as a plain pointer; both callers declare it before the link, so it is destroyed
// after it.
std::unique_ptr<CHUSBUtils> MakeLink(QObject* notify, std::chrono::milliseconds limit) {
    qmx::LinkOptions options;
    options.writeTimeLimit = limit;
    auto link = std::make_unique<CHUSBUtils>(options);
    link->SetNotifyWindow(notify);
    link->SetLogTarget(std::make_shared<qmx::PlainTextLogTarget>());
    link->SetVendorId(0x0483);
    link->SetProductId(0x5750);
    link->SetVersionNumber(0x0200);
    return link;
}

// The board must be chosen before Open, which takes no argument of its own. True means that
// boardReady was set within 3 s, while events ran.
bool Connect(CHUSBUtils& link, const QString& socket) {
    link.SetBoardChoice(("virtual:" + socket).toStdString());
    link.Open();
    link.SendCommand(qmx::BuildCommand(qmx::CMD_CONNECT, ""), false, false, true);
    return RunEventsUntil([&] { return link.boardReady.load(); }, std::chrono::seconds(3));
}

// One 12 x 16 frame with the values 0 to 191, already built as command texts, so that building
// them takes no time during the playback.
std::vector<std::string> FrameTexts() {
    std::vector<std::uint8_t> frame(192);
    std::iota(frame.begin(), frame.end(), 0);
    return qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, frame, 16);
}

// Three boards play in step; the last is stopped after stopAfter uploads. Returns the gaps
// between consecutive upload starts (the player's FrameStarted) and the upload at which the
// stopped board was dropped (-1: never).
struct StallResult {
    std::vector<double> gaps;
    int droppedAt = -1;
    std::string dropText;
};

// The last board in the list is the one stopped. A failed connect returns an empty result, and
// main recognises that by the missing gaps.
StallResult PlayWithAStall(std::vector<Board>& boards, std::chrono::milliseconds limit, int uploads,
                           int stopAfter) {
    QObject notify;
    std::vector<std::unique_ptr<CHUSBUtils>> links;
    std::vector<qmx::InStepBoard> players;
    const std::vector<std::string> texts = FrameTexts();
    for (Board& b : boards) {
        links.push_back(MakeLink(&notify, limit));
        links.back()->SetAbandonOnFailure(true);
        if (!Connect(*links.back(), b.socket))
            return {};
        // The callback holds texts by reference, so texts has to outlive the player. It gives the
        // same upload for every frame number.
        players.push_back(
            {b.name.toStdString(), links.back().get(), [&texts](int) { return texts; }});
    }
    qmx::InStepPlayer player(players, {std::chrono::milliseconds(30), std::chrono::milliseconds(5),
                                       std::chrono::milliseconds(5)});
    StallResult result;
    std::vector<Clock::time_point> started;
    // The time is taken before the signal is sent, so the kill call does not delay its own time
    // stamp. SIGSTOP freezes the process without ending it: its socket stays open, but nothing
    // reads from it any more.
    QObject::connect(&player, &qmx::InStepPlayer::FrameStarted, &player, [&](int step, int) {
        started.push_back(Clock::now());
        if (step == stopAfter)
            ::kill(static_cast<pid_t>(boards.back().process->processId()), SIGSTOP);
    });
    QObject::connect(&player, &qmx::InStepPlayer::BoardDropped, &player,
                     [&](const QString&, const QString& text) {
                         // Counts the uploads started so far, so a drop after 25 starts is stored
                         // as 25.
                         result.droppedAt = static_cast<int>(started.size());
                         result.dropText = text.toStdString();
                     });
    QEventLoop loop;
    QObject::connect(&player, &qmx::InStepPlayer::Finished, &loop, &QEventLoop::quit);
    player.Start(
        0, [](int f) { return f; }, uploads - 1);
    // Returns at Finished. The stopped board is continued right after it, because a stopped
    // process does not act on the terminate request in main and would use up the whole wait there.
    loop.exec();
    ::kill(static_cast<pid_t>(boards.back().process->processId()), SIGCONT);
    // n starts give n - 1 gaps, so a single start leaves the list empty.
    for (std::size_t k = 1; k < started.size(); ++k)
        result.gaps.push_back(Ms(started[k] - started[k - 1]).count());
    for (auto& link : links)
        link->Shutdown(std::chrono::seconds(2));
    return result;
}

struct SwitchResult {
    std::vector<double> stalls;    // longest heartbeat gap per switch, ms
    std::vector<double> searches;  // the two Open calls together, ms
    int takenBack = 0;
    bool namedItself = false;
};

// Switches from the slow board A to B and straight back while A writes an upload.
SwitchResult SwitchAndBack(Board& a, Board& b, int switches) {
    QObject notify;
    QTemporaryDir locks;
    auto link = MakeLink(&notify, std::chrono::milliseconds(1000));
    auto log = std::make_shared<qmx::PlainTextLogTarget>();
    // Replaces the target set by MakeLink with one kept here, whose text can be searched after the
    // last switch.
    link->SetLogTarget(log);
    // A lock folder of its own keeps this run apart from other programs' board locks. It is
    // declared before the link and so is removed after it.
    link->SetBoardLockFolder(locks.path());
    SwitchResult result;
    // The result then has takenBack at 0, which never equals switches (at least 1), so main ends
    // with a failure.
    if (!Connect(*link, a.socket))
        return result;
    const std::vector<std::string> texts = FrameTexts();
    // The heartbeat: the longest time between two of its ticks is the longest UI stall.
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    Clock::time_point last = Clock::now();
    double longest = 0;
    // The ticks come from the thread that calls Open, so whatever blocks that thread delays the
    // next tick and shows up as a longer gap.
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, Ms(now - last).count());
        last = now;
    });
    for (int i = 0; i < switches; ++i) {
        std::vector<qmx::SendStep> steps;
        for (const std::string& text : texts)
            steps.push_back({text, std::chrono::milliseconds(0), std::chrono::milliseconds(5)});
        link->SendSeries(qmx::SendJobKind::FrameUpload, std::move(steps), true, true);
        // The wait has to be shorter than the upload, or the switch would find A idle and measure
        // nothing of interest.
        RunEventsFor(std::chrono::milliseconds(10));  // A is writing the upload
        // Both are reset for each switch, so neither the wait above nor the previous round counts
        // as a stall.
        last = Clock::now();
        longest = 0;
        heartbeat.start();
        const auto began = Clock::now();
        // Control does not return to this event loop between the two Open calls, so their blocking
        // times add up in one gap: 12 ms and 8 ms would show as at least 20 ms.
        link->SetBoardChoice(("virtual:" + b.socket).toStdString());
        link->Open();
        link->SetBoardChoice(("virtual:" + a.socket).toStdString());
        link->Open();
        result.searches.push_back(Ms(Clock::now() - began).count());
        // Checked before any further events run here, so it tells what the second Open itself
        // achieved.
        if (link->DeviceInUse() &&
            link->DeviceInUse()->path == ("virtual:" + a.socket).toStdString())
            ++result.takenBack;
        // Connects again and lets the link settle before the next round. The heartbeat keeps
        // running, so stalls while reconnecting count too. A timeout after 5 s is not reported
        // here; the loop simply goes on.
        link->SendCommand(qmx::BuildCommand(qmx::CMD_CONNECT, ""), false, false, true);
        RunEventsUntil([&] { return link->boardReady.load() && !link->writeBusy.load(); },
                       std::chrono::seconds(5));
        heartbeat.stop();
        result.stalls.push_back(longest);
    }
    // The log holds the text of all switches, so one search at the end is enough. This process's
    // own number in it means that the link met a lock held by its own program.
    result.namedItself = log->Text().contains(
        QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid()));
    link->Shutdown(std::chrono::seconds(2));
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int limitMs = 1000;
    int uploads = 200;
    int switches = 20;
    QString boardProgram = QStringLiteral(QMX_VIRTUAL_BOARD);
    const QStringList args = app.arguments();
    // Options are read in pairs. An unknown one is skipped with its value, and a last one without
    // a value is ignored. Text that is no number reads as 0 and is raised to the minimum:
    // "--uploads abc" gives 40, still well past the stop at upload 20.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--limit")
            limitMs = std::max(10, args[i + 1].toInt());
        else if (args[i] == "--uploads")
            uploads = std::max(40, args[i + 1].toInt());
        else if (args[i] == "--switches")
            switches = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--board")
            boardProgram = args[i + 1];
    }
    QTemporaryDir folder;
    // Must be set before the boards start, since they inherit the environment.
    qputenv("QMX40XX_BOARD_DIR", folder.path().toLocal8Bit());

    std::vector<Board> players(3);
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (!StartBoard(players[i], boardProgram, folder.path(), QStringLiteral("p%1").arg(i), 1))
            return Fail("a virtual board did not start");
    }
    const auto limit = std::chrono::milliseconds(limitMs);
    const StallResult stall = PlayWithAStall(players, limit, uploads, 20);
    if (stall.gaps.empty())
        return Fail("the boards did not answer");
    // The median stands for the undisturbed pace, as the one long gap at the stop hardly moves it.
    const double usual = Quantile(stall.gaps, 0.5);
    const double worst = Quantile(stall.gaps, 1.0);
    // With the default limit this is 1030 ms. A longest gap of 1020 ms against a usual 45 ms is a
    // pause of 975 ms, which passes.
    const double bound = limitMs + 30.0;
    std::printf(
        "play in step, 3 boards at --report-delay 1, interval 1 (30 ms), %d uploads, board %s "
        "stopped (SIGSTOP) after upload 20, write time limit %d ms:\n",
        uploads, players.back().name.toUtf8().constData(), limitMs);
    std::printf("  dropped at upload %d: %s\n", stall.droppedAt, stall.dropText.c_str());
    std::printf(
        "  gap between upload starts on the others: usual (median) %.2f ms, longest %.2f ms; "
        "pause beyond the usual gap %.2f ms against limit + one period = %.0f ms %s\n",
        usual, worst, worst - usual, bound, worst - usual <= bound ? "ok" : "MISSED");

    Board slow, other;
    if (!StartBoard(slow, boardProgram, folder.path(), QStringLiteral("slow"), 20) ||
        !StartBoard(other, boardProgram, folder.path(), QStringLiteral("other"), 1))
        return Fail("a virtual board did not start");
    const SwitchResult sw = SwitchAndBack(slow, other, switches);
    std::printf(
        "switch from a slow board (--report-delay 20, writing a 4-segment upload) to another and "
        "straight back, %d times:\n",
        switches);
    std::printf("  taken back %d of %d times; our own process named as holder: %s\n", sw.takenBack,
                switches, sw.namedItself ? "yes (MISSED)" : "never");
    std::printf(
        "  longest UI-thread stall (1 ms heartbeat) per switch: median %.2f ms, worst %.2f ms; "
        "the two searches together: median %.2f ms, worst %.2f ms\n",
        Quantile(sw.stalls, 0.5), Quantile(sw.stalls, 1.0), Quantile(sw.searches, 0.5),
        Quantile(sw.searches, 1.0));

    // Pointers, because a Board owns its process and cannot be copied into the list. Each board
    // gets 3 s to end by itself before it is killed.
    for (Board* b : {&players[0], &players[1], &players[2], &slow, &other}) {
        b->process->terminate();
        if (!b->process->waitForFinished(3000))
            b->process->kill();
    }
    // The exit code is 0 only if the stopped board was dropped, the pause kept to the bound, A
    // came back at every switch and the log never named this process.
    return stall.droppedAt >= 0 && worst - usual <= bound && sw.takenBack == switches &&
                   !sw.namedItself
               ? 0
               : 1;
}
