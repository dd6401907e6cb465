// Replacing a file without ever leaving it half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qmx {

// Writes data to a new temporary file in the target's folder, flushes and syncs it, and renames
// it over the target. On any failure the temporary file is removed, the target is left as it
// was, false is returned and error says why. A symbolic link as target is followed, so the file
// it points to is replaced and the link stays.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view data,
                         std::string& error);

}  // namespace qmx
