/*
 * Checks that pattern text written from a CFrameStore table reads back unchanged, and that bad,
 * odd, short, endless or cancelled input has exactly the expected effect. A frame table is
 * formatted, then read back as one string, from a stream, in small pieces or from a file on disk.
 * Many tests fill the table with a marker value such as 0x77 first, so that a position still
 * holding it proves the reader did not write there. The disk tests share a fixture that gives each
 * of them its own temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "as_normal_user.h"
#include "frame_store.h"
#include "job_progress.h"
#include "pattern_file.h"
#include "pattern_reader.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

// Overwrites the whole table of one chip type. The sequence of std::mt19937 is fixed by the
// standard, so a given seed yields the same bytes in every run and a failure can be repeated; the
// cast keeps the low byte of each number.
void FillRandom(CFrameStore& store, int chipType, unsigned seed) {
    std::mt19937 random(seed);
    for (auto& v : store.Table(chipType))
        v = static_cast<std::uint8_t>(random());
}

// Builds the two lines that must match before data is read. Tests append their own data text to
// it, so their outcome depends on that data alone.
std::string Head(int chipType) {
    return PatternVersionLine() + "\r\n" + PatternChipLine(chipType) + "\r\n";
}

TEST(PatternFile, RoundTripForEveryChipType) {
    // Bytes of text per frame, by chip type. For type 4 that is 144 values of 6 characters (864),
    // 8 line ends inside the frame (16), the blank and line end before the frame comment (3) and
    // the comment with its line end (19): 902.
    const std::size_t blockSizes[] = {1196, 620, 620, 908, 902, 902};
    for (int t = 0; t < 6; ++t) {
        CFrameStore saved;
        FillRandom(saved, t, 100u + static_cast<unsigned>(t));
        const std::string text = FormatPatternFile(saved, t);
        // The blank and line end after this comment belong to the first frame block, so they are
        // left out here; otherwise the product of 400 blocks would be off by three bytes.
        const std::string head =
            Head(t) + "/* " + std::to_string(CFrameStore::Shape(t).valuesPerFrame) + " PWM data */";
        EXPECT_EQ(text.size(), head.size() + 400 * blockSizes[t]);
        // The size is asked for by chip type alone, which works because every value takes the same
        // width whatever it holds.
        EXPECT_EQ(PatternFileSize(t), text.size());

        CFrameStore loaded;
        // Reading goes into a fresh store, so equal tables cannot be left over from the saved one.
        const PatternResult result = ReadPatternText(text, loaded, t);
        EXPECT_TRUE(result.ok()) << result.message;
        EXPECT_TRUE(std::ranges::equal(loaded.Table(t), saved.Table(t))) << "type " << t;
    }
}

TEST(PatternFile, ExactBytesOfAnAllZero4021File) {
    // A new store holds zeros, which the expected text relies on.
    CFrameStore store;
    const std::string text = FormatPatternFile(store, 4);
    std::string zeroLine;
    for (int i = 0; i < 16; ++i)
        zeroLine += "0x00, ";
    std::string expected =
        "/* Version# v1.00 */\r\n/* Chip QMX 4021 */\r\n/* 144 PWM data */ \r\n"
        "/* Frame# 000  */\r\n";
    // Nine lines of 16 values make the 144 of a frame. The ninth gets no line end here because the
    // blank that opens the next block comes directly after its last value.
    for (int line = 0; line < 9; ++line)
        expected += zeroLine + (line < 8 ? "\r\n" : "");
    expected += " \r\n/* Frame# 001  */\r\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // Frame numbers have three digits and count from 0, so the last of 400 frames is 399.
    EXPECT_NE(text.find("\r\n/* Frame# 399  */\r\n"), std::string::npos);
    // No line end after the last value.
    EXPECT_EQ(text.substr(text.size() - zeroLine.size() - 2), "\r\n" + zeroLine);
}

TEST(PatternFile, WritesUpperCaseValuesAndStreams) {
    CFrameStore store;
    // Type 1 is written with 8 values a line, so positions 0 and 8 are the first values of the
    // first two lines. 0x0c also shows that a small value gets a leading zero and a capital
    // letter.
    store.Frame(1, 0)[0] = 0xAB;
    store.Frame(1, 0)[8] = 0x0c;
    std::ostringstream out;
    EXPECT_TRUE(WritePatternFile(out, store, 1).ok());
    EXPECT_NE(out.str().find("*/\r\n0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, \r\n0x0C, "),
              std::string::npos);

    CFrameStore loaded;
    std::istringstream in(out.str());
    EXPECT_TRUE(ReadPatternFile(in, loaded, 1).ok());
    EXPECT_TRUE(std::ranges::equal(loaded.Table(1), store.Table(1)));
}

// One input with the status and message it must give. The name goes into the failure output, since
// the texts themselves can be a megabyte long.
struct CheckCase {
    const char* name;
    std::string text;
    int chipType;
    PatternStatus status;
    std::string_view message;
};

TEST(PatternFile, ChecksTheFirstTwoLinesAndLeavesTheTableOnFailure) {
    const std::string version = PatternVersionLine();
    // Two values are enough: after a successful read positions 0 and 1 change and position 2 keeps
    // its marker.
    const std::string data = "/* 96 PWM data */\r\n0x11, 0x22, \r\n";
    // White space around an expected line is accepted, but a blank line in front is not, because
    // the first line itself has to match. The case with a NUL gives its length of 23 explicitly;
    // built from the bare literal, the string would end at the NUL and lose the rest of the line.
    const CheckCase cases[] = {
        {"empty file", "", 1, PatternStatus::FileDoesNotMatch, kMsgFileDoesNotMatch},
        {"only version line", version + "\r\n", 1, PatternStatus::ChipTypeMismatch,
         kMsgChipTypeDoesNotMatch},
        {"version line without end", version, 1, PatternStatus::ChipTypeMismatch,
         kMsgChipTypeDoesNotMatch},
        {"capital V", "/* Version# V1.00 */\r\n" + PatternChipLine(1) + "\r\n" + data, 1,
         PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch},
        {"blank line first", "\r\n" + Head(1) + data, 1, PatternStatus::VersionMismatch,
         kMsgVersionDoesNotMatch},
        {"type 1 file as type 2", Head(1) + data, 2, PatternStatus::ChipTypeMismatch,
         kMsgChipTypeDoesNotMatch},
        {"type 4 file as type 5", Head(4) + data, 5, PatternStatus::ChipTypeMismatch,
         kMsgChipTypeDoesNotMatch},
        {"NUL in version line", std::string("/* Version# v1.00\0 */\r\n", 23), 1,
         PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch},
        {"version line very long", version + std::string(1 << 20, 'x') + "\r\n" + Head(1), 1,
         PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch},
        {"trailing blank and CR", version + " \r\r\n\t" + PatternChipLine(1) + "  \n" + data, 1,
         PatternStatus::Ok, ""},
        {"LF line ends", version + "\n" + PatternChipLine(1) + "\n" + data, 1, PatternStatus::Ok,
         ""},
        {"huge trailing white space",
         version + std::string(1 << 20, ' ') + "\n" + PatternChipLine(1) + "\n" + data, 1,
         PatternStatus::Ok, ""},
    };
    for (const CheckCase& c : cases) {
        CFrameStore store;
        std::ranges::fill(store.Table(c.chipType), 0x77);
        const PatternResult result = ReadPatternText(c.text, store, c.chipType);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        // A refused file must leave the marker even though its data holds 0x11; a table cleared or
        // filled before the head lines were checked would show up here.
        const std::uint8_t first = c.status == PatternStatus::Ok ? 0x11 : 0x77;
        EXPECT_EQ(store.Frame(c.chipType, 0)[0], first) << c.name;
        // Holds for both outcomes, as no accepted case has more than two values.
        EXPECT_EQ(store.Frame(c.chipType, 0)[2], 0x77) << c.name;
    }
}

// One data line and the values it must store. None of the expected values is 0x77, so the marker
// after them cannot be mistaken for one more field.
struct FieldCase {
    std::string line;
    std::vector<int> values;  // values stored from position 0; the next position keeps 0x77
};

TEST(PatternFile, ReadsFieldsLikeBase16Wcstol) {
    // Numbers are hexadecimal with or without 0x, so 300 is 0x300 and stores 0x00, and -0x123
    // stores the low byte of its two's complement, 0xDD. Beyond 32 bits the number is held at the
    // limit first: 0x80000000 becomes 0x7FFFFFFF and stores 0xFF, while -0x80000001 becomes
    // -0x80000000 and stores 0x00. An empty field between commas counts as 0, but white space
    // after the last comma is no field.
    const FieldCase cases[] = {
        {"0x1FF,", {0xFF}},
        // Within 32 bits an over-range number keeps its low byte, as the cast of wcstol's result.
        {"0x123, 300, -0x123, 0x7FFFFF00,", {0x23, 0x00, 0xDD, 0x00}},
        {"zz,", {0}},
        {"0x01,,0x03,", {1, 0, 3}},
        {"0x01, ,0x03,", {1, 0, 3}},
        {"ab, cd,ef", {0xAB, 0xCD, 0xEF}},
        {"0X0a, 0xBc,", {0x0A, 0xBC}},
        {"// 0x05, 0x06,", {0, 6}},  // "//" is data, not a comment
        {"-1, +0x10, -0x80,", {0xFF, 0x10, 0x80}},
        {"0x, 0xg1, 00x5, 0x0x5,", {0, 0, 0, 0}},
        {"0x1 2, 1 2,", {1, 1}},
        {"- 5, 5-,", {0, 5}},
        {"0x7FFFFFFF, 0x80000000, 0xFFFFFFFFFFFF,", {0xFF, 0xFF, 0xFF}},
        {"-0x80000000, -0x80000001, -0x7FFFFFFF,", {0x00, 0x00, 0x01}},
        {"12", {0x12}},
        {"12, 34 ", {0x12, 0x34}},
        {"12,\t", {0x12}},
        {std::string("0x1\0"
                     "2, \0"
                     "0x12, 0x3\x80",
                     17),
         {1, 0, 3}},
        {"\x01\xff\xfe, 0x05,", {0, 5}},
        {"/", {0}},
        {"/x, 0x9,", {0, 9}},
    };
    for (const FieldCase& c : cases) {
        CFrameStore store;
        std::ranges::fill(store.Table(4), 0x77);
        // The data line follows two comment lines, so the fields must land at position 0 whatever
        // numbers those comments contain.
        const std::string text = Head(4) + "/* 144 PWM data */ \r\n/* Frame# 000  */\r\n" + c.line;
        ASSERT_TRUE(ReadPatternText(text, store, 4).ok());
        const auto frame = store.Frame(4, 0);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(frame[i], c.values[i]) << '"' << c.line << "\" field " << i;
        // Catches one field too many, such as a trailing comma counted as another value; the loop
        // above would not notice it.
        EXPECT_EQ(frame[c.values.size()], 0x77) << '"' << c.line << "\" field count";
        // The same text ending in a line end reads the same.
        CFrameStore again;
        // The second store gets the same marker, so comparing whole tables also compares how many
        // fields were read.
        std::ranges::fill(again.Table(4), 0x77);
        ASSERT_TRUE(ReadPatternText(text + "\r\n", again, 4).ok());
        EXPECT_TRUE(std::ranges::equal(again.Table(4), store.Table(4))) << '"' << c.line << '"';
    }
}

// Writes values as lower-case hex without 0x or padding, unlike the real writer, to show that the
// reader does not depend on its layout. A perLine larger than the number of values gives a single
// line without a line end.
std::string ValuesText(std::span<const std::uint8_t> values, std::size_t perLine) {
    std::string text;
    // The longest field is "ff," and its terminating NUL, 4 bytes.
    char field[8];
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::snprintf(field, sizeof field, "%x,", values[i]);
        text += field;
        if ((i + 1) % perLine == 0)
            text += "\n";
    }
    return text;
}

TEST(PatternFile, CountsValuesNotLinesOrComments) {
    CFrameStore saved;
    FillRandom(saved, 0, 7);
    // 20 values a line, lower case without 0x, frame comments with wrong numbers and blank lines.
    std::string text = Head(0) + "/* 192 PWM data */\n\n/* Frame# 017  */\n";
    // 192 is not a multiple of 20, so lines run across frame borders: the tenth holds the last 12
    // values of frame 0 and the first 8 of frame 1.
    text += ValuesText(saved.Table(0), 20);
    CFrameStore loaded;
    ASSERT_TRUE(ReadPatternText(text, loaded, 0).ok());
    EXPECT_TRUE(std::ranges::equal(loaded.Table(0), saved.Table(0)));

    // All values on one line.
    std::string oneLine = Head(0) + ValuesText(saved.Table(0), 1u << 30);
    CFrameStore loaded2;
    ASSERT_TRUE(ReadPatternText(oneLine, loaded2, 0).ok());
    EXPECT_TRUE(std::ranges::equal(loaded2.Table(0), saved.Table(0)));
}

TEST(PatternFile, LineLongerThanTheFrameCarriesIntoTheNextFrame) {
    CFrameStore store;
    std::ranges::fill(store.Table(1), 0x77);
    std::string line;
    // 96 values fill frame 0 and the other five go to positions 0 to 4 of frame 1. The next line
    // carries on at position 5; a line end does not move the reader to a new frame.
    for (int i = 0; i < 96 + 5; ++i)
        line += "0x01, ";
    ASSERT_TRUE(ReadPatternText(Head(1) + line + "\r\n0x02,", store, 1).ok());
    EXPECT_EQ(store.Frame(1, 0)[95], 0x01);
    EXPECT_EQ(store.Frame(1, 1)[4], 0x01);
    EXPECT_EQ(store.Frame(1, 1)[5], 0x02);
    EXPECT_EQ(store.Frame(1, 1)[6], 0x77);
}

TEST(PatternFile, StopsAfterFrame399) {
    CFrameStore saved;
    FillRandom(saved, 4, 9);
    std::vector<std::uint8_t> values(saved.Table(4).begin(), saved.Table(4).end());
    // The 291 surplus values are 0xEE so that they stand out if they are stored anywhere.
    values.insert(values.end(), 144 * 2 + 3, 0xEE);  // two frames and a bit more
    CFrameStore loaded;
    // The table of another chip type serves as a guard: values written past the end of table 4
    // must not turn up there.
    std::ranges::fill(loaded.Table(5), 0x55);
    ASSERT_TRUE(ReadPatternText(Head(4) + ValuesText(values, 16), loaded, 4).ok());
    EXPECT_TRUE(std::ranges::equal(loaded.Table(4), saved.Table(4)));
    EXPECT_TRUE(std::ranges::all_of(loaded.Table(5), [](auto v) { return v == 0x55; }));

    // The same in one line that runs past the end of the table.
    CFrameStore loaded2;
    // Here the table fills up in the middle of a line, so the reader has to stop between two
    // fields and not merely at a line end.
    ASSERT_TRUE(ReadPatternText(Head(4) + ValuesText(values, 1u << 30), loaded2, 4).ok());
    EXPECT_TRUE(std::ranges::equal(loaded2.Table(4), saved.Table(4)));
}

TEST(PatternFile, ShortFileReplacesOnlyTheValuesItHolds) {
    CFrameStore store;
    std::ranges::fill(store.Table(3), 0x77);
    // Frame selection and copy source are set to values other than 0 to show that reading replaces
    // table values and leaves this state alone.
    store.SetCurrentFrame(33);
    store.SetCopySource(4);
    // 154 values cover frame 0 and positions 0 to 9 of frame 1, so position 10 is the first that
    // must keep its marker.
    std::vector<std::uint8_t> values(144 + 10, 0x01);
    ASSERT_TRUE(ReadPatternText(Head(3) + ValuesText(values, 12), store, 3).ok());
    EXPECT_EQ(store.Frame(3, 1)[9], 0x01);
    EXPECT_EQ(store.Frame(3, 1)[10], 0x77);
    EXPECT_EQ(store.Frame(3, 399)[143], 0x77);
    EXPECT_EQ(store.CurrentFrame(), 33);
    EXPECT_EQ(store.CopySource(), 4);
}

TEST(PatternFile, VeryLongJunkLineIsReadInBoundedSteps) {
    CFrameStore store;
    std::ranges::fill(store.Table(0), 0x77);
    std::string junk(10u << 20, 'q');  // 10 MB without a comma: one field that reads as 0
    // A NUL inside the field must not end the line or the text: 0x06 after the junk still has to
    // arrive at position 2.
    junk[100] = '\0';
    // At 10 MiB the line stays under the cap of 16 MiB that the endless-stream test expects, so it
    // is read and not refused.
    std::istringstream in(Head(0) + "0x05, " + junk + "\r\n0x06,");
    ASSERT_TRUE(ReadPatternFile(in, store, 0).ok());
    EXPECT_EQ(store.Frame(0, 0)[0], 0x05);
    EXPECT_EQ(store.Frame(0, 0)[1], 0x00);
    EXPECT_EQ(store.Frame(0, 0)[2], 0x06);
    EXPECT_EQ(store.Frame(0, 0)[3], 0x77);
}

TEST(PatternFile, StreamAndTextReadTheSameInAnyPieces) {
    CFrameStore saved;
    FillRandom(saved, 0, 3);
    const std::string text = FormatPatternFile(saved, 0);
    CFrameStore fromStream;
    // Uses the writer's full output, so the stream reader meets 400 frames and not just a short
    // sample.
    std::istringstream in(text);
    ASSERT_TRUE(ReadPatternFile(in, fromStream, 0).ok());
    EXPECT_TRUE(std::ranges::equal(fromStream.Table(0), saved.Table(0)));
}

TEST(PatternReader, ReadsTheSameWhateverThePieceSizes) {
    CFrameStore saved;
    FillRandom(saved, 1, 5);
    // Mixes spellings whose meaning depends on the next character: a slash that may open a
    // comment, a sign, a bare 0x, an empty field. The 5000 bytes of real output hold a little over
    // eight blocks of 620 bytes, and the lone slash at the end is settled only when the input
    // ends.
    std::string text = "  " + PatternVersionLine() + " \r\n" + PatternChipLine(1) + "\n" +
                       "/x, -0x1, 0x, +7,, 0x1FF, zz, 00x1, 0X0a\n// 3, 4,\n/* c */ 5,\n" +
                       FormatPatternFile(saved, 1).substr(60, 5000) + "\n/";
    CFrameStore whole;
    ASSERT_TRUE(ReadPatternText(text, whole, 1).ok());
    // With pieces of one byte every token is cut at every possible place; the other sizes move the
    // cuts about, and 64 lets whole fields through together.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
        PatternReader reader(1, CFrameStore().Table(1));
        for (std::size_t at = 0; at < text.size(); at += piece)
            reader.Feed(std::string_view(text).substr(at, piece));
        // Finish comes after the last piece because a field without a comma or line end, like the
        // final slash, is complete only once no more input can follow.
        ASSERT_TRUE(reader.Finish().ok());
        EXPECT_TRUE(std::ranges::equal(reader.Values(), whole.Table(1))) << "pieces of " << piece;
    }
}

// An endless stream: `head`, then `filler` bytes for ever; counts the bytes handed out.
class EndlessBuffer : public std::streambuf {
public:
    // The filler block must not be empty: underflow falls back on it when the head is empty and
    // hands it out again each time it is used up.
    EndlessBuffer(std::string head, char filler) : head_(std::move(head)), block_(4096, filler) {}
    std::size_t Given() const { return given_; }

protected:
    // Called by the stream when its current block is used up. The first call offers the head,
    // later ones the same filler block over and over, so the end of the stream is never reported.
    // An empty head calls the function once more, which then takes the block since headGiven_ is
    // already set.
    int_type underflow() override {
        std::string& next = headGiven_ ? block_ : head_;
        headGiven_ = true;
        if (next.empty())
            return underflow();
        setg(next.data(), next.data(), next.data() + next.size());
        // Counts a block when it is offered, not when it is consumed, so the total can be up to
        // one block ahead of what the reader took.
        given_ += next.size();
        // to_int_type goes through unsigned char, so a filler byte of 0xFF would not be confused
        // with the end-of-file value. The character is returned but not consumed.
        return traits_type::to_int_type(next[0]);
    }

private:
    std::string head_;
    std::string block_;
    bool headGiven_ = false;
    std::size_t given_ = 0;
};

TEST(PatternReader, StopsAsSoonAsTheFileCanNoLongerBeOne) {
    struct Case {
        const char* name;
        std::string head;
        char filler;
        PatternStatus status;
        std::string_view message;
        std::size_t mostBytes;  // taken past the head before giving up, give or take a block
    };
    // Allowance for a reader that takes input in larger chunks: it may notice the mismatch only
    // after the chunk that holds it.
    const std::size_t chunk = 64 * 1024;
    // 16 MiB, or 16,777,216 bytes, the longest line the reader is expected to gather before it
    // gives up.
    const std::size_t lineCap = std::size_t{16} << 20;
    // Where the text already contradicts the expected line, one chunk must do. Blanks could still
    // be followed by the right text, and a data line or comment could still end, so these run up
    // to the cap. LineTooLong carries the same message as a file that does not match.
    const Case cases[] = {
        // A sparse file: NUL bytes from the first on.
        {"NUL bytes", "", '\0', PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch, chunk},
        {"text that is not the version line", "/* Version# v1.0", '0',
         PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch, chunk},
        {"junk after the version line", PatternVersionLine() + " ", 'x',
         PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch, chunk},
        {"junk in the chip line", PatternVersionLine() + "\n/* Chip", '?',
         PatternStatus::ChipTypeMismatch, kMsgChipTypeDoesNotMatch, chunk},
        // White space alone could still be followed by the expected text: up to the line cap.
        {"blanks for ever", "", ' ', PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch,
         lineCap + chunk},
        {"one endless data line", Head(0) + "0x01, ", '\0', PatternStatus::LineTooLong,
         kMsgFileDoesNotMatch, lineCap + chunk},
        {"one endless comment", Head(0) + "/* ", 'c', PatternStatus::LineTooLong,
         kMsgFileDoesNotMatch, lineCap + chunk},
    };
    for (const Case& c : cases) {
        EndlessBuffer buffer(c.head, c.filler);
        std::istream in(&buffer);
        CFrameStore store;
        std::ranges::fill(store.Table(0), 0x77);
        const PatternResult result = ReadPatternFile(in, store, 0);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        // The extra 4096 is the block that may have been offered but not used. For the NUL case
        // the limit is 0 + 65536 + 4096 = 69632 bytes.
        EXPECT_LE(buffer.Given(), c.head.size() + c.mostBytes + 4096) << c.name;
        // The endless data line begins with a valid 0x01, so this also shows that values read
        // before a failure do not reach the table.
        EXPECT_TRUE(std::ranges::all_of(store.Table(0), [](auto v) { return v == 0x77; }))
            << c.name;
    }
    // Every value on one line is far below the cap.
    CFrameStore saved;
    FillRandom(saved, 0, 9);
    std::string oneLine = Head(0);
    // Each value takes 9 characters with its padding, so the 76,800 values make a line of 691,200
    // bytes, small beside the cap of 16 MiB.
    for (std::uint8_t v : saved.Table(0))
        oneLine += "0x" + std::string(1, "0123456789ABCDEF"[v >> 4]) +
                   std::string(1, "0123456789ABCDEF"[v & 15]) + ",    ";
    CFrameStore loaded;
    ASSERT_TRUE(ReadPatternText(oneLine, loaded, 0).ok());
    EXPECT_TRUE(std::ranges::equal(loaded.Table(0), saved.Table(0)));
}

// Gives each test an empty folder whose name joins the process id and the test name, so tests
// running at the same time in separate processes do not disturb each other's files or directory
// counts.
class PatternFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qmx-pattern-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left the folder behind; leftovers would
        // spoil the tests that count its entries.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights come back before the removal, since one test takes write permission from
        // the folder and its entries could not be deleted without it. Errors go into ec so that
        // cleaning up does not throw.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // Reads in binary mode so that the bytes, CR and LF included, compare exactly with the
    // formatted text. A file that cannot be opened gives an empty string.
    static std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(PatternFileOnDisk, SaveAndLoadLeaveNoTemporaryFiles) {
    CFrameStore saved;
    FillRandom(saved, 5, 11);
    const fs::path path = dir_ / "QMX40XX Config.kovi";
    ASSERT_TRUE(SavePatternFile(path, saved, 5).ok());
    ASSERT_TRUE(SavePatternFile(path, saved, 5).ok());  // over an existing file
    EXPECT_EQ(Slurp(path), FormatPatternFile(saved, 5));
    // One entry means the target alone; a temporary file left by either save would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    CFrameStore loaded;
    const PatternResult result = LoadPatternFile(path, loaded, 5);
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_TRUE(std::ranges::equal(loaded.Table(5), saved.Table(5)));
}

TEST_F(PatternFileOnDisk, ReadWithoutAStoreGivesThePositionsTheFileHas) {
    CFrameStore saved;
    FillRandom(saved, 3, 21);
    const std::string text = FormatPatternFile(saved, 3);
    const fs::path path = dir_ / "part.kovi";
    // Two whole frames of 144 values and 5 values of the third.
    const std::size_t cut = text.find("/* Frame# 002") + 19 + 5 * 6;
    std::ofstream(path, std::ios::binary) << text.substr(0, cut);

    JobProgress progress;
    const PatternRead read = ReadPatternPath(path, 3, &progress);
    ASSERT_TRUE(read.result.ok()) << read.result.message;
    // 293 values: positions the file does not reach are absent from the result, not filled with
    // zeros.
    ASSERT_EQ(read.values.size(), 2u * 144 + 5);
    EXPECT_TRUE(std::ranges::equal(read.values, saved.Table(3).first(read.values.size())));
    // The progress total is the size of the cut file in bytes, not the size a complete file would
    // have.
    EXPECT_EQ(progress.Total(), static_cast<std::int64_t>(cut));

    // Applied over a table, the positions after them keep their values.
    CFrameStore store;
    std::ranges::fill(store.Table(3), 0x77);
    ApplyPatternRead(read, store, 3);
    EXPECT_EQ(store.Table(3)[read.values.size() - 1], saved.Table(3)[read.values.size() - 1]);
    EXPECT_EQ(store.Table(3)[read.values.size()], 0x77);

    // A cancelled read and a failed one give nothing to apply.
    JobProgress cancelled;
    // Cancelled before the read starts, so the result does not depend on timing.
    cancelled.Cancel();
    const PatternRead stopped = ReadPatternPath(path, 3, &cancelled);
    EXPECT_EQ(stopped.result.status, PatternStatus::Cancelled);
    EXPECT_TRUE(stopped.values.empty());
    const PatternRead refused = ReadPatternPath(path, 4);
    EXPECT_EQ(refused.result.status, PatternStatus::ChipTypeMismatch);
    // A failed read holds no values, so applying it must change nothing: table 4 still has the
    // zeros of a new store.
    ApplyPatternRead(refused, store, 4);
    EXPECT_TRUE(std::ranges::all_of(store.Table(4), [](auto v) { return v == 0; }));
}

TEST_F(PatternFileOnDisk, LoadOfAnUnreadablePathLeavesTheTable) {
    // The second path is the folder itself. It exists, but must be reported like a missing file.
    const fs::path paths[] = {dir_ / "missing.kovi", dir_};
    for (const fs::path& path : paths) {
        CFrameStore store;
        std::ranges::fill(store.Table(0), 0x77);
        const PatternResult result = LoadPatternFile(path, store, 0);
        EXPECT_EQ(result.status, PatternStatus::CannotOpen);
        // rfind with position 0 tests for a prefix. The rest of the message, the reason, is left
        // unchecked.
        EXPECT_EQ(result.message.rfind("Cannot open file '" + path.string() + "': ", 0), 0u)
            << result.message;
        EXPECT_TRUE(std::ranges::all_of(store.Table(0), [](auto v) { return v == 0x77; }));
    }
}

TEST_F(PatternFileOnDisk, FailedSaveKeepsThePreviousFile) {
    CFrameStore store;
    // Into a folder that does not exist.
    const fs::path nowhere = dir_ / "no-such-folder" / "x.kovi";
    PatternResult result = SavePatternFile(nowhere, store, 0);
    EXPECT_EQ(result.status, PatternStatus::CannotWrite);
    EXPECT_EQ(result.message.rfind("Cannot write file '" + nowhere.string() + "': ", 0), 0u)
        << result.message;
    EXPECT_FALSE(fs::exists(nowhere));

    // Over a folder.
    fs::create_directory(dir_ / "folder.kovi");
    EXPECT_EQ(SavePatternFile(dir_ / "folder.kovi", store, 0).status, PatternStatus::CannotWrite);

    // Over an existing file, with the disk refusing to take more than a few bytes.
    const fs::path target = dir_ / "old.kovi";
    // The unnamed stream is closed at the end of the statement, so the old content is on disk
    // before the save begins.
    std::ofstream(target) << "previous content";
    {
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. While
        // it is ignored, the write fails with an error that SavePatternFile can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Lowers just the soft limit, which may be raised again later. A type 0 file needs more
        // than 478,400 bytes, so 1000 stops the save early.
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        result = SavePatternFile(target, store, 0);
        // The limit applies to the whole process, so it is lifted before anything else, including
        // the test's own output, writes to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_EQ(result.status, PatternStatus::CannotWrite);
    EXPECT_EQ(result.message.rfind("Cannot write file '" + target.string() + "': ", 0), 0u)
        << result.message;
    // The old text must be complete, so a failed save may not have emptied or partly overwritten
    // the target.
    EXPECT_EQ(Slurp(target), "previous content");
    EXPECT_FALSE(fs::exists(nowhere));
    fs::remove_all(dir_ / "folder.kovi");
    // The folder made above is removed first, which leaves old.kovi as the one permitted entry; a
    // temporary file from a failed save would be a second.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PatternFileOnDisk, SaveIntoAReadOnlyFolderWritesTheFileInPlaceAndSaysSo) {
    CFrameStore store;
    FillRandom(store, 0, 3);
    const fs::path target = dir_ / "old.kovi";
    std::ofstream(target) << "previous content";
    // Group and others get read and search rights, the owner everything. Write permission goes
    // last, after ownership has been handed over, leaving the folder readable and searchable but
    // closed to new entries.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    test::GiveToNormalUser(dir_);
    test::GiveToNormalUser(target);
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);

    // Permission bits do not hold back root, so the save runs as a normal user to meet the refusal
    // even when the tests run as root. The lambda returns the note on success and the error
    // message on failure, so a failed save shows its reason in the comparison below.
    const std::string outcome = test::RunAsNormalUser([&] {
        const PatternResult result = SavePatternFile(target, store, 0);
        return result.ok() ? result.note : result.message;
    });
    EXPECT_EQ(outcome, "Saved '" + target.string() +
                           "' by writing into the file: its folder cannot be written to.");
    EXPECT_EQ(Slurp(target), FormatPatternFile(store, 0));
}

}  // namespace
}  // namespace qmx
