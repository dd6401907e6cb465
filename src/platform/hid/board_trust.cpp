/*
 * Applies the own-folder check to boards folders and adds the check of a single socket file before
 * a connection. The folder functions pass straight on to own_folder, differing in the words of
 * their messages.
 */
#include "board_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qmx {

std::string BoardFolderProblem(const BoardFolderPlace& place) {
    return OwnFolderProblem(place);
}

std::string IgnoredBoardFolderLine(const std::string& dir, const std::string& problem) {
    return "Boards folder " + WithoutTrailingSlashes(dir) + " ignored: " + problem +
           "; it must be yours and closed to group and others.";
}

std::string MakeTrustedBoardFolder(const BoardFolderPlace& place) {
    return MakeTrustedFolder(place, "boards folder");
}

std::string MakeTrustedFolder(const BoardFolderPlace& place, const std::string& what) {
    return MakeOwnFolder(place, what);
}

bool IsOwnSocketFile(unsigned mode, long long owner) {
    return S_ISSOCK(mode) && owner == static_cast<long long>(::geteuid());
}

int CheckBoardSocket(const std::string& socketPath) {
    const std::size_t slash = socketPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : socketPath.substr(0, slash);
    // Judges just the folder that holds the socket. A missing folder passes here, and lstat below
    // then returns ENOENT.
    if (!BoardFolderProblem(PlaceOfFolder(folder.empty() ? "/" : folder)).empty())
        return EPERM;
    struct stat info {};
    if (::lstat(socketPath.c_str(), &info) != 0)
        return errno;
    // As lstat does not follow links, a symbolic link to a socket is refused with EPERM.
    return IsOwnSocketFile(info.st_mode, info.st_uid) ? 0 : EPERM;
}

}  // namespace qmx
