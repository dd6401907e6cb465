// The board lock's key and folder: one key per board whatever the spelling of its path, one
// folder per user whatever the environment, and a link that refuses a board whose lock cannot be
// made.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>

#include "board_lock.h"
#include "device_identity.h"
#include "link_fixture.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// A listening board socket at path; closed with the test.
struct BoardSocket {
    explicit BoardSocket(const std::string& path) : fd(::socket(AF_UNIX, SOCK_SEQPACKET, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 1), 0);
    }
    ~BoardSocket() { ::close(fd); }
    int fd;
};

HidDeviceInfo Board(const std::string& path, const std::string& serial = {}) {
    return {path, 0x0483, 0x5750, 0x0200, serial};
}

TEST(BoardLockKey, OneBoardOneKeyWhateverTheSpellingOfItsPath) {
    QTemporaryDir root;
    const std::string dir = root.path().toStdString();
    fs::create_directories(dir + "/boards/sub");
    fs::create_directory_symlink(dir + "/boards", dir + "/alias");
    BoardSocket left(dir + "/boards/left.sock");
    BoardSocket right(dir + "/boards/right.sock");
    const std::string leftKey = DeviceLockKey(Board("virtual:" + dir + "/boards/left.sock"));
    EXPECT_TRUE(leftKey.starts_with("sock-")) << leftKey;

    const struct {
        HidDeviceInfo one;
        HidDeviceInfo other;
        bool same;
    } cases[] = {
        {Board("virtual:" + dir + "/boards/left.sock"),
         Board("virtual:" + dir + "/boards/./left.sock"), true},
        {Board("virtual:" + dir + "/boards/left.sock"),
         Board("virtual:" + dir + "//boards//left.sock"), true},
        {Board("virtual:" + dir + "/boards/left.sock"),
         Board("virtual:" + dir + "/boards/sub/../left.sock"), true},
        {Board("virtual:" + dir + "/boards/left.sock"),
         Board("virtual:" + dir + "/alias/left.sock"), true},
        {Board("virtual:" + dir + "/boards/left.sock"),
         Board("virtual:" + dir + "/boards/right.sock"), false},
        // A device node: its device number.
        {Board("/dev/null"), Board("/dev/./null"), true},
        {Board("/dev/null"), Board("//dev//null"), true},
        {Board("/dev/null"), Board("/dev/zero"), false},
        // A path that cannot be looked at: the identification, serial and path without "." and
        // "//".
        {Board("/nonexistent/hidraw-left"), Board("/nonexistent/./hidraw-left"), true},
        {Board("/nonexistent/hidraw-left"), Board("/nonexistent//hidraw-left"), true},
        {Board("/nonexistent/hidraw-left"), Board("/nonexistent/hidraw-right"), false},
        {Board("/nonexistent/hidraw-left", "A"), Board("/nonexistent/hidraw-left", "B"), false},
    };
    for (const auto& c : cases) {
        const std::string one = DeviceLockKey(c.one);
        const std::string other = DeviceLockKey(c.other);
        EXPECT_EQ(one == other, c.same)
            << c.one.path << " " << one << " / " << c.other.path << " " << other;
        for (const std::string& key : {one, other})
            EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                      std::string::npos)
                << key;
    }
    EXPECT_TRUE(DeviceLockKey(Board("/dev/null")).starts_with("node-"));
}

// Copies started with other runtime or boards folders meet in one lock folder, which is never the
// shared temporary folder itself.
TEST(BoardLockFolder, TheSameForEveryEnvironmentOfTheUser) {
    const char* keptRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = keptRuntime ? keptRuntime : "";
    const QString first = DefaultLockFolder();
    for (const char* value : {"/tmp", "/somewhere/else", ""}) {
        ::setenv("XDG_RUNTIME_DIR", value, 1);
        ::setenv("QMX40XX_BOARD_DIR", value, 1);
        EXPECT_EQ(DefaultLockFolder(), first) << value;
    }
    if (keptRuntime)
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("QMX40XX_BOARD_DIR");
    const QString uid = QString::number(::getuid());
    EXPECT_TRUE(first == QStringLiteral("/run/user/%1/qmx40xx/locks").arg(uid) ||
                first == QStringLiteral("/tmp/qmx40xx-%1/locks").arg(uid))
        << first.toStdString();
}

// The link never drives a board whose lock cannot be made: it says why in the log.
class LinkLockFolder : public test::LinkTest {};

TEST_F(LinkLockFolder, ABoardWhoseLockCannotBeMadeIsNotUsed) {
    QTemporaryDir root;
    const QString open = root.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(open.toLocal8Bit().constData(), 0777);
    AddBoard();
    link->SetBoardLockFolder(open);
    link->Open();
    EXPECT_FALSE(link->present);
    EXPECT_TRUE(WaitForEntry(
        QStringLiteral(
            "The board /dev/hidraw-board is not used: no lock can be made (lock folder %1 is not "
            "safe: %1 is open to group or others (mode 0777)).")
            .arg(open)))
        << Entries().join('\n').toStdString();
    EXPECT_TRUE(Written().empty());
}

}  // namespace
}  // namespace qmx
