// Folders of the user's own. Anybody who can put a file into a folder the programs use, or move
// one away, could pose as a board, plant a link where a file is about to be written, or steer a
// lock; so such a folder is used only when it is the user's own, the way ssh treats the folder of
// its keys: the folder, and every folder between it and the place it lives in, must be a real
// folder (not a symbolic link), owned by this user and closed to group and others. The boards
// folder, the lock folder and the state folder (recovery files) all pass through here.
#pragma once

#include <string>

namespace qmx {

// path without the slashes at its end ("/" stays "/"), as folders are named in the texts.
std::string WithoutTrailingSlashes(std::string path);

// A folder of the programs and the folder above it that the user or the system provides. The
// folders below base down to dir are the programs' own: made by them and judged here.
struct OwnFolderPlace {
    std::string dir;
    std::string base;
};

// The place of a folder named directly: only the folder itself is the programs' own.
OwnFolderPlace PlaceOfFolder(const std::string& dir);

// Why the folders of place cannot be trusted ("/tmp/qmx40xx-1000 belongs to another user (uid
// 1001)"), or an empty text when they can. Folders that do not exist yet are no reason: the check
// stops at the first missing one.
std::string OwnFolderProblem(const OwnFolderPlace& place);

// Creates the folders of place that are missing (mode 0700), checking each one below base with
// lstat before anything is made inside it. Returns an empty text on success, else why not; what
// names the folder in that text ("lock folder").
std::string MakeOwnFolder(const OwnFolderPlace& place, const std::string& what);

}  // namespace qmx
