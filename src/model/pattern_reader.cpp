/*
 * Runs the bytes of a pattern file through a state machine whose progress is kept in members, so a
 * line or number may be split between two Feed calls. Header compares two lines with expected
 * texts, then LineStart tells comment from data, and FieldChar and EmitField turn data characters
 * into bytes at position_ of values_. Stopped ends reading after a failed check as well as on a
 * full table; only Fail changes result_ to tell them apart. Finish comes after the last Feed and
 * closes what is still open.
 */
#include "pattern_reader.h"

#include <cstring>

#include "chip_table.h"
#include "hex_digit.h"

namespace qmx {

namespace {

// The tool writes lines of at most about 100 bytes, and a file with every value of its 400 frames
// on one line has fewer than 500 000. A longer line is not a pattern file's whatever white space
// or junk it carries, so reading stops there instead of going on through a file of any size.
constexpr std::size_t kLineCap = std::size_t{16} << 20;
// Magnitudes above this saturate, like a 32-bit wcstol.
constexpr std::uint64_t kMagnitudeCap = 0x100000000ull;

// Tab to carriage return is an unbroken run in ASCII that includes the line end, so a line ending
// in CR LF reads like one ending in LF alone.
inline bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

PatternReader::PatternReader(int chipType, std::span<const std::uint8_t> table)
    : values_(table.begin(), table.end()) {
    expected_[0] = PatternVersionLine();
    expected_[1] = PatternChipLine(chipType);
}

void PatternReader::Fail(PatternStatus status, std::string_view message) {
    result_ = {status, std::string(message), {}};
    state_ = State::Stopped;
}

const char* PatternReader::FeedHeader(const char* p, const char* end) {
    anyByte_ = true;
    const std::string& expected = expected_[headerLine_];
    while (p < end) {
        const char c = *p++;
        if (c == '\n') {
            FinishHeaderLine();
            return p;
        }
        if (++lineLength_ > kLineCap) {
            FailHeaderLine();
            return p;
        }
        if (!lineStarted_ && IsSpace(c))
            continue;
        lineStarted_ = true;
        // After the white space it starts with, the line must be the expected text and then
        // white space only: the first other character decides.
        const bool fits = matched_ < expected.size() ? c == expected[matched_] : IsSpace(c);
        if (!fits) {
            FailHeaderLine();
            return p;
        }
        if (matched_ < expected.size())
            ++matched_;
    }
    return p;
}

void PatternReader::FailHeaderLine() {
    if (headerLine_ == 0)
        Fail(PatternStatus::VersionMismatch, kMsgVersionDoesNotMatch);
    else
        Fail(PatternStatus::ChipTypeMismatch, kMsgChipTypeDoesNotMatch);
}

void PatternReader::FinishHeaderLine() {
    // A line that stops early has raised no error so far, so its missing rest shows only here.
    const bool matches = matched_ == expected_[headerLine_].size();
    matched_ = 0;
    lineStarted_ = false;
    lineLength_ = 0;
    if (!matches) {
        FailHeaderLine();
        return;
    }
    // After the second line headerLine_ is past the end of expected_, and leaving Header keeps it
    // from being used as an index.
    if (++headerLine_ == 2)
        state_ = State::LineStart;
}

bool PatternReader::CountLineChar(char c) {
    if (c == '\n') {
        lineLength_ = 0;
        return true;
    }
    if (++lineLength_ <= kLineCap)
        return true;
    Fail(PatternStatus::LineTooLong, kMsgFileDoesNotMatch);
    return false;
}

void PatternReader::StartField() {
    phase_ = Phase::Lead;
    negative_ = false;
    fieldHasText_ = false;
    magnitude_ = 0;
}

// Clamps to the signed 32-bit range first and then keeps the low byte: 1FF gives 0xFF, 100 gives
// 0x00, -1 gives 0xFF, 80000000 is clamped and gives 0xFF, and -80000001 gives 0x00. A field
// without digits has magnitude 0 and stores 0.
void PatternReader::EmitField() {
    std::uint8_t value;
    if (negative_)
        value = magnitude_ > 0x80000000ull ? 0x00 : static_cast<std::uint8_t>(0 - magnitude_);
    else
        value = magnitude_ > 0x7FFFFFFFull ? 0xFF : static_cast<std::uint8_t>(magnitude_);
    values_[position_++] = value;
    if (position_ == values_.size())
        state_ = State::Stopped;
}

// Reads one hexadecimal number per field, with optional white space, sign and 0x in front, and
// ignores what follows the number. A comma stores a value even for an empty field, while a line
// end needs some text: 1,,2 gives 1, 0 and 2, but 1,2, gives only two values.
void PatternReader::FieldChar(char c) {
    if (c == ',') {
        EmitField();
        StartField();
        return;
    }
    if (c == '\n') {
        // Set before EmitField, which may fill the table and must have the last word with Stopped.
        state_ = State::LineStart;
        if (fieldHasText_)
            EmitField();
        return;
    }
    const bool space = IsSpace(c);
    if (!space)
        fieldHasText_ = true;
    switch (phase_) {
        case Phase::Lead:
            if (space)
                return;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                phase_ = Phase::Sign;
                return;
            }
            [[fallthrough]];
        case Phase::Sign:
            if (c == '0') {
                phase_ = Phase::Zero;
                return;
            }
            break;  // read as a digit below
        // The zero itself adds nothing to the magnitude. An x counts only straight after this
        // first zero, so 0x1F gives 31 and 00x1F gives 0.
        case Phase::Zero:
            if (c == 'x' || c == 'X') {
                phase_ = Phase::Prefix;
                return;
            }
            break;
        case Phase::Prefix:
        case Phase::Digits:
            break;
        case Phase::End:
            return;
    }
    const int digit = HexDigitValue(c);
    if (digit < 0) {
        phase_ = Phase::End;
        return;
    }
    phase_ = Phase::Digits;
    // Stopping at the cap keeps the result below 2 to the power 36 and leaves a longer number
    // above both limits of EmitField.
    if (magnitude_ < kMagnitudeCap)
        magnitude_ = magnitude_ * 16 + static_cast<std::uint64_t>(digit);
}

bool PatternReader::Feed(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end) {
        switch (state_) {
            case State::Stopped:
                return false;
            case State::Header:
                p = FeedHeader(p, end);
                break;
            case State::LineStart: {
                const char c = *p++;
                if (!CountLineChar(c))
                    return false;
                if (IsSpace(c))
                    break;
                if (c == '/') {
                    state_ = State::MaybeComment;
                    break;
                }
                state_ = State::Field;
                StartField();
                FieldChar(c);
                break;
            }
            case State::MaybeComment: {
                const char c = *p++;
                if (!CountLineChar(c))
                    return false;
                if (c == '*') {
                    state_ = State::Comment;
                    break;
                }
                state_ = State::Field;  // a data line that begins with '/'
                StartField();
                // The slash held back is played first. It is no digit, so it ends the number with
                // text but no value: /5,3 stores 0 and then 3.
                FieldChar('/');
                if (state_ == State::Field)
                    FieldChar(c);
                break;
            }
            case State::Comment: {
                const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                if (newline == nullptr) {
                    lineLength_ += static_cast<std::size_t>(end - p);
                    p = end;
                    if (lineLength_ > kLineCap) {
                        Fail(PatternStatus::LineTooLong, kMsgFileDoesNotMatch);
                        return false;
                    }
                } else {
                    p = static_cast<const char*>(newline) + 1;
                    lineLength_ = 0;
                    state_ = State::LineStart;
                }
                break;
            }
            case State::Field:
                if (!CountLineChar(*p))
                    return false;
                FieldChar(*p++);
                break;
        }
    }
    return state_ != State::Stopped;
}

PatternResult PatternReader::Finish() {
    switch (state_) {
        case State::Header:
            // Only a file without a single byte gets this status; one that has just a correct
            // first line fails below as a chip type mismatch.
            if (headerLine_ == 0 && !anyByte_) {
                Fail(PatternStatus::FileDoesNotMatch, kMsgFileDoesNotMatch);
                break;
            }
            // The last line without a line end, then an empty line for a missing second line.
            FinishHeaderLine();
            if (state_ == State::Header)
                FinishHeaderLine();
            break;
        case State::MaybeComment:
            StartField();
            FieldChar('/');
            EmitField();
            break;
        case State::Field:
            if (fieldHasText_)
                EmitField();
            break;
        default:
            break;
    }
    state_ = State::Stopped;
    return result_;
}

}  // namespace qmx
