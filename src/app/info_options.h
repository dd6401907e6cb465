// The options the tool answers without starting its window or touching a board.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace qmx {

// When the arguments hold --help (-h) or --version, prints the usage text or "qmx40xx VERSION"
// to out and returns the exit status to end with; otherwise returns nothing.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out);

// The board --board SERIAL|NAME|PATH names (empty without the option). A --board without a value
// is a usage error: then the message goes to err and the exit status is returned instead.
std::optional<int> ReadBoardOption(int argc, const char* const* argv, std::string& board,
                                   std::ostream& err);

}  // namespace qmx
