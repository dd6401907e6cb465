// Trusting a boards folder. Anybody who can put a socket into the folder, or move one away,
// could pose as a board or as the tool, so the folder is used only when it is the user's own
// (the check of own_folder.h): the boards folder, and every folder between it and the place it
// lives in, must be a real folder (not a symbolic link), owned by this user and closed to group
// and others.
#pragma once

#include <string>

#include "board_paths.h"

namespace qmx {

// Why the folders of place cannot be trusted ("/tmp/qmx40xx-1000 belongs to another user (uid
// 1001)"), or an empty text when they can. Folders that do not exist yet are no reason: the check
// stops at the first missing one.
std::string BoardFolderProblem(const BoardFolderPlace& place);

// The line the tool logs, and qmxctl prints, for a folder it ignores.
std::string IgnoredBoardFolderLine(const std::string& dir, const std::string& problem);

// Creates the folders of place that are missing (mode 0700), checking each one below base with
// lstat before anything is made inside it. Returns an empty text on success, else why not.
std::string MakeTrustedBoardFolder(const BoardFolderPlace& place);
// The same for another folder of the programs: what names it in the text ("lock folder").
std::string MakeTrustedFolder(const BoardFolderPlace& place, const std::string& what);

// True when the socket file (its lstat result given by mode and owner) is a socket of this user.
bool IsOwnSocketFile(unsigned mode, long long owner);

// 0 when a board socket may be connected to: its folder is trusted and the file is a socket of
// this user; else an errno-style code (EPERM for an untrusted folder or file).
int CheckBoardSocket(const std::string& socketPath);

}  // namespace qmx
