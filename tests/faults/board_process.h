// The virtual board program as a child process: started with fork and exec, known by its PID,
// stopped or killed by signal, and killed by the kernel if the test itself dies. fork rather
// than QProcess: ThreadSanitizer follows it, while QProcess's vfork-style start leaves it with a
// wrong view of the parent's locks (false data races in the parent afterwards).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qmx::test {

class BoardProcess {
public:
    BoardProcess() = default;
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;
    ~BoardProcess() { Stop(); }

    // Starts program with args and waits until it prints the socket path it listens on.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               int timeoutMs = 5000) {
        Stop();
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The board ends with the test, even when the test is killed or aborts.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            dup2(out[1], STDOUT_FILENO);
            execv(program.c_str(), raw.data());
            _exit(127);
        }
        close(out[1]);
        if (pid_ < 0) {
            close(out[0]);
            pid_ = -1;
            return false;
        }
        out_ = out[0];
        socketPath.clear();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char c;
            if (read(out_, &c, 1) != 1)
                return false;  // ended before it listened
            if (c == '\n')
                return true;
            socketPath.push_back(c);
        }
        return false;
    }

    // Sends sig and reaps the process (SIGKILL: an unplug without any goodbye).
    void Kill(int sig = SIGKILL) {
        if (pid_ <= 0)
            return;
        kill(pid_, sig);
        Reap(3000);
    }

    // SIGTERM, then SIGKILL if it has not ended within timeoutMs.
    void Stop(int timeoutMs = 3000) {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        if (!Reap(timeoutMs)) {
            kill(pid_, SIGKILL);
            Reap(3000);
        }
    }

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    std::string socketPath;

private:
    bool Reap(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || r < 0)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        if (out_ >= 0)
            close(out_);
        out_ = -1;
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace qmx::test
