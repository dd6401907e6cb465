// Broken pattern files through Load Data, and Save Data onto failing disks, at the main window:
// each gives the specified or a clear message and leaves the frame table as it should.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <filesystem>
#include <functional>

#include "file_menu.h"
#include "frame_picture.h"
#include "pattern_file.h"
#include "scratch_mounts.h"
#include "tool_fixture.h"

namespace qmx::test {
namespace {

namespace fs = std::filesystem;

constexpr int kChip = 0;  // the chip type selected at start

// The two check lines at the top of a pattern file. They are compared in order: a file holding
// only the version line gets the chip type message, so the version comes first. With a lone CR as
// eol both lines count as one line, and that gives the version message.
std::string Head(int chipType = kChip, const std::string& eol = "\r\n") {
    return PatternVersionLine() + eol + PatternChipLine(chipType) + eol;
}

// Position i of the table before each load.
std::uint8_t Mark(std::size_t i) {
    // The cast keeps the low byte: Mark(0) is 3, Mark(1) is 10 and Mark(37) is 262 - 256 = 6. As 7
    // is odd, any 256 positions in a row hold 256 different values, so a value that lands a few
    // positions off shows up in a comparison. From there on the pattern repeats.
    return static_cast<std::uint8_t>(i * 7 + 3);
}

// Fixture that works the file menu through the main window. SetUp fills the table of kChip with
// Mark, a test hands a path to Load, and the returned message together with the table tells what
// the load did. Untouched can only vouch for a table that was marked beforehand, so a test that
// loads something must mark it again before the next check.
class FileFaults : public ToolFixture {
protected:
    void SetUp() override {
        ShowTool();
        auto table = FrameStore().Table(kChip);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = Mark(i);
        // The marked table stands for frames already kept in a file: no question about
        // unsaved frames comes before the messages these tests look at.
        form->FileMenu()->Document().KeepUnmodified();
    }

    fs::path Path(const std::string& name) const {
        return fs::path(dir.path().toStdString()) / name;
    }

    void Write(const fs::path& path, const std::string& content) {
        // Binary mode writes line ends and NUL bytes exactly as given. The stream is a temporary,
        // so the file is flushed and closed by the end of the statement and complete before a load
        // opens it.
        std::ofstream(path, std::ios::binary) << content;
    }

    // Load Data on path; the message shown ("" for none).
    QString Load(const fs::path& path) {
        return RunFileAction(path, &CMainForm::OnLoadData, QStringLiteral("Load data"));
    }

    // Runs a file menu action with path as the chosen file; the message it showed ("" for
    // none), which must carry caption.
    QString RunFileAction(const fs::path& path, void (CMainForm::*action)(),
                          const QString& caption) {
        // Messages of earlier calls stay in the list, so only growth beyond this count means that
        // the action showed something.
        const std::size_t before = prompts.Messages().size();
        prompts.QueueFileName(QString::fromStdString(path.string()));
        (form.get()->*action)();
        // Has to come before the list is read: a message shown by a job still running would be
        // missed, and the call would return "" as if all had gone well.
        EXPECT_TRUE(JobsDone());
        if (prompts.Messages().size() == before)
            return {};
        EXPECT_EQ(prompts.Messages().back().caption, caption);
        return prompts.Messages().back().text;
    }

    static bool Untouched() {
        const auto table = FrameStore().Table(kChip);
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i] != Mark(i))
                return false;
        return true;
    }
};

// One row of the table of broken files. content is a function, so the strings of 10 MiB are built
// one at a time when their case runs. An empty message means that the load must show none.
struct BrokenFile {
    const char* name;
    std::function<std::string()> content;
    QString message;  // exact, or a prefix when it ends with "*"
    // Checks the table after the load; nullptr: untouched.
    std::function<bool(std::span<const std::uint8_t>)> table;
};

bool AllValues(std::span<const std::uint8_t> t, std::uint8_t v) {
    return std::ranges::all_of(t, [v](std::uint8_t x) { return x == v; });
}

// The first values as given, the rest untouched.
std::function<bool(std::span<const std::uint8_t>)> Starts(std::vector<int> values) {
    // The lambda keeps its own copy of values, since the parameter is gone by the time the check
    // runs.
    return [values](std::span<const std::uint8_t> t) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            // Starts({1, 2}) expects 1 and 2, then Mark(2) = 17, Mark(3) = 24 and so on to the end
            // of the table. Starts({}) therefore expects an unchanged table, for a file that loads
            // without a message but holds no values.
            const int expected = i < values.size() ? values[i] : Mark(i);
            if (t[i] != expected)
                return false;
        }
        return true;
    };
}

std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Builds text laid out like a saved file: a comment line before each frame, then 192 values in
// rows of 16, each as two hex digits with a comma and a blank. The digits need the extra zero
// below 16: 10 becomes 0x0A, 90 becomes 0x5A.
std::string FullFile(int frames, int value) {
    std::string out = Head() + "/* 192 PWM data */";
    for (int f = 0; f < frames; ++f) {
        out += " \r\n/* Frame# " + std::to_string(f) + "  */\r\n";
        for (int i = 0; i < 192; ++i)
            out += (i && i % 16 == 0 ? "\r\n" : "") + std::string(value < 16 ? "0x0" : "0x") +
                   QString::number(value, 16).toUpper().toStdString() + ", ";
    }
    return out;
}

// Only the pointer is passed on, so the length comes from the terminating NUL; the message
// constants must have one.
const QString kNoLine = QString::fromLatin1(kMsgFileDoesNotMatch.data());
const QString kVersion = QString::fromLatin1(kMsgVersionDoesNotMatch.data());
const QString kChipMsg = QString::fromLatin1(kMsgChipTypeDoesNotMatch.data());

// The cases run from files refused at the check lines to files that load. A file without any line
// gives kNoLine, while a single empty line already counts as a wrong version. The table holds 400
// * 192 = 76800 values, and surplus ones must be dropped without a message: 401 frames bring 76992
// values, 77 lines of 1000 bring 77000.
std::vector<BrokenFile> BrokenFiles() {
    return {
        {"empty", [] { return std::string(); }, kNoLine, nullptr},
        {"blanks only", [] { return std::string("   \t "); }, kVersion, nullptr},
        {"one empty line", [] { return std::string("\r\n"); }, kVersion, nullptr},
        {"empty lines", [] { return std::string("\n\n\n\n"); }, kVersion, nullptr},
        {"NUL bytes", [] { return std::string(4096, '\0'); }, kVersion, nullptr},
        {"binary",
         [] {
             // Computed rather than random bytes, so each run loads the same file.
             std::string s;
             for (int i = 0; i < 8192; ++i)
                 s.push_back(static_cast<char>((i * 131) ^ (i >> 3)));
             return s;
         },
         kVersion, nullptr},
        {"version line only", [] { return PatternVersionLine() + "\r\n"; }, kChipMsg, nullptr},
        {"version line without line end", [] { return PatternVersionLine(); }, kChipMsg, nullptr},
        {"capital V", [] { return std::string("/* Version# V1.00 */\r\n") + PatternChipLine(0); },
         kVersion, nullptr},
        {"NUL inside the version line",
         [] { return std::string("/* Version# v1.00 \0*/\r\n", 24) + PatternChipLine(0); },
         kVersion, nullptr},
        {"byte order mark", [] { return "\xEF\xBB\xBF" + Head() + "1,2"; }, kVersion, nullptr},
        {"UTF-16",
         [] {
             // FF FE and a NUL after each character make this the head in little-endian UTF-16,
             // which does not match the version line byte for byte.
             std::string s = "\xFF\xFE";
             for (char c : Head())
                 s += std::string{c, '\0'};
             return s;
         },
         kVersion, nullptr},
        {"another chip type", [] { return Head(1) + "1,2,3"; }, kChipMsg, nullptr},
        {"4052 file with the shared table selected elsewhere", [] { return Head(2) + "1"; },
         kChipMsg, nullptr},
        {"CR-only line ends (one line)", [] { return Head(kChip, "\r") + "1,2"; }, kVersion,
         nullptr},
        {"10 MiB first line", [] { return std::string(10 << 20, 'z') + "\r\n"; }, kVersion,
         nullptr},
        {"10 MiB data line of one field",
         [] { return Head() + std::string(10 << 20, 'z'); },
         {},
         Starts({0})},
        {"10 MiB data line of values",
         [] { return Head() + Repeat("0x11,", 2 << 20); },
         {},
         [](auto t) { return AllValues(t, 0x11); }},
        {"more than 400 frames",
         [] { return FullFile(401, 0x5A); },
         {},
         [](auto t) { return AllValues(t, 0x5A); }},
        {"400 frames in lines of 1000 values",
         [] { return Head() + Repeat(Repeat("0x22,", 1000) + "\r\n", 77); },
         {},
         [](auto t) { return AllValues(t, 0x22); }},
        {"overflowing numbers",
         [] {
             // Fields are read as hex with or without 0x. The expected bytes are those of a signed
             // 32-bit number held at its limits and cut to its low byte: too large gives 7FFFFFFF
             // and so FF, too small gives 80000000 and so 00. 80000000 without a sign is already
             // too large, hence FF again.
             return Head() + "0x1FFFFFFFFFFFFFFFFFFFF, -99999999999, 7FFFFFFF, 80000000, -1, +0x10";
         },
         {},
         Starts({0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x10})},
        {"mixed line ends",
         [] { return PatternVersionLine() + "\n" + PatternChipLine(0) + "\r\n1,\r2,\r\n3\n\r4"; },
         {},
         Starts({1, 2, 3, 4})},
        {"non-ASCII values",
         [] { return Head() + "0x1\xC3\xA9, \xC3\xBC, \xFF\xFE, 12\xA0"; },
         {},
         Starts({1, 0, 0, 0x12})},
        {"empty fields", [] { return Head() + ",,, ,\t,"; }, {}, Starts({0, 0, 0, 0, 0})},
        {"slashes",
         [] { return Head() + "// 5\r\n/\r\n/x\r\n/*7*/\r\n8"; },
         {},
         Starts({0, 0, 0, 8})},
        {"comments only", [] { return Head() + "/* a */\r\n/* b\r\n   /*c"; }, {}, Starts({})},
        {"unfinished last field", [] { return Head() + "0x"; }, {}, Starts({0})},
        {"header with blanks, tabs and CR",
         [] { return " \t" + PatternVersionLine() + " \r\r\n\t" + PatternChipLine(0) + "\t\r\n9"; },
         {},
         Starts({9})},
        {"a saved file",
         [] { return FullFile(400, 0x33); },
         {},
         [](auto t) { return AllValues(t, 0x33); }},
        {"truncated saved file",
         [] { return FullFile(3, 0x44).substr(0, 2500); },
         {},
         [](auto t) {
             // Frames 0 and 1 were read; frame 2 partly; the rest kept its values.
             return AllValues(t.subspan(0, 384), 0x44) && t[76799] == Mark(76799);
         }},
    };
}

TEST_F(FileFaults, BrokenPatternFilesGiveTheirMessageAndKeepTheTable) {
    const auto files = BrokenFiles();
    ASSERT_GE(files.size(), 28u);
    for (const BrokenFile& file : files) {
        // Some cases load values, so every round starts from a freshly marked table that counts as
        // unmodified; otherwise the checks would see what the case before left behind.
        auto table = FrameStore().Table(kChip);
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = Mark(i);
        form->FileMenu()->Document().KeepUnmodified();
        const fs::path path = Path("broken.kovi");
        // The same path serves all cases. Opening it truncates the file, so nothing of a longer
        // case before remains.
        Write(path, file.content());
        const QString message = Load(path);
        EXPECT_EQ(message, file.message) << file.name;
        // A nullptr in the list makes an empty function, which tests false here.
        if (file.table)
            EXPECT_TRUE(file.table(FrameStore().Table(kChip))) << file.name;
        else
            EXPECT_TRUE(Untouched()) << file.name;
        EXPECT_EQ(FrameStore().CurrentFrame(), 0) << file.name;
    }
}

TEST_F(FileFaults, PathsThatCannotBeReadGiveAClearMessage) {
    const fs::path folder = Path("folder.kovi");
    fs::create_directory(folder);
    const fs::path fifo = Path("pipe.kovi");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A load that did not sort it out would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path dangling = Path("dangling.kovi");
    fs::create_symlink(Path("nowhere.kovi"), dangling);
    const fs::path removed = Path("removed.kovi");  // chosen in the dialog, gone before the open

    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {folder, "Is a directory"},
        {removed, "No such file or directory"},
        {dangling, "No such file or directory"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& c : cases) {
        const QString message = Load(c.path);
        // The message names the path that was chosen: for the symbolic link that is the link
        // itself, not the missing file it points to.
        EXPECT_EQ(message, QStringLiteral("Cannot open file '%1': %2")
                               .arg(QString::fromStdString(c.path.string()), c.reason))
            << c.path;
        EXPECT_TRUE(Untouched()) << c.path;
    }
}

TEST_F(FileFaults, AHugeFileOfSomethingElseIsRefusedAfterItsFirstBytes) {
    // 2 GiB of NUL bytes that take no room on the disk; reading them all would take seconds.
    const std::uintmax_t huge = std::uintmax_t{2} << 30;
    const fs::path sparse = Path("sparse.kovi");
    Write(sparse, "");
    // Growing the file this way leaves a hole that reads as NUL bytes.
    fs::resize_file(sparse, huge);
    EXPECT_EQ(Load(sparse), kVersion);
    EXPECT_TRUE(Untouched());
    // Behind the right check lines the NUL bytes make one line longer than any pattern file has.
    const fs::path behind = Path("behind.kovi");
    Write(behind, Head());
    fs::resize_file(behind, huge);
    // The limit on a line lies above 10 MiB, as the data lines of that length among the broken
    // files do load, and below the nearly 2 GiB of this one.
    EXPECT_EQ(Load(behind), kNoLine);
    EXPECT_TRUE(Untouched());
}

// Adds a 256 KiB file system of its own to each test, with one small file on it as the target to
// be overwritten. A save can then run out of room or meet a read-only disk for real, and whatever
// it leaves behind can be counted.
class SaveFaults : public FileFaults {
protected:
    void SetUp() override {
        FileFaults::SetUp();
        mountPoint = Path("disk");
        fs::create_directory(mountPoint);
        std::string why;
        // Mounting needs rights that the process may not have. The skip returns from SetUp at
        // once, so target is not set and the test body does not run.
        if (!MountTmpfs(mountPoint.string(), 256, why))
            GTEST_SKIP() << "no scratch file system: " << why;
        mounted = true;
        target = mountPoint / "QMX40XX Config.kovi";
        Write(target, "previous content");
    }
    // GoogleTest calls this after a skipped SetUp too, so the flag keeps it from unmounting what
    // was never mounted.
    void TearDown() override {
        if (mounted)
            Unmount(mountPoint.string());
    }

    QString Save() {
        return RunFileAction(target, &CMainForm::OnSaveData, QStringLiteral("Save data"));
    }

    // A missing file reads as an empty string, so comparing with the old content also proves that
    // the file still exists.
    std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Counts every entry directly in the mount, whatever its name. The file system starts empty,
    // so 1 stands for the target alone.
    int Files() const {
        return static_cast<int>(std::distance(fs::directory_iterator(mountPoint), {}));
    }

    fs::path mountPoint;
    fs::path target;
    bool mounted = false;
};

TEST_F(SaveFaults, FullDiskKeepsThePreviousFile) {
    // 256 KiB cannot hold the 480 KB file of chip type 0.
    const QString message = Save();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Cannot write file '%1': ").arg(QString::fromStdString(target.string()))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("No space left on device")))
        << message.toStdString();
    // Holds only if the save leaves the target alone until the new content is complete; truncating
    // it first would have lost the old text before the disk filled up.
    EXPECT_EQ(Slurp(target), "previous content");
    EXPECT_EQ(Files(), 1) << "no temporary file left behind";
}

TEST_F(SaveFaults, ReadOnlyFileSystemKeepsThePreviousFile) {
    std::string why;
    // Comes after SetUp has written the target, which would be impossible on a read-only mount.
    ASSERT_TRUE(RemountReadOnly(mountPoint.string(), why)) << why;
    const QString message = Save();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Cannot write file '%1': ").arg(QString::fromStdString(target.string()))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Read-only file system"))) << message.toStdString();
    EXPECT_EQ(Slurp(target), "previous content");
}

TEST_F(SaveFaults, SaveThatFitsReplacesTheFile) {
    FrameStore() = CFrameStore();  // zeros compress nothing: the 4048 file is 248 KB
    // The current chip type and the selector in the window are both moved to 1, so that they agree
    // when the save runs.
    SetCurrentChipType(1);
    form->ChipSelector()->setCurrentIndex(1);
    const QString message = Save();
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    // Byte for byte the formatter's output for chip type 1, so a shortened file or one of another
    // chip type would fail here.
    EXPECT_EQ(Slurp(target), FormatPatternFile(FrameStore(), 1));
    EXPECT_EQ(Files(), 1);
}

TEST_F(SaveFaults, PicturesThatDoNotFitLeaveNothingAndKeepTheOldFiles) {
    // 400 frames and their sheet take about 1.5 MB; the disk has 256 KiB.
    CFrameStore store;
    auto table = store.Table(0);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = Mark(i);
    const fs::path old = mountPoint / "show-000.png";
    Write(old, "old picture");
    QString error;
    EXPECT_FALSE(WriteFramePictures(
        store, 0, 400, QString::fromStdString((mountPoint / "show.png").string()), error));
    EXPECT_TRUE(error.startsWith("Cannot write ")) << error.toStdString();
    EXPECT_TRUE(error.contains("No space left on device")) << error.toStdString();
    EXPECT_EQ(Slurp(old), "old picture");
    // The two are the target from SetUp and the old picture. Pictures that did fit before the disk
    // was full must be gone as well.
    EXPECT_EQ(Files(), 2) << "no temporary file left behind";
}

}  // namespace
}  // namespace qmx::test
