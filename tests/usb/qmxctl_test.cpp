// qmxctl against emulated boards: list, send to the board chosen by serial, a node the user may
// not open, and doctor. qmxctl inherits the testbed through this process's environment.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include "../model/as_normal_user.h"
#include "chusb_utils.h"
#include "command_protocol.h"
#include "emulated_boards.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;

struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs qmxctl in the C locale with a boards folder of its own (no virtual boards), optionally as
// an ordinary user.
ProgramRun Qmxctl(const QStringList& args, bool asNormalUser = false) {
    QTemporaryDir runtime;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    env.remove("LANG");
    env.remove("QMX40XX_BOARD_DIR");
    if (asNormalUser) {
        env.remove("XDG_RUNTIME_DIR");
        const auto user = NormalUserIds();
        process.setChildProcessModifier([user] {
            if (!user || ::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 ||
                ::setuid(user->uid) != 0)
                ::_exit(125);
        });
    } else {
        env.insert("XDG_RUNTIME_DIR", runtime.path());
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QMX_QMXCTL), args);
    ProgramRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Bytes ReportOf(const std::string& text) {
    const Report report = FrameOutputReport(HexTextToBytes(text));
    return Bytes(report.begin(), report.end());
}

QString Node(EmulatedBoards& boards, int index) {
    return QString::fromStdString(boards.Board(index).node);
}

// Only the evaluation board's VID, PID and release are listed, each board once, with what it
// reports, whatever the locale; boards plugged in or pulled out between runs come and go.
TEST(UsbQmxctl, ListsEvaluationBoardsAsTheyComeAndGo) {
    EmulatedBoards boards;
    const int eval = boards.Add({});
    boards.Add({.release = 0x0100, .serial = "OLD-0100"});
    const int accented =
        boards.Add({.serial = "QMX-Ä7", .product = "Prüfplatine µ ✓", .usages = 2});
    boards.Add({.productId = 0x5740, .serial = "OTHER"});
    const QString evalLine =
        Node(boards, eval) + " 0483:5750 0200 serial=QMX-0001 product=QMX40XX Evaluation Board\n";
    const QString accentedLine =
        Node(boards, accented) +
        QString::fromUtf8(" 0483:5750 0200 serial=QMX-Ä7 product=Prüfplatine µ ✓\n");
    ProgramRun run = Qmxctl({"list"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, evalLine + accentedLine);

    boards.Unplug(eval);
    const int added = boards.HotPlug({.serial = "QMX-0003"});
    run = Qmxctl({"list"});
    EXPECT_EQ(run.out, accentedLine + Node(boards, added) +
                           " 0483:5750 0200 serial=QMX-0003 product=QMX40XX Evaluation Board\n");
    boards.Unplug(accented);
    boards.Unplug(added);
    run = Qmxctl({"list"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
}

// list --json gives what a board reports as valid JSON whatever it holds: quotes, backslashes and
// control characters (an escape sequence for the terminal among them) in its serial number and
// product string are escaped.
TEST(UsbQmxctl, ListJsonEscapesWhatTheBoardReports) {
    EmulatedBoards boards;
    const int board = boards.Add({.serial = "Q\"\\\t\x1b[31m", .product = "Board \"A\""});
    const ProgramRun run = Qmxctl({"list", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(),
              "[\n  {\"path\": \"" + Node(boards, board).toStdString() +
                  R"(", "vid": "0483", "pid": "5750", "release": "0200", )"
                  R"("serial": "Q\"\\\t\u001b[31m", "product": "Board \"A\"", )"
                  R"("holder": null})"
                  "\n]\n");
}

// Two boards: send reaches the one chosen by serial with the exact report, the other hears nothing.
TEST(UsbQmxctl, SendReachesTheBoardChosenBySerial) {
    EmulatedBoards boards;
    const int first = boards.Add({.serial = "QMX-0001"});
    const int second = boards.Add({.serial = "QMX-0002"});
    boards.AnswerConnects(second, 4);
    const ProgramRun run =
        Qmxctl({"send", "--board", "QMX-0002", "--timeout", "3000", "06 00", "05 80"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    boards.StopAnswering();
    EXPECT_EQ(boards.TakeOutputs(), (std::vector<Bytes>{ReportOf("06 00"), ReportOf("05 80")}));
    EXPECT_EQ(boards.NextOutput(first, 50ms), std::nullopt);
}

// A node the user may not open: send says how to install the udev rule, doctor says why the
// board cannot be used; both exit 1.
TEST(UsbQmxctl, NodeTheUserMayNotOpenNamesTheUdevRule) {
    // The emulated node belongs to the user running the tests; only root can run qmxctl as another.
    if (::geteuid() != 0 || !NormalUserIds())
        GTEST_SKIP() << "needs root and an ordinary user to run as";
    // A checkout in a folder closed to other users (a private temporary folder) keeps the
    // ordinary user from starting the program at all.
    if (RunAsNormalUser([] { return std::to_string(::access(QMX_QMXCTL, X_OK)); }) != "0")
        GTEST_SKIP() << "the ordinary user may not run " << QMX_QMXCTL;
    EmulatedBoards boards;
    const int board = boards.Add({});
    boards.DenyAccess(board);
    ProgramRun run = Qmxctl({"send", "--timeout", "500", "06 00"}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(kPermissionHint))) << run.err.toStdString();
    run = Qmxctl({"doctor", "--timeout", "500"}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains(Node(boards, board) +
                                 " release 0200 serial=QMX-0001 product=QMX40XX "
                                 "Evaluation Board: cannot be opened: Permission denied"))
        << run.out.toStdString();
}

// doctor lists every board of the VID and PID, probes the ones the tool would use and names the
// chip of the one that answers.
TEST(UsbQmxctl, DoctorReportsTheBoardsAndTheChipThatAnswered) {
    EmulatedBoards boards;
    const int eval = boards.Add({});
    const int old = boards.Add({.release = 0x0100, .serial = "OLD-0100"});
    boards.AnswerConnects(eval, 3);
    ProgramRun run = Qmxctl({"doctor", "--timeout", "3000"});
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    for (const QString& line :
         {QString("USB boards (0483:5750): 2"),
          "  " + Node(boards, eval) +
              " release 0200 serial=QMX-0001 product=QMX40XX Evaluation Board: opens",
          "  " + Node(boards, old) +
              " release 0100 serial=OLD-0100 product=QMX40XX Evaluation "
              "Board: not release 0200, the tool leaves it out",
          "  " + Node(boards, eval) + ": answered: arrangement code 3, chip 4052",
          QString("result: 1 board(s) answered")}) {
        EXPECT_TRUE(run.out.split('\n').contains(line)) << line.toStdString() << "\n"
                                                        << run.out.toStdString();
    }
    boards.StopAnswering();
    run = Qmxctl({"doctor", "--timeout", "300"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        run.out.contains(Node(boards, eval) + ": no answer to the connect probe within 300 ms"))
        << run.out.toStdString();
}

}  // namespace
}  // namespace qmx::test
