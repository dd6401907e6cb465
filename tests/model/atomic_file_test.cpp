/*
 * Checks what a save does to whatever already stands at the target name. The fixture gives a test
 * its own folder; the test puts a file, link or special node there, saves through SaveFile,
 * SavePrivateFile or PendingFile, and compares content, mode, inode or folder listing with the
 * state before. An unchanged inode means the file was not swapped for a new one, and the listing
 * shows a temporary file left behind. Permission tests save through RunAsNormalUser, because mode
 * bits do not stop root. FailingSaveCall replaces an entry in a shared call table to provoke
 * errors.
 */
#include "atomic_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <system_error>

#include "as_normal_user.h"
#include "atomic_file_calls.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;
using test::GiveToNormalUser;
using test::RunAsNormalUser;

// The umask belongs to the whole process, so the fixture sets it for a test and puts the old one
// back. Tests may change the umask and the mode of dir_ freely, as TearDown resets both.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps parallel runs apart, and the test name keeps tests of one run
        // apart.
        dir_ = fs::temp_directory_path() /
               ("qmx-save-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers are reused, so a folder left by a run that crashed may still be here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::chmod(dir_.c_str(), 0755);
        // Modes expected of new files depend on the umask, so it is fixed here whatever the
        // caller's shell had set.
        savedMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(savedMask_);
        ::chmod(dir_.c_str(), 0755);
        // With an error code remove_all does not throw, so a failed cleanup cannot turn into a
        // test failure. The folder is made writable first because some tests leave it at 0555,
        // where entries could not be removed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A file that is missing or unreadable gives an empty string, the same as an empty file.
    static std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Looks at the name itself, not at what a link points to. When nothing is there lstat fails
    // and the zeroed struct is returned, so inode and mode read 0.
    static struct stat LStat(const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info;
    }
    // Names of the direct entries, links and special files included. Subfolders are not entered,
    // so a test that saves into one has to count there itself.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
    mode_t savedMask_ = 022;
};

// Binding a Unix socket to a path creates the node, and closing the descriptor leaves it in place.
// The zeroed address and the copy of one byte less than the array keep the path terminated.
bool MakeSocketFile(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Each case makes one kind of node, then asks both SaveFile and PendingFile for it. Both must
// refuse, the message of SaveFile must contain the reason, and the node must stay as it was.
TEST_F(SaveFileTest, RefusesWhatIsNotARegularFileAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;
        const char* reason;
    };
    // A local copy, so that the lambdas can capture the path by value instead of capturing this.
    const fs::path dir = dir_;
    const Case cases[] = {
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, "folder"},
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "FIFO"},
        {"socket", MakeSocketFile, "socket"},
        // A node with the numbers of /dev/null: the machine's own device stays out of reach.
        {"device",
         [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "device"},
        {"dangling",
         [dir](const fs::path& p) { return ::symlink((dir / "missing").c_str(), p.c_str()) == 0; },
         "does not exist"},
        {"loop",
         [dir](const fs::path& p) {
             // Two links that point at each other: p leads to loop-b and loop-b back to p, so
             // following them never reaches a file.
             return ::symlink((dir / "loop-b").c_str(), p.c_str()) == 0 &&
                    ::symlink(p.c_str(), (dir / "loop-b").c_str()) == 0;
         },
         "loops"},
        {"link-to-fifo",
         [dir](const fs::path& p) {
             // The link text is relative and resolves from the folder that holds the link. The
             // expected reason is that of the node behind the link, not of the link.
             return ::mkfifo((dir / "fifo-behind").c_str(), 0644) == 0 &&
                    ::symlink("fifo-behind", p.c_str()) == 0;
         },
         "FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_ / c.name;
        if (!c.make(target)) {
            if (std::string(c.name) == "device")
                continue;  // no right to make device nodes here
            FAIL() << "cannot make the " << c.name;
        }
        // Taken after make, so helpers such as loop-b and fifo-behind are already counted.
        const auto namesBefore = Names();
        const struct stat before = LStat(target);

        const SaveResult result = SaveFile(target, "data");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        // This object is still alive when the names are compared below, so a refused Create must
        // itself leave nothing behind; the destructor has not run yet.
        PendingFile pending;
        std::string error;
        EXPECT_FALSE(pending.Create(target, error));

        const struct stat after = LStat(target);
        // st_mode holds the file type as well as the permissions, so this also catches a FIFO
        // turned into a regular file.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Names(), namesBefore);  // no temporary file left
    }
}

// The new content must land in the file behind the link. Replacing the link itself would leave the
// old content in real/pattern.kovi and break the link.
TEST_F(SaveFileTest, LinkToARegularFileReplacesThatFileAndKeepsTheLink) {
    fs::create_directory(dir_ / "real");
    Put(dir_ / "real" / "pattern.kovi", "old");
    ::chmod((dir_ / "real" / "pattern.kovi").c_str(), 0604);
    fs::create_symlink("real/pattern.kovi", dir_ / "link.kovi");

    const SaveResult result = SaveFile(dir_ / "link.kovi", "new content");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.kovi"));
    EXPECT_EQ(Slurp(dir_ / "real" / "pattern.kovi"), "new content");
    // 0604 differs from the 0644 that a new file gets under umask 022, so it proves that the mode
    // was carried over from the old file.
    EXPECT_EQ(LStat(dir_ / "real" / "pattern.kovi").st_mode & 07777, 0604u);
    // Names lists dir_ without its subfolders, so a temporary file left next to the real one has
    // to be looked for here.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

// The umask is 0 throughout, so a result of 0600 cannot be owed to the umask.
TEST_F(SaveFileTest, PrivateSaveNeverFollowsALinkAndLeavesAFileOnlyTheUserReads) {
    ::umask(0);
    Put(dir_ / "precious.txt", "precious");
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // nullptr: nothing at the name
        const char* refusal;                        // nullptr: saved
    };
    const fs::path dir = dir_;
    const Case cases[] = {
        {"new", nullptr, nullptr},
        {"own file open to others",
         [](const fs::path& p) {
             Put(p, "old");
             return ::chmod(p.c_str(), 0666) == 0;
         },
         nullptr},
        {"link to a file of the user",
         [dir](const fs::path& p) {
             return ::symlink((dir / "precious.txt").c_str(), p.c_str()) == 0;
         },
         "symbolic link"},
        {"dangling link",
         [dir](const fs::path& p) { return ::symlink((dir / "missing").c_str(), p.c_str()) == 0; },
         "symbolic link"},
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "FIFO"},
        {"another user's file",
         [](const fs::path& p) {
             Put(p, "theirs");
             // Giving a file away needs root. For other users this returns false and the case is
             // skipped.
             return ::geteuid() == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
         },
         "belongs to another user (uid 65534)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_ / (std::string(c.name) + ".kovi");
        if (c.make && !c.make(target)) {
            std::cout << "[ SKIPPED  ] " << c.name << "\n";
            continue;
        }
        const auto namesBefore = Names();
        // For the case "new" nothing exists yet and this is all zeros, but it is compared in
        // refused cases alone.
        const struct stat before = LStat(target);
        const SaveResult result = SavePrivateFile(target, "unsaved frames");
        if (c.refusal == nullptr) {
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(Slurp(target), "unsaved frames");
            EXPECT_EQ(LStat(target).st_mode & 07777, 0600u);
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.refusal), std::string::npos) << result.error;
        EXPECT_EQ(LStat(target).st_ino, before.st_ino);
        EXPECT_EQ(Names(), namesBefore);
    }
    // Checked once after the loop: the case whose link points here must not have written through
    // it.
    EXPECT_EQ(Slurp(dir_ / "precious.txt"), "precious");
}

// A new file gets 0666 without the umask bits: with 027 that is 0640. A replaced file keeps its
// own mode, so 0600 survives even under umask 0, where a new file would be 0666.
TEST_F(SaveFileTest, ModesOfNewAndReplacedFiles) {
    ::umask(027);
    ASSERT_TRUE(SaveFile(dir_ / "new.h", "x").ok);
    EXPECT_EQ(LStat(dir_ / "new.h").st_mode & 07777, 0640u);

    Put(dir_ / "private.kovi", "old");
    ::chmod((dir_ / "private.kovi").c_str(), 0600);
    ::umask(0);
    ASSERT_TRUE(SaveFile(dir_ / "private.kovi", "new").ok);
    EXPECT_EQ(LStat(dir_ / "private.kovi").st_mode & 07777, 0600u);
    EXPECT_EQ(Slurp(dir_ / "private.kovi"), "new");
}

TEST_F(SaveFileTest, PendingFileIsPrivateUntilCommittedAndGoneWhenNot) {
    ::umask(0);
    const fs::path target = dir_ / "sheet.png";
    // Declared outside the block so the path can still be checked after the PendingFile is
    // destroyed.
    fs::path temporary;
    {
        PendingFile pending;
        std::string error;
        ASSERT_TRUE(pending.Create(target, error)) << error;
        temporary = pending.TemporaryPath();
        EXPECT_EQ(temporary.parent_path(), dir_);
        EXPECT_EQ(LStat(temporary).st_mode & 07777, 0600u);
        ASSERT_TRUE(pending.Write("abc", error)) << error;
        // Written data stays under the temporary name; the target appears at Commit.
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(Names().empty());

    // The second half commits. Two writes must join in order to "abc", and the mode goes from the
    // private 0600 to the 0666 that umask 0 allows.
    PendingFile pending;
    std::string error;
    ASSERT_TRUE(pending.Create(target, error)) << error;
    ASSERT_TRUE(pending.Write("ab", error) && pending.Write("c", error)) << error;
    ASSERT_TRUE(pending.Commit(error)) << error;
    EXPECT_FALSE(pending.IsOpen());
    EXPECT_EQ(Slurp(target), "abc");
    EXPECT_EQ(LStat(target).st_mode & 07777, 0666u);
    EXPECT_EQ(Names(), std::set<std::string>{"sheet.png"});
}

// One call of the save made to fail with an error number, the system's own restored afterwards.
class FailingSaveCall {
public:
    // The whole table is copied before one entry is replaced. Any name other than "fsync" selects
    // rename.
    FailingSaveCall(const std::string& call, int error) : saved_(detail::CurrentSaveCalls()) {
        error_ = error;
        if (call == "fsync")
            detail::CurrentSaveCalls().fsync = [](int) { return Fail(); };
        else
            detail::CurrentSaveCalls().rename = [](const char*, const char*) { return Fail(); };
    }
    // Puts back every entry, so the object must be destroyed before another save should work
    // normally.
    ~FailingSaveCall() { detail::CurrentSaveCalls() = saved_; }

private:
    // Fails the way a system call does, with errno set and -1 returned.
    static int Fail() {
        errno = error_;
        return -1;
    }
    // Static because the replacement lambdas capture nothing and have no object to read from. Two
    // live objects would share this number.
    static inline int error_ = 0;
    detail::SaveCalls saved_;
};

TEST_F(SaveFileTest, FailedSyncOrRenameFailsTheSaveAndLeavesTheOldFileAlone) {
    struct Case {
        const char* call;
        int error;
    };
    const fs::path target = dir_ / "pattern.kovi";
    for (const Case& c : {Case{"fsync", EIO}, Case{"rename", EXDEV}}) {
        SCOPED_TRACE(c.call);
        Put(target, "previous");
        {
            // The block ends the failure before the file and the folder are examined and before
            // the next case begins.
            const FailingSaveCall failing(c.call, c.error);
            const SaveResult result = SaveFile(target, "new");
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, std::generic_category().message(c.error));
        }
        EXPECT_EQ(Slurp(target), "previous");
        EXPECT_EQ(Names(), std::set<std::string>{"pattern.kovi"});  // no temporary file left
    }
}

// The folder is writable for its owner, so putting a new file over the old name could succeed. The
// save must still respect the 0444 of the file and refuse.
TEST_F(SaveFileTest, ReadOnlyFileIsRefusedAndKeepsItsOwner) {
    const fs::path target = dir_ / "locked.kovi";
    Put(target, "previous");
    ::chmod(target.c_str(), 0444);
    GiveToNormalUser(dir_);
    GiveToNormalUser(target);
    const struct stat before = LStat(target);

    const std::string outcome = RunAsNormalUser([&] {
        const SaveResult result = SaveFile(target, "new");
        return result.ok ? std::string("saved") : result.error;
    });
    EXPECT_EQ(outcome, "Permission denied");
    EXPECT_EQ(Slurp(target), "previous");
    const struct stat after = LStat(target);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(Names(), std::set<std::string>{"locked.kovi"});
}

TEST_F(SaveFileTest, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
    const fs::path target = dir_ / "pattern.kovi";
    // Longer than the new content, so an in-place write that did not cut the file would leave a
    // tail after "new".
    Put(target, "a previous content longer than the new one");
    GiveToNormalUser(dir_);
    GiveToNormalUser(target);
    ::chmod(dir_.c_str(), 0555);
    // The same inode afterwards proves that the old file was written, not replaced.
    const ino_t inode = LStat(target).st_ino;

    const std::string outcome = RunAsNormalUser([&] {
        const SaveResult result = SaveFile(target, "new");
        if (!result.ok)
            return result.error;
        return result.inPlace == InPlaceReason::FolderNotWritable ? std::string("in place")
                                                                  : std::string("replaced");
    });
    EXPECT_EQ(outcome, "in place");
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(LStat(target).st_ino, inode);
    EXPECT_NE(InPlaceNote(target, InPlaceReason::FolderNotWritable).find("folder"),
              std::string::npos);
}

TEST_F(SaveFileTest, InPlaceWriteThatDoesNotFitKeepsThePreviousFile) {
    const fs::path target = dir_ / "pattern.kovi";
    Put(target, "previous content");
    GiveToNormalUser(dir_);
    GiveToNormalUser(target);
    ::chmod(dir_.c_str(), 0555);

    // The disk takes 1000 bytes at most: nothing of the 10000 may land over the old content.
    const std::string outcome = RunAsNormalUser([&] {
        // Going over the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, the write fails with EFBIG instead, and that is the message expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &small);
        const SaveResult result = SaveFile(target, std::string(10000, 'x'));
        return result.ok ? std::string("saved") : result.error;
    });
    EXPECT_EQ(outcome, "File too large");
    EXPECT_EQ(Slurp(target), "previous content");
}

// The file belongs to root with mode 0666 in a folder given to the normal user. Replacing it would
// be possible but would change its owner, so it has to be written in place.
TEST_F(SaveFileTest, WritableFileOfAnotherUserKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file that belongs to another user";
    const fs::path target = dir_ / "shared.kovi";
    Put(target, "previous");
    ::chmod(target.c_str(), 0666);
    GiveToNormalUser(dir_);

    const std::string outcome = RunAsNormalUser([&] {
        const SaveResult result = SaveFile(target, "new");
        if (!result.ok)
            return result.error;
        return result.inPlace == InPlaceReason::OtherOwner ? std::string("in place")
                                                           : std::string("replaced");
    });
    EXPECT_EQ(outcome, "in place");
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(LStat(target).st_uid, 0u);
}

}  // namespace
}  // namespace qmx
