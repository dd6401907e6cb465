/*
 * Creates a folder path one component at a time, from the outermost inwards, then checks that the
 * result really is a folder.
 */
#include "board_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qmx::vboard {

std::string MakeBoardDir(const std::string& dir) {
    if (dir.empty())
        return "empty boards folder name";
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // For "/a/b" the parts are "/a" and then "/a/b"; the search starts at pos + 1, which steps
        // over a leading slash.
        pos = dir.find('/', pos + 1);
        const std::string part = dir.substr(0, pos);
        if (part.empty() || part == "/")
            continue;
        if (::mkdir(part.c_str(), 0700) == 0) {
            ::chmod(part.c_str(), 0700);  // whatever the umask says
        } else if (errno != EEXIST) {
            return "cannot create " + part + ": " + std::strerror(errno);
        }
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return dir + " is not a folder";
    return {};
}

}  // namespace qmx::vboard
