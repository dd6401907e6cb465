/*
 * Turns a chip type's frame table into text and back. Writing lays out the whole text in a buffer
 * of precomputed size, then hands it to a stream or to SaveFile. Reading feeds text to a
 * PatternReader, and the store is written only after Finish reports success. Loading by path is
 * split in two: the reading needs no store and can report progress or be cancelled, and applying
 * the values is a separate, later step.
 */
#include "pattern_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>

#include "atomic_file.h"
#include "chip_table.h"
#include "frame_store.h"
#include "job_progress.h"
#include "pattern_reader.h"

namespace qmx {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::string_view kLineEnd = "\r\n";
// Starts by ending the line before it, be it the PWM data comment or the previous frame's last
// values. So neither of those writes a line end, and the text ends without one.
constexpr std::string_view kFrameHead = " \r\n/* Frame# ";
constexpr std::string_view kFrameTail = "  */\r\n";
// The 3 is for the digits of the frame number: 13 + 3 + 6 = 22 characters.
constexpr std::size_t kFrameCommentLength = kFrameHead.size() + 3 + kFrameTail.size();
constexpr std::size_t kValueLength = 6;  // "0x%02X, "

// "0xHH, " for every byte value.
constexpr std::array<std::array<char, kValueLength>, 256> MakeValueTexts() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, kValueLength>, 256> texts{};
    for (int v = 0; v < 256; ++v)
        texts[v] = {'0', 'x', digits[v >> 4], digits[v & 15], ',', ' '};
    return texts;
}
// Worked out at compile time, so that writing a value is a copy of six characters: 171 splits into
// 10 and 11 and gives "0xAB, ".
constexpr auto kValueTexts = MakeValueTexts();

std::string PatternHead(int chipType) {
    std::string head = PatternVersionLine();
    head += kLineEnd;
    head += PatternChipLine(chipType);
    head += kLineEnd;
    head += "/* " + std::to_string(CFrameStore::Shape(chipType).valuesPerFrame) + " PWM data */";
    return head;
}

// Has to agree byte for byte with the loop in FormatPatternFile. For example, 20 values at 8 per
// line make (20 + 7) / 8 = 3 lines with 2 line ends between them, so 22 + 120 + 4 = 146 bytes.
std::size_t FrameBlockSize(int chipType) {
    const FrameShape shape = CFrameStore::Shape(chipType);
    const std::size_t lines =
        static_cast<std::size_t>((shape.valuesPerFrame + shape.columns - 1) / shape.columns);
    return kFrameCommentLength + kValueLength * static_cast<std::size_t>(shape.valuesPerFrame) +
           kLineEnd.size() * (lines - 1);
}

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

std::string PathText(const fs::path& path) {
    return "'" + path.string() + "'";
}

PatternResult Failure(PatternStatus status, std::string_view verb, const fs::path& path,
                      const std::string& reason) {
    return {status, "Cannot " + std::string(verb) + " file " + PathText(path) + ": " + reason, {}};
}

// Feeds the stream to the reader up to its end, or until the reader stops or the user cancels.
// False on a read error.
bool FeedThrough(std::istream& in, PatternReader& reader, JobProgress* progress) {
    std::vector<char> chunk(kReadChunk);
    std::int64_t done = 0;
    while (!Cancelled(progress)) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // A read that meets the end of the stream comes up short and sets the fail state, so the
        // bytes it did get are fed before the stream is tested. A reader that stops early is not a
        // read error; Finish gives the verdict.
        if (got > 0 && !reader.Feed(std::string_view(chunk.data(), got)))
            return true;
        if (in.bad())
            return false;
        if (!in)
            return true;
        done += static_cast<std::int64_t>(got);
        if (progress != nullptr)
            progress->SetDone(done);
    }
    return true;
}

// Reads the stream to its end through a reader; commits the values only when it all succeeds.
PatternResult ReadThrough(std::istream& in, CFrameStore& store, int chipType, bool& readError) {
    // The reader is given the store's current values, and its whole table is copied back on
    // success. readError lets the caller replace the short message with its own.
    PatternReader reader(chipType, store.Table(chipType));
    readError = !FeedThrough(in, reader, nullptr);
    if (readError)
        return {PatternStatus::CannotRead, "read error", {}};
    PatternResult result = reader.Finish();
    if (result.ok()) {
        const auto values = reader.Values();
        std::copy(values.begin(), values.end(), store.Table(chipType).begin());
    }
    return result;
}

}  // namespace

std::string PatternVersionLine() {
    return "/* Version# " + std::string(PATTERN_FILE_VERSION) + " */";
}

std::string PatternChipLine(int chipType) {
    return "/* Chip QMX " + std::string(Chip(chipType).model) + " */";
}

std::size_t PatternFileSize(int chipType) {
    return PatternHead(chipType).size() + FRAME_COUNT * FrameBlockSize(chipType);
}

std::string FormatPatternFile(const CFrameStore& store, int chipType) {
    const FrameShape shape = CFrameStore::Shape(chipType);
    const std::string head = PatternHead(chipType);
    // The writes through out are unchecked and rely on this size being exact.
    std::string text(head.size() + FRAME_COUNT * FrameBlockSize(chipType), '\0');
    char* out = Put(text.data(), head);
    for (int f = 0; f < FRAME_COUNT; ++f) {
        out = Put(out, kFrameHead);
        *out++ = static_cast<char>('0' + f / 100);
        *out++ = static_cast<char>('0' + f / 10 % 10);
        *out++ = static_cast<char>('0' + f % 10);
        out = Put(out, kFrameTail);
        const auto frame = store.Frame(chipType, f);
        for (int i = 0; i < shape.valuesPerFrame; ++i) {
            // The line end goes before a value that opens a new line, not after a full one, so a
            // frame's last line gets none here.
            if (i != 0 && i % shape.columns == 0)
                out = Put(out, kLineEnd);
            std::memcpy(out, kValueTexts[frame[static_cast<std::size_t>(i)]].data(), kValueLength);
            out += kValueLength;
        }
    }
    return text;
}

PatternResult WritePatternFile(std::ostream& out, const CFrameStore& store, int chipType) {
    const std::string text = FormatPatternFile(store, chipType);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered bytes can still fail on their way out, so the flush comes before the state is
    // tested.
    out.flush();
    if (!out)
        return {PatternStatus::CannotWrite, "Cannot write pattern data: the stream failed", {}};
    return {};
}

PatternResult ReadPatternFile(std::istream& in, CFrameStore& store, int chipType) {
    bool readError = false;
    PatternResult result = ReadThrough(in, store, chipType, readError);
    if (readError)
        result.message = "Cannot read pattern data: the stream failed";
    return result;
}

PatternResult ReadPatternText(std::string_view text, CFrameStore& store, int chipType) {
    PatternReader reader(chipType, store.Table(chipType));
    // The return value is not needed, as the verdict comes from Finish.
    reader.Feed(text);
    PatternResult result = reader.Finish();
    if (result.ok()) {
        const auto values = reader.Values();
        std::copy(values.begin(), values.end(), store.Table(chipType).begin());
    }
    return result;
}

PatternResult SavePatternFile(const fs::path& path, const CFrameStore& store, int chipType) {
    const SaveResult saved = SaveFile(path, FormatPatternFile(store, chipType));
    if (!saved.ok)
        return Failure(PatternStatus::CannotWrite, "write", path, saved.error);
    PatternResult result;
    result.note = InPlaceNote(path, saved.inPlace);
    return result;
}

PatternRead ReadPatternPath(const fs::path& path, int chipType, JobProgress* progress) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return {Failure(PatternStatus::CannotOpen, "open", path,
                        std::generic_category().message(EISDIR)),
                {}};
    // A pipe would block the open and a device such as /dev/zero would never end: only regular
    // files (or links to them) are opened.
    const fs::file_status status = fs::status(path, ec);
    // A missing path or a failed query goes on to the open, whose error then supplies the reason.
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
        return {Failure(PatternStatus::CannotOpen, "open", path, "not a regular file"), {}};
    // Cleared so that an older error is not taken for the open's; if it is still 0 after a
    // failure, ENOENT is reported.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno != 0 ? errno : ENOENT;
        return {Failure(PatternStatus::CannotOpen, "open", path,
                        std::generic_category().message(error)),
                {}};
    }
    if (progress != nullptr) {
        const std::uintmax_t size = fs::file_size(path, ec);
        // A failed size query leaves the total at 0, which means unknown.
        progress->SetTotal(ec ? 0 : static_cast<std::int64_t>(size));
    }
    // The reader's own table starts as zeros: only the positions it reads are handed on.
    const std::vector<std::uint8_t> zeros(
        static_cast<std::size_t>(CFrameStore::Shape(chipType).valuesPerFrame) * FRAME_COUNT);
    PatternReader reader(chipType, zeros);
    if (!FeedThrough(in, reader, progress)) {
        const int error = errno != 0 ? errno : EIO;
        return {Failure(PatternStatus::CannotRead, "read", path,
                        std::generic_category().message(error)),
                {}};
    }
    // FeedThrough returns true after a cancel as well. Without this test ahead of Finish, the part
    // read so far would be judged as if it were the whole file.
    if (Cancelled(progress))
        return {{PatternStatus::Cancelled, "", {}}, {}};
    PatternRead read{reader.Finish(), {}};
    // Cut at Count(), so the zeros the reader started from do not overwrite table positions the
    // file never reached.
    if (read.result.ok())
        read.values.assign(reader.Values().begin(), reader.Values().begin() + reader.Count());
    return read;
}

void ApplyPatternRead(const PatternRead& read, CFrameStore& store, int chipType) {
    const auto table = store.Table(chipType);
    // The size test keeps the copy inside the table if the read was made for a chip type with a
    // larger one.
    if (read.result.ok() && read.values.size() <= table.size())
        std::copy(read.values.begin(), read.values.end(), table.begin());
}

PatternResult LoadPatternFile(const fs::path& path, CFrameStore& store, int chipType) {
    PatternRead read = ReadPatternPath(path, chipType);
    ApplyPatternRead(read, store, chipType);
    // A member of a local variable is not moved implicitly on return; without std::move its
    // strings would be copied.
    return std::move(read.result);
}

}  // namespace qmx
