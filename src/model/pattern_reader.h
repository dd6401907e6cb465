// Push parser for pattern files: fed the file in pieces of any size, it checks the two first
// lines and reads the values of the data lines into its own copy of a frame table, so a caller
// commits the values only when the whole file has been read. Memory use does not depend on the
// file: data lines are parsed as they stream by. It stops as soon as the file can no longer be
// one: at the first character that departs from a check line, and at a line too long for any
// pattern file, so a large file of something else is refused after its first bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_file.h"

namespace qmx {

class PatternReader {
public:
    // table: the chip type's current 400 frames; positions the file does not reach keep them.
    PatternReader(int chipType, std::span<const std::uint8_t> table);

    // Takes the next piece of the file. Returns false once reading has stopped (a check failed
    // or the last frame is full); further pieces are then ignored.
    bool Feed(std::string_view piece);
    // The end of the file: completes a last line without line end and gives the outcome.
    PatternResult Finish();

    // The table as read so far.
    std::span<const std::uint8_t> Values() const { return values_; }
    // Positions 0 to Count() - 1 of the table have been read from the file.
    std::size_t Count() const { return position_; }

private:
    enum class State { Header, LineStart, MaybeComment, Comment, Field, Stopped };
    enum class Phase { Lead, Sign, Zero, Prefix, Digits, End };

    const char* FeedHeader(const char* p, const char* end);
    void FailHeaderLine();
    void FinishHeaderLine();
    // Counts a character of a line after the check lines; false when the line got too long.
    bool CountLineChar(char c);
    void StartField();
    void FieldChar(char c);
    void EmitField();
    void Fail(PatternStatus status, std::string_view message);

    std::vector<std::uint8_t> values_;
    std::size_t position_ = 0;  // flat position of the next value
    State state_ = State::Header;
    PatternResult result_;

    // Check lines.
    std::string expected_[2];
    int headerLine_ = 0;
    bool anyByte_ = false;
    bool lineStarted_ = false;    // a character other than white space came on this check line
    std::size_t matched_ = 0;     // characters of the expected check line matched so far
    std::size_t lineLength_ = 0;  // characters of the current line so far

    // The field being read.
    Phase phase_ = Phase::Lead;
    bool negative_ = false;
    bool fieldHasText_ = false;
    std::uint64_t magnitude_ = 0;
};

}  // namespace qmx
