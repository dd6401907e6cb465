#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>

#include "board_menu.h"
#include "board_title.h"
#include "chusb_utils.h"
#include "device_identity.h"
#include "fake_hid_backend.h"
#include "plain_text_log_target.h"
#include "scripted_user_prompts.h"
#include "single_instance.h"

namespace qmx {
namespace {

constexpr const char* kLeft = "/dev/hidraw-left";
constexpr const char* kRight = "/dev/hidraw-right";

HidDeviceInfo Board(const std::string& path) {
    return {path, 0x0483, 0x5750, 0x0200};
}

QString LockPath(const QTemporaryDir& dir, const std::string& path) {
    return BoardLockFileName(dir.path(), DeviceLockKey(Board(path)));
}

// A link over a fake backend that locks its boards in the test's folder, as the tool's link does.
class BoardLocks : public ::testing::Test {
protected:
    std::unique_ptr<CHUSBUtils> MakeLink(const std::string& choice = {}) {
        LinkOptions options;
        options.backend = fake;
        auto link = std::make_unique<CHUSBUtils>(options);
        link->SetNotifyWindow(&window);
        link->SetVendorId(0x0483);
        link->SetProductId(0x5750);
        link->SetVersionNumber(0x0200);
        link->SetBoardChoice(choice);
        link->SetBoardLockFolder(dir.path());
        return link;
    }
    void AddBoard(const std::string& path) { fake->AddDevice({path, 0x0483, 0x5750, 0x0200}); }
    static std::string InUse(const CHUSBUtils& link) {
        return link.DeviceInUse() ? link.DeviceInUse()->path : std::string("(none)");
    }

    QTemporaryDir dir;
    QObject window;
    std::shared_ptr<FakeHidBackend> fake = std::make_shared<FakeHidBackend>();
};

TEST_F(BoardLocks, ASocketLeftByAKilledBoardIsNoBoardToStartOn) {
    AddBoard(kLeft);
    AddBoard(kRight);
    fake->SetOpenError(kRight, HidOpenMode::Read, ECONNREFUSED);  // nobody listens there
    auto first = MakeLink();
    first->Open();
    ASSERT_EQ(InUse(*first), kLeft);
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped(prompts);
    auto second = MakeLink();
    EXPECT_FALSE(ClaimSingleInstance(*second));
    ASSERT_EQ(prompts.Messages().size(), 1u);
}

TEST_F(BoardLocks, AChoiceNamingTwoBoardsIsRefusedAtStart) {
    fake->AddDevice({kLeft, 0x0483, 0x5750, 0x0200, "dup", "left"});
    fake->AddDevice(
        {"virtual:/run/boards/0483-5750-0200-dup@SN2.sock", 0x0483, 0x5750, 0x0200, "SN2", "dup"});
    auto link = MakeLink("dup");
    std::ostringstream err;
    EXPECT_EQ(RefuseAmbiguousChoice(*link, err), 2);
    EXPECT_NE(err.str().find("more than one board matches 'dup'"), std::string::npos);
    // Later searches take neither of them either.
    link->Open();
    EXPECT_FALSE(link->present);
    EXPECT_FALSE(RefuseAmbiguousChoice(*MakeLink(kLeft), err).has_value());
}

TEST_F(BoardLocks, TwoCopiesTakeTwoBoardsAndNeverTheSameOne) {
    AddBoard(kLeft);
    AddBoard(kRight);
    auto first = MakeLink();
    first->Open();
    EXPECT_EQ(InUse(*first), kLeft);

    // The second copy passes over the board the first holds and takes the next one.
    auto second = MakeLink();
    EXPECT_TRUE(ClaimSingleInstance(*second));
    second->Open();
    EXPECT_EQ(InUse(*second), kRight);

    // A third copy finds both held: refused, naming each board and its holder.
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped(prompts);
    auto third = MakeLink();
    EXPECT_FALSE(ClaimSingleInstance(*third));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    const QString holder = QStringLiteral("%1 (process %2)")
                               .arg(QCoreApplication::applicationName())
                               .arg(QCoreApplication::applicationPid());
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("The board is in use by another program.\n"
                             "The board /dev/hidraw-left is in use by %1.\n"
                             "The board /dev/hidraw-right is in use by %1.")
                  .arg(holder));
    third->Open();
    EXPECT_FALSE(third->present);

    // A copy aimed at a held board is refused although another board is free.
    first.reset();
    auto aimed = MakeLink(kRight);
    EXPECT_FALSE(ClaimSingleInstance(*aimed));
    EXPECT_TRUE(ClaimSingleInstance(*MakeLink(kLeft)));

    // The board in use goes: its lock goes with it, and the board is free for another copy.
    fake->RemoveDevice(kRight);
    second->Open();
    AddBoard(kRight);
    EXPECT_FALSE(aimed->HolderOf({kRight, 0x0483, 0x5750, 0x0200}).has_value());
    aimed->Open();
    EXPECT_EQ(InUse(*aimed), kRight);
}

// A board has one name: the refusal at start and the log line of a board another program holds
// say what the window title says and what the board's Board menu entry begins with.
TEST_F(BoardLocks, ABoardHasOneNameInTheLockLinesTheTitleAndTheMenu) {
    auto device = [](std::string path, std::string serial, std::string product) {
        return HidDeviceInfo{std::move(path),   0x0483, 0x5750, 0x0200, std::move(serial),
                             std::move(product)};
    };
    const HidDeviceInfo evb1 = device("/dev/hidraw-1", "QX-0001", "QMX EVB");
    const struct {
        const char* what;
        std::vector<HidDeviceInfo> present;  // the first is held by another copy
        std::string name;
    } cases[] = {
        {"a virtual board",
         {device("virtual:/run/b/0483-5750-0200-alpha@SN-A.sock", "SN-A", "alpha")},
         "alpha"},
        {"a USB board with product and serial", {evb1}, "QMX EVB"},
        {"a USB board with a serial only", {device("/dev/hidraw-2", "QX-0002", "")}, "QX-0002"},
        {"a USB board with neither", {device("/dev/hidraw-3", "", "")}, "/dev/hidraw-3"},
        {"two USB boards of one product",
         {evb1, device("/dev/hidraw-4", "QX-0004", "QMX EVB")},
         "QMX EVB \xC2\xB7 QX-0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HidDeviceInfo& held = c.present.front();
        fake = std::make_shared<FakeHidBackend>();
        for (const HidDeviceInfo& board : c.present)
            fake->AddDevice(board);
        auto holder = MakeLink(held.path);
        holder->Open();
        ASSERT_EQ(InUse(*holder), held.path);

        const QString line = QStringLiteral("The board %1 is in use by %2 (process %3).")
                                 .arg(QString::fromStdString(c.name))
                                 .arg(QCoreApplication::applicationName())
                                 .arg(QCoreApplication::applicationPid());
        ScriptedUserPrompts prompts;
        ScopedPrompts scoped(prompts);
        auto aimed = MakeLink(held.path);
        auto log = std::make_shared<PlainTextLogTarget>();
        aimed->SetLogTarget(log);
        EXPECT_FALSE(ClaimSingleInstance(*aimed));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_TRUE(prompts.Messages()[0].text.contains(line))
            << prompts.Messages()[0].text.toStdString();
        aimed->Open();
        EXPECT_TRUE(log->Text().contains(line)) << log->Text().toStdString();

        EXPECT_EQ(BoardTitleName("", held, c.present), c.name);
        EXPECT_TRUE(CBoardMenu::EntryText(held).startsWith(QString::fromStdString(c.name)))
            << CBoardMenu::EntryText(held).toStdString();
    }
}

// A FIFO at a board's lock path (planted, or left by anything) neither blocks the start nor the
// search: the board is passed over and the next one taken.
TEST_F(BoardLocks, ABoardWhoseLockPathIsAFifoIsPassedOverAtOnce) {
    AddBoard(kLeft);
    AddBoard(kRight);
    ASSERT_EQ(::mkfifo(LockPath(dir, kLeft).toLocal8Bit(), 0600), 0);
    auto link = MakeLink();
    EXPECT_TRUE(ClaimSingleInstance(*link));
    link->Open();
    EXPECT_EQ(InUse(*link), kRight);
}

TEST(BoardLockText, TheToolsOwnRefusalKeepsItsMessage) {
    const struct {
        std::vector<HeldBoard> held;
        QString text;
    } cases[] = {
        {{{"left", {4242, "qmx40xx"}}},
         QString::fromLatin1(kAlreadyRunningText) +
             "\nThe board left is in use by qmx40xx (process 4242)."},
        {{{"SN-1", {7, "qmxctl"}}, {"right", {8, "qmx40xx"}}},
         QString::fromLatin1(kAlreadyRunningText) +
             "\nThe board SN-1 is in use by qmxctl (process 7).\nThe board right is in use by "
             "qmx40xx (process 8)."},
        {{{"/dev/hidraw3", {9, ""}}},
         "The board is in use by another program.\nThe board /dev/hidraw3 is in use by another "
         "program (process 9)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalText(c.held), c.text);
}

// Something other than a regular file at the lock path is never opened (a FIFO would block the
// open for good): the lock fails at once, says why, and no holder is read from it.
TEST(BoardLockFile, ALockPathThatIsNoRegularFileRefusesTheBoardAtOnce) {
    QTemporaryDir other;
    const struct {
        const char* what;
        std::function<void(const QByteArray&)> plant;
        const char* reason;
    } cases[] = {
        {"FIFO", [](const QByteArray& path) { ASSERT_EQ(::mkfifo(path, 0600), 0); },
         "is not a regular file"},
        {"folder", [](const QByteArray& path) { ASSERT_TRUE(QDir().mkdir(path)); },
         "is not a regular file"},
        {"symbolic link",
         [&](const QByteArray& path) {
             ASSERT_EQ(::symlink(other.filePath("target").toLocal8Bit(), path), 0);
         },
         "is a symbolic link"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        c.plant(LockPath(dir, kLeft).toLocal8Bit());
        BoardLock lock(Board(kLeft), dir.path());
        EXPECT_EQ(lock.TryAcquire(), LockResult::Failed) << c.what;
        EXPECT_TRUE(lock.Reason().contains(QLatin1String(c.reason))) << lock.Reason().toStdString();
        EXPECT_FALSE(FindBoardHolder(Board(kLeft), dir.path()).has_value()) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(other.filePath("target")));
}

// The lock is the kernel's: a file that no process holds is free whatever it says.
TEST(BoardLockFile, AFileNoProcessHoldsIsTakenWhateverItSays) {
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QByteArray& content : QByteArrayList{
             QByteArray(), "2147483600\nqmx40xx\n" + host + "\n", "1\nqmx40xx\nanother-host\n",
             self + "\nqmx40xx\n" + host + "\n", QByteArray("garbage")}) {
        QTemporaryDir dir;
        QFile stale(LockPath(dir, kLeft));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(content);
        stale.close();
        EXPECT_FALSE(FindBoardHolder(Board(kLeft), dir.path()).has_value()) << content.data();
        // The lookup only looked: the file is as it was (a lookup that took the lock would have
        // written its own name into it, or removed it on letting go).
        ASSERT_TRUE(stale.open(QIODevice::ReadOnly)) << content.data();
        EXPECT_EQ(stale.readAll(), content);
        stale.close();
        BoardLock lock(Board(kLeft), dir.path());
        EXPECT_EQ(lock.TryAcquire(), LockResult::Taken) << content.data();
        const auto holder = FindBoardHolder(Board(kLeft), dir.path());
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->pid, QCoreApplication::applicationPid());
    }
}

// The holder is read without taking the lock, and a lock taken through one spelling of a virtual
// board's path holds against every other spelling.
TEST(BoardLockFile, TheHolderIsFoundWithoutTakingTheLockWhateverTheSpelling) {
    QTemporaryDir root;
    const QString boards = root.filePath(QStringLiteral("boards"));
    ASSERT_TRUE(QDir().mkpath(boards + "/sub"));
    ASSERT_TRUE(QFile::link(boards, root.filePath(QStringLiteral("alias"))));
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (boards + "/left.sock").toLocal8Bit().constData(),
                 sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string plain = "virtual:" + boards.toStdString() + "/left.sock";
    QTemporaryDir dir;

    BoardLock first(Board(plain), dir.path());
    ASSERT_EQ(first.TryAcquire(), LockResult::Taken);
    for (const QString& spelling :
         {boards + "/./left.sock", root.path() + "//boards//left.sock",
          boards + "/sub/../left.sock", root.filePath(QStringLiteral("alias/left.sock"))}) {
        const HidDeviceInfo board = Board("virtual:" + spelling.toStdString());
        const auto holder = FindBoardHolder(board, dir.path());
        ASSERT_TRUE(holder.has_value()) << spelling.toStdString();
        EXPECT_EQ(holder->pid, QCoreApplication::applicationPid());
        EXPECT_EQ(holder->program, QCoreApplication::applicationName());
        EXPECT_EQ(holder->host, QSysInfo::machineHostName());
        // The lookup left the lock where it was: a taker right after it is still turned away.
        BoardLock second(board, dir.path());
        EXPECT_EQ(second.TryAcquire(), LockResult::Held) << spelling.toStdString();
        EXPECT_EQ(second.Holder().pid, QCoreApplication::applicationPid());
    }
    ::close(fd);
}

// A lock folder that is not the user's own and closed, or cannot be made, refuses the board.
TEST(BoardLockFile, AnUnusableFolderRefusesTheBoard) {
    QTemporaryDir root;
    const QString open = root.filePath(QStringLiteral("open"));
    const QString linked = root.filePath(QStringLiteral("linked"));
    const QString closed = root.filePath(QStringLiteral("closed"));
    const QString file = root.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QDir().mkdir(open) && QDir().mkdir(closed));
    ::chmod(open.toLocal8Bit(), 0770);
    ::chmod(closed.toLocal8Bit(), 0700);
    ASSERT_TRUE(QFile::link(closed, linked));
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        QString folder;
        QString reason;
    } cases[] = {
        {open, open + " is open to group or others (mode 0770)"},
        {linked, linked + " is a symbolic link"},
        {file + "/locks", "cannot create " + file + "/locks: Not a directory"},
    };
    for (const auto& c : cases) {
        BoardLock lock(Board(kLeft), c.folder);
        EXPECT_EQ(lock.TryAcquire(), LockResult::Failed) << c.folder.toStdString();
        EXPECT_TRUE(lock.Reason().contains(c.reason)) << lock.Reason().toStdString();
        EXPECT_FALSE(FindBoardHolder(Board(kLeft), c.folder).has_value());
    }
    // A missing folder is made, closed to group and others.
    const QString made = closed + "/locks";
    BoardLock lock(Board(kLeft), made);
    EXPECT_EQ(lock.TryAcquire(), LockResult::Taken) << lock.Reason().toStdString();
    EXPECT_EQ(QFileInfo(made).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

}  // namespace
}  // namespace qmx
