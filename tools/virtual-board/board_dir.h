// Creating the boards folder.
#pragma once

#include <string>

namespace qmx::vboard {

// Creates `dir` and any missing parents (mkdir -p); only the components it creates get mode 0700.
// Returns an empty string on success, else a message.
std::string MakeBoardDir(const std::string& dir);

}  // namespace qmx::vboard
