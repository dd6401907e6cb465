// qmxctl and virtual boards as child processes for the tests of qmxctl's board sub-commands: a
// private boards folder, boards started with a record, each board's start on the test's clock (the
// moment it printed its socket path, when its record's clock starts), qmxctl run with its standard
// output read line by line (or closed) and its standard error kept, and the records read back.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../faults/board_process.h"

namespace qmx::test {

using Clock = std::chrono::steady_clock;

struct Received {
    Clock::time_point at;              // on the test's clock
    std::vector<std::uint8_t> report;  // the 65 bytes
};

struct VirtualBoard {
    std::string name;
    std::string record;
    Clock::time_point started;
    std::unique_ptr<BoardProcess> process = std::make_unique<BoardProcess>();

    // The record once it holds at least count reports (up to 2 s): qmxctl may end before the
    // board has taken its last report.
    std::vector<Received> Reports(std::size_t count = 0) const {
        std::vector<Received> reports;
        for (int attempt = 0; attempt < 40; ++attempt) {
            reports.clear();
            QFile file(QString::fromStdString(record));
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : file.readAll().split('\n')) {
                    const QList<QByteArray> fields = line.trimmed().split(' ');
                    if (fields.size() != 66)
                        continue;
                    Received r{started + std::chrono::microseconds(fields[0].toLongLong()), {}};
                    for (int i = 1; i < 66; ++i)
                        r.report.push_back(static_cast<std::uint8_t>(fields[i].toInt(nullptr, 16)));
                    reports.push_back(std::move(r));
                }
            }
            if (reports.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return reports;
    }
};

struct QmxctlRun {
    int status = -1;
    std::vector<std::string> out;  // standard output, line by line
    std::string err;
};

class QmxctlBoards {
public:
    QmxctlBoards() { setenv("QMX40XX_BOARD_DIR", dir.path().toLocal8Bit().constData(), 1); }

    VirtualBoard& StartBoard(const std::string& name, int arrangement,
                             std::vector<std::string> options = {}) {
        auto& board = boards.emplace_back();
        board.name = name;
        board.record = Path(name + ".record");
        std::vector<std::string> args{
            "--headless", "--name",    name, "--arrangement", std::to_string(arrangement),
            "--record",   board.record};
        args.insert(args.end(), options.begin(), options.end());
        started = board.process->Start(QMX_VIRTUAL_BOARD, args) && started;
        board.started = Clock::now();
        return board;
    }

    std::string Path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // Runs qmxctl with args; onLine sees each line of its standard output as it comes. With
    // closeStdout, qmxctl starts with descriptor 1 closed.
    QmxctlRun Run(const std::vector<std::string>& args,
                  const std::function<void(const std::string&)>& onLine = {},
                  bool closeStdout = false) {
        QmxctlRun run;
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return run;
        const std::string errPath = Path("qmxctl.err");
        std::vector<std::string> argv{QMXCTL};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
            if (closeStdout)
                close(STDOUT_FILENO);
            else
                dup2(out[1], STDOUT_FILENO);
            execv(raw[0], raw.data());
            _exit(127);
        }
        close(out[1]);
        FILE* stream = fdopen(out[0], "r");
        char* line = nullptr;
        std::size_t size = 0;
        for (ssize_t n; (n = getline(&line, &size, stream)) > 0;) {
            run.out.emplace_back(line, line[n - 1] == '\n' ? n - 1 : n);
            if (onLine)
                onLine(run.out.back());
        }
        free(line);
        fclose(stream);
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QFile err(QString::fromStdString(errPath));
        if (err.open(QIODevice::ReadOnly))
            run.err = err.readAll().toStdString();
        return run;
    }

    QTemporaryDir dir;
    std::deque<VirtualBoard> boards;
    bool started = true;
};

}  // namespace qmx::test
