// The options the tool answers without starting its window or touching a board.
#pragma once

#include <optional>
#include <ostream>

namespace qmx {

// When the arguments hold --help (-h) or --version, prints the usage text or "qmx40xx VERSION"
// to out and returns the exit status to end with; otherwise returns nothing.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out);

}  // namespace qmx
