// The state folder that keeps unsaved frames, at the window: folders that fail the check of the
// programs' own folders are not used, a link planted at the recovery file's name is never written
// through, a full or read-only disk is said once and shown until a write succeeds again, a
// read-only folder still offers what it holds, and a huge left-over file is restored beside the
// window with progress and Cancel.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "edit_menu.h"
#include "file_menu.h"
#include "frame_undo.h"
#include "recovery_dialog.h"
#include "recovery_file.h"
#include "recovery_format.h"
#include "scratch_mounts.h"
#include "tool_fixture.h"

namespace qmx::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0;
}

class RecoveryFaults : public ToolFixture {
public:  // the cases' steps below use the fixture's helpers
    ~RecoveryFaults() override {
        for (const std::string& mount : mounts)
            Unmount(mount);
    }

    fs::path Path(const std::string& name) const {
        return fs::path(dir.path().toStdString()) / name;
    }

    // A scratch disk of sizeKiB at Path(name); false (with why) where none can be had.
    bool Disk(const std::string& name, int sizeKiB, std::string& why) {
        fs::create_directories(Path(name));
        if (!MountTmpfs(Path(name).string(), sizeKiB, why))
            return false;
        mounts.push_back(Path(name).string());
        return true;
    }

    // A fresh window keeping its unsaved frames in folder.
    void Start(const fs::path& folder) {
        form.reset();
        link.reset();
        FrameStore() = CFrameStore();
        ShowTool();
        form->FileMenu()->EnableRecovery(QString::fromStdString(folder.string()), 10ms);
    }

    CRecoveryFile& Recovery() const { return *form->FileMenu()->Recovery(); }

    // Changes frame 0 of the chip shown to all value and lets the recovery write end and report.
    void ChangeAndKeep(std::uint8_t value) {
        const auto perFrame =
            static_cast<std::size_t>(CFrameStore::Shape(CurrentChipType()).valuesPerFrame);
        form->EditMenu()->History().Apply(QStringLiteral("Draw"), 0,
                                          std::vector<std::uint8_t>(perFrame, value), 0);
        QTest::qWait(40);
        Recovery().Flush();
        QTest::qWait(50);
    }

    int Count(const QString& part) const { return static_cast<int>(LogText().count(part)); }

    std::vector<std::string> mounts;
};

struct StateFolderCase {
    const char* name;
    // Prepares the state folder; an empty text, else why the case cannot run here.
    std::function<std::string(RecoveryFaults&, const fs::path&)> prepare;
    // The reason the log gives for not keeping unsaved frames.
    std::string reason;
    // True: the folder is taken, and writes fail until `mend` runs.
    bool taken;
    std::function<std::string(RecoveryFaults&, const fs::path&)> plant;
    std::function<std::string(RecoveryFaults&, const fs::path&)> mend;
};

std::string Nothing(RecoveryFaults&, const fs::path&) {
    return {};
}

std::vector<StateFolderCase> StateFolderCases() {
    return {
        {"another user's folder",
         [](RecoveryFaults&, const fs::path& folder) -> std::string {
             if (::geteuid() != 0)
                 return "needs root to give a folder away";
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0700);
             return ::chown(folder.c_str(), 65534, 65534) == 0 ? "" : "chown failed";
         },
         "belongs to another user (uid 65534)", false, Nothing, Nothing},
        {"folder open to others",
         [](RecoveryFaults&, const fs::path& folder) -> std::string {
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0777);
             return {};
         },
         "is open to group or others (mode 0777)", false, Nothing, Nothing},
        {"folder that is a symbolic link",
         [](RecoveryFaults& t, const fs::path& folder) -> std::string {
             fs::create_directories(t.Path("elsewhere"));
             ::chmod(t.Path("elsewhere").c_str(), 0755);
             fs::create_directory_symlink(t.Path("elsewhere"), folder);
             return {};
         },
         "is a symbolic link", false, Nothing, Nothing},
        {"symbolic link at the recovery file's name", Nothing, "", true,
         [](RecoveryFaults& t, const fs::path&) -> std::string {
             std::ofstream(t.Path("precious.txt")) << "precious";
             fs::create_symlink(t.Path("precious.txt"), t.Recovery().Path().toStdString());
             return {};
         },
         [](RecoveryFaults& t, const fs::path&) -> std::string {
             EXPECT_EQ(Slurp(t.Path("precious.txt")), "precious");
             fs::remove(t.Recovery().Path().toStdString());
             return {};
         }},
        {"full disk",
         [](RecoveryFaults& t, const fs::path& folder) -> std::string {
             std::string why;
             if (!t.Disk("full", 64, why))
                 return why;
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             return {};
         },
         "", true, Nothing,
         [](RecoveryFaults& t, const fs::path&) -> std::string {
             std::string why;
             return ResizeTmpfs(t.Path("full").string(), 4096, why) ? "" : why;
         }},
        {"read-only disk",
         [](RecoveryFaults& t, const fs::path& folder) -> std::string {
             std::string why;
             if (!t.Disk("readonly", 1024, why))
                 return why;
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             return RemountReadOnly(t.Path("readonly").string(), why) ? "" : why;
         },
         "Read-only file system", false, Nothing, Nothing},
    };
}

TEST_F(RecoveryFaults, StateFoldersThatFailTheCheckAreNotUsedAndFailedWritesAreNeverSilent) {
    const std::vector<StateFolderCase> cases = StateFolderCases();
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const StateFolderCase& c = cases[n];
        SCOPED_TRACE(c.name);
        // On the case's own disk where it has one.
        const std::string disk = n == 4 ? "full/" : n == 5 ? "readonly/" : "";
        const fs::path folder = Path(disk + "state-" + std::to_string(n));
        if (const std::string skip = c.prepare(*this, folder); !skip.empty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << skip << "\n";
            continue;
        }
        const unsigned modeBefore = ModeOf(folder);
        Start(folder);
        const QString folderText = QString::fromStdString(folder.string());
        if (!c.taken) {
            EXPECT_FALSE(Recovery().Ready());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return LogText().contains(
                        QStringLiteral("Unsaved frames cannot be kept for recovery in %1: ")
                            .arg(folderText));
                },
                3000));
            EXPECT_TRUE(LogText().contains(QString::fromStdString(c.reason))) << c.reason;
            EXPECT_FALSE(form->StatusNote().isEmpty());
            // Not made to fit: nothing changed and nothing written.
            EXPECT_EQ(ModeOf(folder), modeBefore);
            ChangeAndKeep(7);
            EXPECT_TRUE(fs::is_empty(fs::canonical(folder)));
            continue;
        }
        if (!Recovery().Ready()) {
            ADD_FAILURE() << "the folder was not taken";
            continue;
        }
        ASSERT_EQ(c.plant(*this, folder), "");
        const QString failed =
            QStringLiteral("Unsaved frames could not be kept for recovery in %1: ")
                .arg(Recovery().Path());
        ChangeAndKeep(1);
        ChangeAndKeep(2);
        EXPECT_EQ(Count(failed), 1) << LogText().toStdString();
        EXPECT_TRUE(form->StatusNote().startsWith(
            QStringLiteral("Unsaved frames are not being kept for recovery: ")))
            << form->StatusNote().toStdString();
        if (!c.mend)
            continue;
        ASSERT_EQ(c.mend(*this, folder), "");
        ChangeAndKeep(3);
        EXPECT_EQ(Count(QStringLiteral("Unsaved frames are kept for recovery again in %1")
                            .arg(Recovery().Path())),
                  1);
        EXPECT_TRUE(form->StatusNote().isEmpty());
        EXPECT_FALSE(fs::is_symlink(Recovery().Path().toStdString()));
        EXPECT_EQ(ModeOf(Recovery().Path().toStdString()), 0600u);
    }
}

TEST_F(RecoveryFaults, AReadOnlyStateFolderStillOffersTheFilesItHolds) {
    std::string why;
    if (!MountTmpfs((fs::create_directories(Path("ro")), Path("ro").string()), 4096, why))
        GTEST_SKIP() << "no scratch file system: " << why;
    mounts.push_back(Path("ro").string());
    const fs::path folder = Path("ro/state");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    CFrameStore left;
    std::fill(left.Frame(0, 2).begin(), left.Frame(0, 2).end(), 33);
    std::ofstream(folder / "recovery-5-5.kovi", std::ios::binary) << FormatRecoveryFile(left, 0, 1);
    ASSERT_TRUE(RemountReadOnly(Path("ro").string(), why)) << why;

    Start(folder);
    EXPECT_FALSE(Recovery().Ready());
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogText().contains("Read-only file system"); }, 3000))
        << LogText().toStdString();
    int offered = 0;
    prompts.SetModalHandler([&](QDialog& dialog) {
        offered = dynamic_cast<CRecoveryDialog&>(dialog).List()->count();
        return QDialog::Accepted;
    });
    form->FileMenu()->OfferRecovery();
    ASSERT_TRUE(JobsDone());
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(FrameStore().Frame(0, 2)[0], 33);
    // Its only copy on the disk stays.
    EXPECT_TRUE(fs::exists(folder / "recovery-5-5.kovi"));
}

TEST_F(RecoveryFaults, AHugeLeftOverFileIsReadBesideTheWindowAndCancelKeepsIt) {
    const fs::path folder = Path("state");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    // 2 GiB that take no room: whole check lines, then empty space broken into 1 MiB lines, read
    // to the end as data.
    const fs::path huge = folder / "recovery-7-7.kovi";
    const std::string head = FormatRecoveryFile(CFrameStore(), 0, 4).substr(0, 80);
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        for (off_t at = off_t{1} << 20; at < off_t{2} << 30; at += off_t{1} << 20)
            ASSERT_EQ(::pwrite(fd, "\n", 1, at), 1);
        ::close(fd);
    }
    Start(folder);
    prompts.SetModalHandler([](QDialog&) { return QDialog::Accepted; });
    form->FileMenu()->OfferRecovery();
    // The question is answered and the window is free at once: the file is read elsewhere.
    ASSERT_TRUE(form->Jobs().Busy());
    heartbeat.Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->Jobs().Dialog() != nullptr && form->Jobs().Dialog()->isVisible(); },
        5000));
    auto* cancel = form->Jobs().Dialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(JobsDone());
    EXPECT_LT(heartbeat.MaxGapMs(), kStallLimitMs);
    EXPECT_TRUE(fs::exists(huge));
    EXPECT_EQ(FrameStore().Frame(0, 0)[0], 0);
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_TRUE(prompts.Messages().empty());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return LogText().contains(
                QStringLiteral("Restoring unsaved frames was cancelled; they are kept in %1")
                    .arg(QString::fromStdString(huge.string())));
        },
        3000));
}

}  // namespace
}  // namespace qmx::test
