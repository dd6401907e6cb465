/*
 * Works out which folders between a base and a target belong to the programs, judges them and
 * creates them. Both the check and the creation walk the same list, outermost first, so a folder
 * is judged before anything below it is looked at or made. Problems travel as text, and an empty
 * text means none was found. Nothing is kept between calls; each one asks the file system anew.
 */
#include "own_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qmx {

std::string WithoutTrailingSlashes(std::string path) {
    // A slash at the end would make lstat follow a symbolic link and report its target, so names
    // lose it before they are checked.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

namespace {

// The folders below base down to dir, outermost first; just dir when base is not above it.
std::vector<std::string> OwnFolders(const OwnFolderPlace& place) {
    const std::string dir = WithoutTrailingSlashes(place.dir);
    const std::string base = WithoutTrailingSlashes(place.base);
    std::vector<std::string> folders{dir};
    const std::string prefix = base == "/" ? base : base + "/";
    if (dir.size() <= prefix.size() || dir.compare(0, prefix.size(), prefix) != 0)
        return folders;
    // Walks back from the last slash and stops at the one that ends the base. For dir
    // /run/user/1000/qmx40xx/boards and base /run/user/1000 the prefix has 15 characters: the
    // slash at 22 adds /run/user/1000/qmx40xx, the one at 14 ends the loop.
    for (std::size_t slash = dir.rfind('/'); slash != std::string::npos && slash >= prefix.size();
         slash = dir.rfind('/', slash - 1)) {
        folders.insert(folders.begin(), dir.substr(0, slash));
        if (slash == 0)
            break;
    }
    return folders;
}

// Why one folder cannot be trusted; sets missing when it does not exist.
std::string FolderProblem(const std::string& folder, bool& missing) {
    missing = false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        // A missing folder gives an empty text too, so callers must look at missing as well as at
        // the text.
        missing = errno == ENOENT;
        return missing ? std::string() : folder + ": " + std::strerror(errno);
    }
    if (S_ISLNK(info.st_mode))
        return folder + " is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    if (info.st_uid != ::geteuid())
        return folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // Any permission bit for group or others is enough: 0750 & 077 leaves 050, and the folder is
    // refused.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return folder + " is open to group or others (mode " + mode + ")";
    }
    return {};
}

// mkdir -p of path; components it makes get mode 0700.
std::string MakeFolders(const std::string& path) {
    // The search starts at 1 to skip the root slash. /a/b is made as /a, then, when no slash is
    // left, as the whole path. Components that exist already are left as they are.
    for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) == 0)
            ::chmod(part.c_str(), 0700);  // whatever the umask says
        else if (errno != EEXIST)
            return "cannot create " + part + ": " + std::strerror(errno);
        if (pos == std::string::npos)
            return {};
    }
}

}  // namespace

OwnFolderPlace PlaceOfFolder(const std::string& dir) {
    std::string clean = WithoutTrailingSlashes(dir);
    const std::size_t slash = clean.rfind('/');
    // /a/b gives base /a, /a gives /, and a bare name gives "."; in each case OwnFolders then
    // yields just the folder itself.
    std::string base = slash == std::string::npos ? "." : clean.substr(0, slash == 0 ? 1 : slash);
    return {clean, base};
}

std::string OwnFolderProblem(const OwnFolderPlace& place) {
    for (const std::string& folder : OwnFolders(place)) {
        bool missing = false;
        const std::string problem = FolderProblem(folder, missing);
        // Nothing can exist below a missing folder, so the walk ends there with an empty text.
        if (missing || !problem.empty())
            return problem;
    }
    return {};
}

std::string MakeOwnFolder(const OwnFolderPlace& place, const std::string& what) {
    if (place.dir.empty())
        return "empty " + what + " name";
    const std::vector<std::string> folders = OwnFolders(place);
    // The folders above are the user's or the system's: made when missing, not judged.
    const std::size_t slash = folders.front().rfind('/');
    // A first folder directly under the root, or a name without a slash, has no parent to make.
    if (slash != std::string::npos && slash > 0) {
        if (std::string error = MakeFolders(folders.front().substr(0, slash)); !error.empty())
            return error;
    }
    for (const std::string& folder : folders) {
        if (::mkdir(folder.c_str(), 0700) == 0)
            ::chmod(folder.c_str(), 0700);
        else if (errno != EEXIST)
            return "cannot create " + folder + ": " + std::strerror(errno);
        // The check follows mkdir in both cases, made just now or found there, and comes before
        // the next folder is made inside. Here a missing folder is an error, as it has just been
        // made or seen.
        bool missing = false;
        if (std::string problem = FolderProblem(folder, missing); !problem.empty() || missing)
            return what + " " + WithoutTrailingSlashes(place.dir) +
                   " is not safe: " + (missing ? folder + " vanished" : problem);
    }
    return {};
}

}  // namespace qmx
