// Trust in the boards folder and in the peer of a board connection, and the one-report rule of
// the board connection, from the folder check up to the link's log.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "board_paths.h"
#include "board_trust.h"
#include "chusb_utils.h"
#include "command_protocol.h"
#include "hid_transport.h"
#include "plain_text_log_target.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the account "nobody" only when the tests run as root, because changing a file's owner and
// switching user need root. Null tells the caller to leave its other-user checks out. The record
// is the C library's static storage: don't free it, and copy what you need before another account
// lookup.
const passwd* OtherUser() {
    const passwd* nobody = ::getpwnam("nobody");
    return ::geteuid() == 0 && nobody != nullptr && nobody->pw_uid != 0 ? nobody : nullptr;
}

// Binding creates the socket file, and closing the descriptor leaves it there, so the temporary
// folder has to clear it away. The caller owns the descriptor. SOCK_SEQPACKET keeps message
// boundaries, so one send arrives as one message with its own length.
int Listen(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

class BoardTrustTest : public ::testing::Test {
protected:
    std::string Root() const { return root_.path().toStdString(); }
    // The mode is set in a separate step because the umask would cut bits from a new folder: 0777
    // under umask 022 would become 0755. Only the last folder of the name gets the mode; missing
    // parents keep what the umask leaves them.
    std::string MakeFolder(const std::string& name, mode_t mode) const {
        const std::string path = Root() + "/" + name;
        fs::create_directories(path);
        ::chmod(path.c_str(), mode);
        return path;
    }

    QTemporaryDir root_;
};

TEST_F(BoardTrustTest, FolderIsTrustedOnlyWhenItIsTheUsersOwnAndClosed) {
    // The check covers the folders below base on the way to dir, not just dir. In the qmx40xx-7
    // row, boards itself is 0700, yet the expected problem names its 0777 parent.
    struct Case {
        std::string dir;
        std::string base;
        std::string problem;  // empty: trusted
    };
    const std::string root = Root();
    MakeFolder("own", 0700);
    MakeFolder("open", 0777);
    MakeFolder("group", 0750);
    MakeFolder("real", 0700);
    fs::create_directory_symlink(root + "/real", root + "/link");
    std::ofstream(root + "/file") << "x";
    // The fallback layout: a folder the program would create, made first by somebody else.
    MakeFolder("tmp/qmx40xx-7", 0777);
    MakeFolder("tmp/qmx40xx-7/boards", 0700);
    MakeFolder("xdg/qmx40xx", 0700);
    MakeFolder("xdg/qmx40xx/boards", 0700);
    // A folder that does not exist is expected to raise no problem. Expected texts are compared
    // whole, so each must name the exact folder at fault and its octal mode.
    std::vector<Case> cases = {
        {root + "/own", root, ""},
        {root + "/missing", root, ""},
        {root + "/open", root, root + "/open is open to group or others (mode 0777)"},
        {root + "/group", root, root + "/group is open to group or others (mode 0750)"},
        {root + "/link", root, root + "/link is a symbolic link"},
        {root + "/file", root, root + "/file is not a folder"},
        {root + "/tmp/qmx40xx-7/boards", root + "/tmp",
         root + "/tmp/qmx40xx-7 is open to group or others (mode 0777)"},
        {root + "/xdg/qmx40xx/boards", root + "/xdg", ""},
    };
    // Added behind the fixed rows, so the index used at the end of the test stays valid, and left
    // out when not running as root.
    if (const passwd* other = OtherUser()) {
        const std::string theirs = MakeFolder("theirs", 0700);
        ASSERT_EQ(::chown(theirs.c_str(), other->pw_uid, other->pw_gid), 0);
        cases.push_back(
            {theirs, root,
             theirs + " belongs to another user (uid " + std::to_string(other->pw_uid) + ")"});
    }
    for (const Case& c : cases)
        EXPECT_EQ(BoardFolderProblem({c.dir, c.base}), c.problem) << c.dir;
    // Row 2 is the "open" folder. The trailing slash must not change the verdict or show up in the
    // message. Moving the rows breaks this index.
    EXPECT_EQ(BoardFolderProblem(PlaceOfFolder(root + "/open/")), cases[2].problem);
}

TEST_F(BoardTrustTest, BoardMakesItsFoldersPrivateAndNothingInsideAnUnsafeOne) {
    const std::string base = MakeFolder("tmp", 0755);
    ::umask(0);
    // With the umask at 0, nothing but the function itself can make the new folders private. An
    // empty result means success.
    EXPECT_EQ(MakeTrustedBoardFolder({base + "/qmx40xx-7/boards", base}), "");
    ::umask(022);
    struct stat info {};
    ASSERT_EQ(::stat((base + "/qmx40xx-7").c_str(), &info), 0);
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so the intermediate
    // folder must be exactly 0700, not merely closed to others.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    MakeFolder("tmp/qmx40xx-8", 0777);
    EXPECT_EQ(MakeTrustedBoardFolder({base + "/qmx40xx-8/boards", base}),
              "boards folder " + base + "/qmx40xx-8/boards is not safe: " + base +
                  "/qmx40xx-8 is open to group or others (mode 0777)");
    EXPECT_FALSE(fs::exists(base + "/qmx40xx-8/boards"));
}

TEST_F(BoardTrustTest, UnsafeFolderListsNoBoardAndTheLinkSaysSoOnce) {
    const std::string folder = MakeFolder("boards", 0777);
    // A real listener with a matching name, so the folder's mode is the one thing that keeps it
    // from being found.
    const int board = Listen(folder + "/0483-5750-0200-bench.sock");
    LinkOptions options;
    options.backend = MakeVirtualBoardBackend(folder);
    CHUSBUtils link(options);
    auto log = std::make_shared<PlainTextLogTarget>();
    link.SetLogTarget(log);
    link.SetVendorId(0x0483);
    link.SetProductId(0x5750);
    link.SetVersionNumber(0x0200);

    // Built with the program's own helper: this test counts how often the line appears and does
    // not pin its wording.
    const QString line =
        QString::fromStdString(IgnoredBoardFolderLine(folder, folder + " is open to group or "
                                                                       "others (mode 0777)"));
    link.Open();
    link.Open();
    // Both searches must have logged their result before the count below means anything; checked
    // earlier, a second copy of the line could still be on its way.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log->Text().count(QStringLiteral("No device found.")) == 2; }));
    EXPECT_EQ(log->Text().count(line), 1) << log->Text().toStdString();
    EXPECT_FALSE(link.present.load());

    ::chmod(folder.c_str(), 0700);
    // The same link now finds the same listener, so the folder's state has to be examined again on
    // a later search, not remembered from the first.
    link.Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.present.load(); }));
    ::close(board);
}

// A listener that another user set up under a board's name is refused by the peer check; a
// socket file of another user is not listed.
TEST_F(BoardTrustTest, BoardsOfAnotherUserAreNeitherListedNorOpened) {
    const passwd* other = OtherUser();
    if (other == nullptr)
        GTEST_SKIP() << "needs root to run a listener as another user";
    const std::string folder = MakeFolder("boards", 0700);
    const std::string path = folder + "/0483-5750-0200-fake.sock";
    // Bound here, before the fork, so the socket file belongs to the user running the test. The
    // child alone calls listen() under the other account, which leaves the peer's credentials as
    // the reason for refusal.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Carries one byte from the child once it is listening, so the connection below is not tried
    // too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child inherits the bound socket. It changes its group before its user, because once it
    // has given up root it could no longer change the group. It then pauses, keeping the socket
    // open after the parent closes its own copy.
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
        // The peer's credentials are those of the process that called listen().
        if (::setgid(other->pw_gid) == 0 && ::setuid(other->pw_uid) == 0 && ::listen(fd, 4) == 0)
            [[maybe_unused]]
            auto n = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    // Ends the listener however the test ends.
    const std::shared_ptr<void> reaper(nullptr, [child, ready](void*) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
    });
    ::close(fd);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    int error = 0;
    const auto handle =
        MakeVirtualBoardBackend(folder)->Open("virtual:" + path, HidOpenMode::Read, &error);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(error, EPERM);

    // A socket file that belongs to another user is no board of ours.
    const std::string theirs = folder + "/0483-5750-0200-theirs.sock";
    // The reverse case: this process listens, so the peer would match, but the file is handed to
    // the other user.
    const int theirFd = Listen(theirs);
    ASSERT_EQ(::lchown(theirs.c_str(), other->pw_uid, other->pw_gid), 0);
    const auto devices = MakeVirtualBoardBackend(folder)->Enumerate();
    // Just the first file is listed, although its listener runs as the other user: listing goes by
    // the file's owner, and the peer is checked on opening.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].path, "virtual:" + path);
    EXPECT_EQ(MakeVirtualBoardBackend(folder)->Open("virtual:" + theirs, HidOpenMode::Read, &error),
              nullptr);
    EXPECT_EQ(error, EPERM);
    ::close(theirFd);
}

TEST_F(BoardTrustTest, MessagesThatAreNotOneReportAreIgnoredAndNamedInDebugMode) {
    const std::string folder = MakeFolder("boards", 0700);
    const int listener = Listen(folder + "/0483-5750-0200-bench.sock");
    LinkOptions options;
    options.backend = MakeVirtualBoardBackend(folder);
    options.keepAlivePeriod = 10s;
    options.readPollInterval = 10ms;
    CHUSBUtils link(options);
    auto log = std::make_shared<PlainTextLogTarget>();
    link.SetLogTarget(log);
    link.SetVendorId(0x0483);
    link.SetProductId(0x5750);
    link.SetVersionNumber(0x0200);
    link.traceEnabled = true;
    link.Open();
    // Takes the link's first connection, the one it reads from; the answers below are sent into
    // it.
    const int readSide = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(readSide, 0);

    // A connect answer for chip 4065, cut short or padded: never taken as the answer.
    for (const std::size_t size : {std::size_t{3}, std::size_t{66}, std::size_t{100000}}) {
        // The sizes are the shortest message that can hold bytes 1 and 2, one byte more than a
        // 65-byte report, and one far larger. The log must give the full size even for 100000, so
        // the length can't simply be what fitted a report buffer.
        std::vector<std::uint8_t> message(size, 0);
        message[1] = 0x01;
        message[2] = 0x04;
        ASSERT_EQ(::send(readSide, message.data(), message.size(), 0), static_cast<ssize_t>(size));
        // Waiting for each entry before the next send ensures that all three messages have been
        // read when readiness is checked after the loop.
        const QString entry =
            QStringLiteral("Ignored input [%1]bytes: not one report of 65 bytes.").arg(size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return log->Text().contains(entry); }))
            << log->Text().toStdString();
    }
    EXPECT_FALSE(link.boardReady.load());

    // The same two bytes in a message of exactly 65 bytes, the rest zero, now count as the answer.
    // This shows that length alone ruled out the earlier ones and that they did not break the
    // connection.
    Report answer{};
    answer[1] = 0x01;
    answer[2] = 0x04;
    ASSERT_EQ(::send(readSide, answer.data(), answer.size(), 0), 65);
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.boardReady.load(); }));
    ::close(readSide);
    ::close(listener);
}

}  // namespace
}  // namespace qmx
