// Figures of play in step on several boards (qmx::InStepPlayer, as `qmxctl play --all` drives
// it): N virtual boards at --report-delay 1 (a full-speed USB interrupt endpoint) play a 4-segment
// frame at interval 1 (30 ms). From the boards' records:
//  - the spread of each upload's first report over the boards (latest minus earliest receive
//    time): median, p95 and worst;
//  - the period from one upload's first report to the next on the boards, against a single board
//    playing alone and against a single board's pacing floor: a 5 ms lead pause and 4 x (5 ms
//    before each write + 5 ms after each segment) = 45 ms, above the 30 ms interval.
// The boards' records count from each board's own start; each board's clock is matched to this
// program's by a few connect probes written straight to its socket before the playback (the
// smallest difference between write and record time).
// Usage: in_step_spread_bench [--boards N] [--uploads K] [--board PATH]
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
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "chusb_utils.h"
#include "data_commands.h"
#include "in_step_player.h"
#include "plain_text_log_target.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

struct Board {
    QString name;
    QString record;
    QString socket;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<CHUSBUtils> link;
    double offsetMs = 0;  // record time - this program's time, in ms since epoch_
};

const Clock::time_point epoch = Clock::now();

double Now() {
    return Ms(Clock::now() - epoch).count();
}

void RunEventsFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

int Fail(const char* what) {
    std::fprintf(stderr, "in_step_spread_bench: %s\n", what);
    return 1;
}

// Record lines as (ms since the board started, report bytes 1 and 2).
struct Line {
    double ms;
    int code;
    int segment;
};
std::vector<Line> ReadRecord(const QString& path) {
    std::vector<Line> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 66)
            lines.push_back({fields[0].toLongLong() / 1000.0, fields[2].toInt(nullptr, 16),
                             fields[3].toInt(nullptr, 16)});
    }
    return lines;
}

// Writes connect probes straight to the board and finds the difference between its record's
// clock and this program's.
bool MatchClock(Board& board, int probes) {
    const auto backend = qmx::MakeSystemBackend();
    int error = 0;
    auto handle =
        backend->Open(("virtual:" + board.socket).toStdString(), qmx::HidOpenMode::Write, &error);
    if (!handle)
        return false;
    const qmx::Report report =
        qmx::FrameOutputReport(qmx::HexTextToBytes(qmx::BuildCommand(qmx::CMD_CONNECT, "")));
    std::vector<double> sent;
    for (int i = 0; i < probes; ++i) {
        sent.push_back(Now());
        if (handle->Write(report, std::chrono::milliseconds(1000)) < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<Line> lines;
    for (int i = 0; i < 100 && static_cast<int>(lines.size()) < probes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = ReadRecord(board.record);
    }
    if (static_cast<int>(lines.size()) < probes)
        return false;
    double offset = 1e18;
    for (int i = 0; i < probes; ++i)
        offset = std::min(offset, lines[i].ms - sent[i]);
    board.offsetMs = offset;
    return true;
}

struct Result {
    std::vector<double> spreads;  // per upload, ms
    std::vector<double> periods;  // per board and upload after the first, ms
    int uploadsSeen = 0;
};

// Plays uploads frames on the boards and reads what their records say.
Result Play(std::vector<Board*> boards, int uploads) {
    const std::vector<std::string> texts = [] {
        std::vector<std::uint8_t> frame(192);
        std::iota(frame.begin(), frame.end(), 0);
        return qmx::BuildDataCommands(qmx::DATA_CODE_PWM_FRAME, frame, 16);
    }();
    std::vector<qmx::InStepBoard> players;
    for (Board* b : boards)
        players.push_back({b->name.toStdString(), b->link.get(), [&texts](int) { return texts; }});
    qmx::InStepPlayer player(players, {std::chrono::milliseconds(30), std::chrono::milliseconds(5),
                                       std::chrono::milliseconds(5)});
    QEventLoop loop;
    QObject::connect(&player, &qmx::InStepPlayer::Finished, &loop, &QEventLoop::quit);
    QObject::connect(&player, &qmx::InStepPlayer::BoardDropped, &player,
                     [](const QString&, const QString& text) {
                         std::fprintf(stderr, "%s\n", text.toUtf8().constData());
                     });
    player.Start(
        0, [](int f) { return f; }, uploads - 1);
    loop.exec();
    RunEventsFor(std::chrono::milliseconds(200));

    Result result;
    std::vector<std::vector<double>> firsts;  // per board: first report of each upload, our clock
    for (Board* b : boards) {
        std::vector<double> at;
        for (const Line& line : ReadRecord(b->record)) {
            if (line.code == 0x09 && line.segment == 0x01)
                at.push_back(line.ms - b->offsetMs);
        }
        // Earlier runs on the same board come first in its record.
        if (static_cast<int>(at.size()) > uploads)
            at.erase(at.begin(), at.end() - uploads);
        firsts.push_back(at);
    }
    const std::size_t common = std::min_element(firsts.begin(), firsts.end(), [](auto& a, auto& b) {
                                   return a.size() < b.size();
                               })->size();
    result.uploadsSeen = static_cast<int>(common);
    for (std::size_t k = 0; k < common; ++k) {
        double lo = 1e18, hi = -1e18;
        for (const auto& at : firsts) {
            lo = std::min(lo, at[k]);
            hi = std::max(hi, at[k]);
            if (k > 0)
                result.periods.push_back(at[k] - at[k - 1]);
        }
        result.spreads.push_back(hi - lo);
    }
    return result;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 8;
    int uploads = 200;
    QString boardProgram = QStringLiteral(QMX_VIRTUAL_BOARD);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--boards")
            count = std::max(2, args[i + 1].toInt());
        else if (args[i] == "--uploads")
            uploads = std::max(10, args[i + 1].toInt());
        else if (args[i] == "--board")
            boardProgram = args[i + 1];
    }
    constexpr int kProbes = 8;

    QTemporaryDir folder;
    qputenv("QMX40XX_BOARD_DIR", folder.path().toLocal8Bit());
    std::vector<Board> boards(count);
    for (int i = 0; i < count; ++i) {
        Board& b = boards[i];
        b.name = QStringLiteral("b%1").arg(i);
        b.record = folder.path() + "/" + b.name + ".txt";
        b.socket = folder.path() + "/0483-5750-0200-" + b.name + ".sock";
        b.process = std::make_unique<QProcess>();
        b.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        b.process->start(boardProgram, {"--headless", "--name", b.name, "--report-delay", "1",
                                        "--record", b.record});
    }
    for (Board& b : boards) {
        for (int i = 0; i < 250 && !QFile::exists(b.socket); ++i)
            QThread::msleep(20);
        if (!QFile::exists(b.socket))
            return Fail("a virtual board did not start");
        if (!MatchClock(b, kProbes))
            return Fail("a board's clock could not be matched");
    }
    QObject notify;
    for (Board& b : boards) {
        b.link = std::make_unique<CHUSBUtils>();
        b.link->SetNotifyWindow(&notify);
        b.link->SetLogTarget(std::make_shared<qmx::PlainTextLogTarget>());
        b.link->SetVendorId(0x0483);
        b.link->SetProductId(0x5750);
        b.link->SetVersionNumber(0x0200);
        b.link->SetBoardChoice(("virtual:" + b.socket).toStdString());
        b.link->Open();
        b.link->SendCommand(qmx::BuildCommand(qmx::CMD_CONNECT, ""), false, false, false);
    }
    for (int i = 0; i < 100; ++i) {
        if (std::all_of(boards.begin(), boards.end(),
                        [](const Board& b) { return b.link->boardReady.load(); }))
            break;
        RunEventsFor(std::chrono::milliseconds(20));
    }
    for (const Board& b : boards) {
        if (!b.link->boardReady)
            return Fail("a virtual board did not answer");
    }

    std::vector<Board*> all;
    for (Board& b : boards)
        all.push_back(&b);
    const Result alone = Play({all.front()}, uploads);
    const Result together = Play(all, uploads);

    for (Board& b : boards) {
        b.link->Shutdown();
        b.process->terminate();
        if (!b.process->waitForFinished(3000))
            b.process->kill();
    }

    const double floorMs = 5 + 4 * (5 + 5);
    std::printf(
        "play in step, %d boards at --report-delay 1, interval 1 (30 ms), 4-segment frames, "
        "%d uploads (%d seen on every board):\n",
        count, uploads, together.uploadsSeen);
    std::printf(
        "  spread of each upload's first report over the boards: median %.2f ms  p95 %.2f "
        "ms  worst %.2f ms\n",
        Quantile(together.spreads, 0.5), Quantile(together.spreads, 0.95),
        Quantile(together.spreads, 1.0));
    std::printf(
        "  against a single board's pacing floor of 5 + 4 x (5+5) = %.0f ms: median/floor "
        "= %.3f, worst/floor = %.3f (goal: worst below one step) %s\n",
        floorMs, Quantile(together.spreads, 0.5) / floorMs,
        Quantile(together.spreads, 1.0) / floorMs,
        Quantile(together.spreads, 1.0) < floorMs ? "ok" : "MISSED");
    std::printf(
        "  period between uploads on a board: %d boards median %.2f ms (p95 %.2f ms); one "
        "board alone median %.2f ms (p95 %.2f ms); floor %.0f ms\n",
        count, Quantile(together.periods, 0.5), Quantile(together.periods, 0.95),
        Quantile(alone.periods, 0.5), Quantile(alone.periods, 0.95), floorMs);
    return together.uploadsSeen == uploads && alone.uploadsSeen == uploads ? 0 : 1;
}
