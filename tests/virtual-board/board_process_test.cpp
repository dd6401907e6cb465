// Runs the qmx40xx-virtual-board program and talks to it over its socket.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_protocol.h"

// POSIX leaves it to the program to declare this variable; Board copies the environment from it.
extern char** environ;

namespace qmx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, which lets callers poll for output that has
// not been written yet.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing file gives no lines rather than an error, so a record can be polled before the board
// has created it.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Byte 0 stays zero and the given bytes start at index 1, so {0x01, 0x01} becomes 00 01 01
// followed by zeros. The list must fit in the report after that first byte.
Report Command(std::initializer_list<std::uint8_t> bytes) {
    Report report{};
    std::size_t i = 1;
    for (std::uint8_t b : bytes)
        report[i++] = b;
    return report;
}

// Owns one child process running the board program. pid_ is positive only while a started child
// has not been reaped; after that, or when the start failed, it is -1 and Wait and Stop return -1
// at once. Output goes to files named after the tag, so boards that run together in one test need
// different tags.
class Board {
public:
    // Headless unless a window is asked for; windowEnv replaces those variables of the
    // environment (an entry "NAME=" with nothing after it removes NAME).
    Board(const fs::path& dir, const fs::path& work, std::vector<std::string> args,
          const std::string& tag = "board",
          std::optional<std::vector<std::string>> windowEnv = {}) {
        std::vector<std::string> argv{QMX_VBOARD_PROGRAM};
        if (!windowEnv)
            argv.emplace_back("--headless");
        argv.insert(argv.end(), args.begin(), args.end());
        // These pointers refer to the characters inside argv's strings, so they are collected only
        // once argv is complete: another insertion could move the strings and leave the pointers
        // dangling.
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);

        std::vector<std::string> replaced{"QMX40XX_BOARD_DIR=" + dir.string()};
        if (windowEnv)
            replaced.insert(replaced.end(), windowEnv->begin(), windowEnv->end());
        auto isReplaced = [&](const char* entry) {
            for (const std::string& r : replaced) {
                // The compared length includes the equals sign, so only the exact name matches:
                // for "DISPLAY=:213" the first 8 characters, "DISPLAY=", must agree, and
                // WAYLAND_DISPLAY is left alone.
                const std::size_t name = r.find('=') + 1;
                if (std::strncmp(entry, r.c_str(), name) == 0)
                    return true;
            }
            return false;
        };
        std::vector<std::string> env;
        for (const std::string& r : replaced) {
            // An entry that ends in the equals sign is not passed on, yet isReplaced still filters
            // the inherited variable of that name, and so the child does not see it at all.
            if (r.back() != '=')
                env.push_back(r);
        }
        for (char** e = environ; *e != nullptr; ++e) {
            if (!isReplaced(*e))
                env.emplace_back(*e);
        }
        std::vector<char*> cenv;
        for (auto& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);

        out_ = work / (tag + ".out");
        err_ = work / (tag + ".err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // The program is started by its path, without a search through PATH. The file actions run
        // in the child, so the test's own standard output and error are not touched.
        const int rc = posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            pid_ = -1;
    }
    // Covers a test that leaves early through a failed assertion: the child is killed and reaped
    // before the fixture's TearDown deletes the folder it works in.
    ~Board() {
        if (pid_ > 0)
            Stop(SIGKILL);
    }

    // Waits (bounded) for the program to end; returns its exit status or -1.
    int Wait(std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            // WNOHANG makes this a poll, which is what allows the time limit. Once the child is
            // reaped its number may be given to another process, so pid_ is cleared at once. Death
            // by a signal is reported as 128 plus its number, for example 137 for SIGKILL, and so
            // differs from a normal exit with 0, 1 or 2.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // On a timeout pid_ keeps its value; Stop relies on this to see that the child is
            // still there and has to be killed.
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

    int Stop(int signal = SIGTERM) {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, signal);
        // The result of this first wait is what gets returned. A board that ignores the signal for
        // 5 s is killed below, but the caller still receives -1 and its check for status 0 fails.
        const int status = Wait();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        return status;
    }

    std::string Stdout() const { return ReadText(out_); }
    std::string Stderr() const { return ReadText(err_); }

private:
    pid_t pid_ = -1;
    fs::path out_;
    fs::path err_;
};

// Tests use the appearance of the socket file as the sign that the board has started. This works
// only if no file of that name was there before.
bool WaitForFile(const fs::path& path, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// One connection to a board. SOCK_SEQPACKET keeps message boundaries, so each send arrives as one
// message and its size can be checked. The destructor closes the descriptor, which tests use to
// hang up at a chosen point by ending a block.
class Socket {
public:
    explicit Socket(const fs::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the array holds keeps the last zero of the initialised
        // address as the terminator.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool Send(const void* data, std::size_t size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole test program.
        return ::send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }
    bool Send(const Report& report) { return Send(report.data(), report.size()); }

    // Whether a message is waiting, without taking it.
    bool Readable(std::chrono::milliseconds limit) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
    }

    // The next message, or nothing within the limit.
    std::optional<std::vector<std::uint8_t>> Receive(std::chrono::milliseconds limit = 2s) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0)
            return std::nullopt;
        // The buffer is larger than a report, so a message somewhat too long would show its real
        // size instead of being cut to the expected one.
        std::vector<std::uint8_t> buffer(256);
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        // A closed connection also wakes poll, and recv then returns 0. The caller gets nothing in
        // that case, just as after an error or a timeout.
        if (n <= 0)
            return std::nullopt;
        buffer.resize(n);
        return buffer;
    }

private:
    int fd_ = -1;
};

class BoardProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it has to be a writable copy and not a
        // pointer to the literal.
        char pattern[] = "/tmp/qmx-vboard-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_ = pattern;
        // Neither level of this path is created here. The board has to create both, and a test can
        // tell from their absence that the board gave up before reaching that step.
        dir_ = work_ / "run" / "boards";
        record_ = work_ / "record.txt";
    }
    void TearDown() override { fs::remove_all(work_); }

    fs::path SocketPath(const std::string& name = "board") const {
        // The prefix consists of the default vendor id, product id and release, so it fits only
        // boards started without --vid, --pid or --release.
        return dir_ / ("0483-5750-0200-" + name + ".sock");
    }

    // The record's lines once it holds count of them, or what it holds after 3 s.
    std::vector<std::string> RecordOnceItHolds(std::size_t count) const {
        for (int i = 0; i < 300 && ReadLines(record_).size() < count; ++i)
            std::this_thread::sleep_for(10ms);
        return ReadLines(record_);
    }

    fs::path work_;
    fs::path dir_;
    fs::path record_;
};

// The expected reply to a connect command, as a vector so that it compares directly with what
// Receive returns. Arrangement 4 gives 00 01 04 and then zeros.
std::vector<std::uint8_t> Answer(int arrangement) {
    std::vector<std::uint8_t> answer(REPORT_LENGTH, 0);
    answer[1] = 0x01;
    answer[2] = static_cast<std::uint8_t>(arrangement);
    return answer;
}

TEST_F(BoardProcess, AnswersConnectOnEveryConnectionAndRecordsReports) {
    Board board(dir_, work_, {"--arrangement", "4", "--record", record_.string()});
    ASSERT_TRUE(WaitForFile(SocketPath()));
    EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(dir_.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Two connections show that an answer goes to every connected peer and not just to the one
    // that sent the command.
    Socket reader(SocketPath());
    Socket writer(SocketPath());
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE(writer.ok());

    ASSERT_TRUE(writer.Send(Command({0x01, 0x01})));
    EXPECT_EQ(reader.Receive(), Answer(4));
    EXPECT_EQ(writer.Receive(), Answer(4));
    ASSERT_TRUE(writer.Send(Command({0x01, 0x01})));
    EXPECT_EQ(reader.Receive(), Answer(4));  // every connect is answered

    Report data{};
    // A varying pattern makes a lost or shifted byte visible in the record: index 2 holds 6 and
    // index 64 holds 192. The first two bytes are then overwritten to form a command other than
    // connect.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 3);
    data[0] = 0;
    data[1] = 0x09;
    ASSERT_TRUE(writer.Send(data));
    EXPECT_FALSE(reader.Receive(100ms)) << "only connect is answered";

    // The record is read only after the board has ended, when no more lines can be added. The two
    // connects come first, so the data report is the third line.
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_EQ(board.Stdout(), SocketPath().string() + "\n");
    const auto lines = ReadLines(record_);
    ASSERT_EQ(lines.size(), 3u);
    const std::string hex = DumpBytes(data);
    // The last character of the dump is dropped because a record line ends right after its last
    // byte.
    const std::string expected = " " + hex.substr(0, hex.size() - 1);
    const auto blank = lines[2].find(' ');
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(lines[2].substr(blank), expected);
    const std::string time = lines[2].substr(0, blank);
    EXPECT_EQ(time.find_first_not_of("0123456789"), std::string::npos) << time;
    EXPECT_LE(std::stoull(lines[1].substr(0, lines[1].find(' '))), std::stoull(time));
}

TEST_F(BoardProcess, MessagesOfAnotherSizeAreIgnoredWithANote) {
    Board board(dir_, work_, {"--record", record_.string()});
    ASSERT_TRUE(WaitForFile(SocketPath()));
    Socket socket(SocketPath());
    ASSERT_TRUE(socket.ok());
    // Both messages start with the bytes of a connect command, so only their sizes, 3 and 66
    // bytes, can be the reason that no answer comes. The single record line below shows that
    // ignored messages are not recorded either.
    const std::vector<std::uint8_t> shortConnect{0x00, 0x01, 0x01};
    std::vector<std::uint8_t> longConnect(66, 0);
    longConnect[1] = longConnect[2] = 0x01;
    ASSERT_TRUE(socket.Send(shortConnect.data(), shortConnect.size()));
    ASSERT_TRUE(socket.Send(longConnect.data(), longConnect.size()));
    EXPECT_FALSE(socket.Receive(150ms));
    ASSERT_TRUE(socket.Send(Command({0x01, 0x01})));
    EXPECT_EQ(socket.Receive(), Answer(1));
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_EQ(ReadLines(record_).size(), 1u);
    EXPECT_NE(board.Stderr().find("ignored a message of 3 bytes"), std::string::npos);
    EXPECT_NE(board.Stderr().find("ignored a message of 66 bytes"), std::string::npos);
}

TEST_F(BoardProcess, StopSignalsRemoveTheSocketFileAndEndConnections) {
    for (int signal : {SIGTERM, SIGINT}) {
        Board board(dir_, work_, {"--name", "bench"});
        ASSERT_TRUE(WaitForFile(SocketPath("bench")));
        Socket socket(SocketPath("bench"));
        ASSERT_TRUE(socket.ok());
        // Status 0 means the board handled the signal and exited by itself; dying from SIGTERM
        // would give 143 here.
        EXPECT_EQ(board.Stop(signal), 0);
        EXPECT_FALSE(fs::exists(SocketPath("bench")));
        EXPECT_FALSE(socket.Receive(1s)) << "end of file expected";
    }
}

TEST_F(BoardProcess, StaleFileIsReplacedAndALiveBoardIsNot) {
    fs::create_directories(dir_);
    // The board refuses a folder open to others, so one made by the test must be limited to its
    // owner first.
    fs::permissions(dir_, fs::perms::owner_all);
    {  // a socket file nobody listens on
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
        // bind creates the file, and closing the socket does not remove it. What stays behind
        // looks like the file of a board that ended without cleaning up.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(fs::exists(SocketPath()));
    Board board(dir_, work_, {"--arrangement", "2"});
    // The file exists already: wait for the start line instead.
    for (int i = 0; i < 500 && board.Stdout().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(board.Stdout(), SocketPath().string() + "\n");
    Socket live(SocketPath());
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.Send(Command({0x01, 0x01})));
    EXPECT_EQ(live.Receive(), Answer(2));

    // The second board has the same name and therefore the same socket path, but its own tag, so
    // that the first board's output files are not truncated. The first must go on answering, and
    // its file must survive the other's exit.
    Board second(dir_, work_, {"--arrangement", "3"}, "second");
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Stderr().find("another board is already listening"), std::string::npos);
    ASSERT_TRUE(live.Send(Command({0x01, 0x01})));
    EXPECT_EQ(live.Receive(), Answer(2));
    EXPECT_TRUE(fs::exists(SocketPath()));
}

TEST_F(BoardProcess, RefusesAFolderThatIsNotTheUsersOwn) {
    fs::create_directories(work_ / "real");
    fs::permissions(work_ / "real", fs::perms::owner_all);
    fs::create_directory_symlink(work_ / "real", work_ / "link");
    fs::create_directories(work_ / "open");
    // The mode is set explicitly because the umask would otherwise take bits away from a newly
    // created folder.
    fs::permissions(work_ / "open", fs::perms::all);
    // The link points to a folder with owner-only access, so the link itself is the only thing
    // left to object to.
    const struct {
        fs::path dir;
        std::string problem;
    } cases[] = {
        {work_ / "open", "is open to group or others (mode 0777)"},
        {work_ / "link", "is a symbolic link"},
    };
    for (const auto& c : cases) {
        Board board(c.dir, work_, {});
        EXPECT_EQ(board.Wait(), 1) << c.dir;
        EXPECT_NE(board.Stderr().find("boards folder " + c.dir.string() +
                                      " is not safe: " + c.dir.string() + " " + c.problem),
                  std::string::npos)
            << board.Stderr();
        EXPECT_FALSE(fs::exists(c.dir / "0483-5750-0200-board.sock"));
    }
}

TEST_F(BoardProcess, ConnectionOfAnotherUserIsRefused) {
    const passwd* other = ::getpwnam("nobody");
    if (::geteuid() != 0 || other == nullptr || other->pw_uid == 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Board board(dir_, work_, {});
    ASSERT_TRUE(WaitForFile(SocketPath()));
    // The child leaves through _exit in every branch, so it does not run the destructor of its
    // copy of board, which would kill the real one. Its status tells what happened: 2 if the user
    // could not be changed, 3 if connecting failed, 4 if an answer came, 0 if none did.
    const pid_t child = ::fork();
    if (child == 0) {
        // Another user's effective id at connect(), with root's file access so that the
        // private folder can be reached at all.
        if (::seteuid(other->pw_uid) != 0)
            ::_exit(2);
        ::setfsuid(0);
        Socket socket(SocketPath());
        if (!socket.ok())
            ::_exit(3);
        socket.Send(Command({0x01, 0x01}));
        // The board closes the connection: no answer, and the end of the connection.
        ::_exit(socket.Receive(1s) ? 4 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(board.Stderr().find("refused a connection of another user"), std::string::npos);

    // A connection from the board's own user must still be served after the refusal.
    Socket own(SocketPath());
    ASSERT_TRUE(own.ok());
    ASSERT_TRUE(own.Send(Command({0x01, 0x01})));
    EXPECT_EQ(own.Receive(), Answer(1));
}

TEST_F(BoardProcess, DisplayThatCannotBeOpenedEndsWithStatus1AndNoSocketFile) {
    // A display nobody serves, through the X11 plugin.
    Board board(
        dir_, work_, {}, "board",
        std::vector<std::string>{"DISPLAY=:213", "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY="});
    // Passing an environment leaves out --headless, so the program really tries to open a window.
    // The limit is twice the usual one.
    EXPECT_EQ(board.Wait(10s), 1);
    EXPECT_NE(board.Stderr().find("cannot open the display :213; use --headless"),
              std::string::npos)
        << board.Stderr();
    EXPECT_FALSE(fs::exists(SocketPath()));
}

TEST_F(BoardProcess, BadOptionsExitWithStatus2) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--arrangement", "9"}, {"--frobnicate"}, {"--vid"}}) {
        Board board(dir_, work_, args);
        EXPECT_EQ(board.Wait(), 2) << args[0];
        EXPECT_NE(board.Stderr().find(args[0]), std::string::npos) << board.Stderr();
    }
    // Bad options must be refused before anything is created on disk. Their status 2 also sets
    // them apart from failures at start, which give 1.
    EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(BoardProcess, NoAnswerAndAnswerDelay) {
    Board silent(dir_, work_, {"--name", "silent", "--no-answer"}, "silent");
    Board slow(dir_, work_, {"--name", "slow", "--answer-delay", "300"}, "slow");
    ASSERT_TRUE(WaitForFile(SocketPath("silent")));
    ASSERT_TRUE(WaitForFile(SocketPath("slow")));
    Socket toSilent(SocketPath("silent"));
    Socket toSlow(SocketPath("slow"));
    ASSERT_TRUE(toSilent.Send(Command({0x01, 0x01})));
    // The clock is read before sending, so the measured time includes the whole delay and cannot
    // come out shorter than it.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(toSlow.Send(Command({0x01, 0x01})));
    // The delayed answer does not hold up other reports meanwhile.
    ASSERT_TRUE(toSlow.Send(Command({0x05, 0x10})));
    EXPECT_EQ(toSlow.Receive(5s), Answer(1));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
    // Its connect was sent before the slow board's, so it has already had over 300 ms to answer
    // when this last wait begins.
    EXPECT_FALSE(toSilent.Receive(100ms));
}

TEST_F(BoardProcess, ReportDelayTakesOneReportPerPause) {
    Board board(dir_, work_, {"--report-delay", "100", "--record", record_.string()});
    ASSERT_TRUE(WaitForFile(SocketPath()));
    {  // the writer hangs up at once: what it wrote is still taken
        Socket socket(SocketPath());
        for (std::uint8_t value = 1; value <= 3; ++value)
            ASSERT_TRUE(socket.Send(Command({0x05, value})));
    }
    const auto lines = RecordOnceItHolds(3);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto before = std::stoull(lines[i - 1].substr(0, lines[i - 1].find(' ')));
        const auto after = std::stoull(lines[i].substr(0, lines[i].find(' ')));
        // Record times are in microseconds, so the pause of 100 ms between two reports appears as
        // a difference of at least 100000.
        EXPECT_GE(after - before, 100000u);
    }
}

// A peer that closes with the board's answer still unread resets the connection; the reports it
// wrote before are still taken, not dropped with the reset.
TEST_F(BoardProcess, WriterThatHangsUpWithAnAnswerUnreadStillHasItsReportsTaken) {
    Board board(dir_, work_, {"--report-delay", "100", "--record", record_.string()});
    ASSERT_TRUE(WaitForFile(SocketPath()));
    {
        Socket socket(SocketPath());
        ASSERT_TRUE(socket.Send(Command({0x01, 0x01})));
        ASSERT_TRUE(socket.Send(Command({0x05, 0x01})));
        ASSERT_TRUE(socket.Send(Command({0x05, 0x02})));
        // The answer comes once the probe is taken; the two reports are still queued.
        ASSERT_TRUE(socket.Readable(5s));
    }
    const auto lines = RecordOnceItHolds(3);
    ASSERT_EQ(lines.size(), 3u);
    // The last report written must be the last one recorded. The pattern begins with the blank
    // after the time, followed by byte 0 and the command.
    EXPECT_NE(lines[2].find(" 00 05 02 00"), std::string::npos) << lines[2];
}

TEST_F(BoardProcess, FloodSendsUnsolicitedReports) {
    // The test sends nothing, so whatever arrives was started by the board. Byte 1 is 0x02 in
    // these reports, which tells them from the 0x01 of a connect answer.
    Board board(dir_, work_, {"--flood", "200"});
    ASSERT_TRUE(WaitForFile(SocketPath()));
    Socket socket(SocketPath());
    for (int i = 0; i < 3; ++i) {
        const auto report = socket.Receive(2s);
        ASSERT_TRUE(report);
        ASSERT_EQ(report->size(), REPORT_LENGTH);
        EXPECT_EQ((*report)[1], 0x02);
    }
}

}  // namespace
}  // namespace qmx
