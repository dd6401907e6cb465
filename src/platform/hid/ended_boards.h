// Virtual boards whose program ended without removing its socket file (killed with SIGKILL or
// crashed). The file stays, but nobody listens on it any more: the link sees end-of-file on its
// connection, or a refused connect. Such a file is marked here, and the board listing and the
// folder watch then treat it as gone, as the kernel removes a real board's node on unplug.
// A board started again replaces the file, which makes it a different file and a board again.
// Thread-safe: the reader thread marks, the UI thread lists and watches.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace qmx {

// One socket file as it exists now: the same path bound again is a different file.
struct SocketFileId {
    dev_t device = 0;
    ino_t inode = 0;
    long long changedNs = 0;  // status change time, nanoseconds

    bool operator==(const SocketFileId&) const = default;
};

// The id of the file at path, or nothing when there is none.
std::optional<SocketFileId> SocketFileIdOf(const std::string& path);
// The id of a file already looked at with lstat.
SocketFileId SocketFileIdOf(const struct stat& info);

// Marks the file at path ended if it is still the file id names, then tells every listener.
void MarkBoardEnded(const std::string& path, const SocketFileId& id);

bool IsBoardEnded(const SocketFileId& id);

// A board file whose connect was refused while the file is new and nobody has connected through it
// yet: its program may have created it and not be listening yet. Such a file is not marked ended;
// listeners of retries (the folder watch) have the search look again a little later, until the
// board listens or the file is old enough to count as left behind.
inline constexpr std::chrono::seconds kBoardListenGrace{3};
void NoteBoardNotListeningYet();
int AddBoardRetryListener(std::function<void()> listener);
void RemoveBoardRetryListener(int handle);

// True when the file's status changed less than kBoardListenGrace ago.
bool IsBoardFileNew(const SocketFileId& id);

// A connect through the file at path was accepted: its board was listening, so a later refusal
// means it has ended.
void NoteBoardListened(const std::string& path, const SocketFileId& id);
bool HasBoardListened(const SocketFileId& id);

// Listeners are called on the thread that marks a board ended, never after their removal has
// returned, and must not call back into these functions (post the work elsewhere instead). Returns
// a handle for RemoveBoardEndedListener.
int AddBoardEndedListener(std::function<void()> listener);
void RemoveBoardEndedListener(int handle);

}  // namespace qmx
