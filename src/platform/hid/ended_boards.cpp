/*
 * Keeps a process-wide record of socket files whose board has ended and of those that once
 * accepted a connection, and tells listeners about changes. Files are known by identity rather
 * than by path, so a new socket under an old name starts without a history. One mutex guards both
 * lists and both sets of listeners. Listeners run while it is held, so they must not call back
 * into the functions here that take it.
 */
#include "ended_boards.h"

#include <time.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace qmx {

namespace {

// Socket files by path and identity.
using FileList = std::vector<std::pair<std::string, SocketFileId>>;
using Listeners = std::map<int, std::function<void()>>;

struct Registry {
    std::mutex mutex;
    FileList ended;     // nobody listens any more
    FileList listened;  // a connection through them was accepted
    Listeners endedListeners;
    Listeners retryListeners;
    // Shared by both kinds of listener, so no two of them get the same handle; numbering starts at
    // 1.
    int nextHandle = 1;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool Holds(const FileList& list, const SocketFileId& id) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& entry) { return entry.second == id; });
}

// Adds the file unless it is there already (false then). Entries of files that are gone or
// replaced can never match again; dropping them keeps the list as short as the number of such
// files in the folder.
bool AddFile(FileList& list, const std::string& path, const SocketFileId& id) {
    // A file that is gone gives no identity, which compares as different, so its entry is dropped
    // too.
    std::erase_if(list,
                  [](const auto& entry) { return SocketFileIdOf(entry.first) != entry.second; });
    if (std::find(list.begin(), list.end(), std::pair{path, id}) != list.end())
        return false;
    list.emplace_back(path, id);
    return true;
}

// The member pointer selects the set of listeners; a handle must be removed from the set it was
// added to.
int AddListener(Listeners Registry::*listeners, std::function<void()> listener) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const int handle = registry.nextHandle++;
    (registry.*listeners).emplace(handle, std::move(listener));
    return handle;
}

void RemoveListener(Listeners Registry::*listeners, int handle) {
    Registry& registry = TheRegistry();
    // Taking the lock waits for a notification under way in another thread, so the listener is not
    // running any more once this returns.
    std::lock_guard lock(registry.mutex);
    (registry.*listeners).erase(handle);
}

void Notify(const Listeners& listeners) {
    for (const auto& [handle, listener] : listeners)
        listener();
}

}  // namespace

SocketFileId SocketFileIdOf(const struct stat& info) {
    // The change time tells a new file from an old one whose inode number it reuses. 5 s and 20 ns
    // become 5000000020. A chmod changes this time too, and with it the identity.
    return {info.st_dev, info.st_ino,
            static_cast<long long>(info.st_ctim.tv_sec) * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

std::optional<SocketFileId> SocketFileIdOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return SocketFileIdOf(info);
}

void MarkBoardEnded(const std::string& path, const SocketFileId& id) {
    if (SocketFileIdOf(path) != id)
        return;  // already removed or replaced: the folder watch reports that change itself
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Listeners hear of a file once; marking it again adds nothing and stays silent.
    if (AddFile(registry.ended, path, id))
        Notify(registry.endedListeners);
}

bool IsBoardEnded(const SocketFileId& id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return Holds(registry.ended, id);
}

void NoteBoardNotListeningYet() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Nothing is recorded here, so each call notifies, unlike MarkBoardEnded.
    Notify(registry.retryListeners);
}

int AddBoardRetryListener(std::function<void()> listener) {
    return AddListener(&Registry::retryListeners, std::move(listener));
}

void RemoveBoardRetryListener(int handle) {
    RemoveListener(&Registry::retryListeners, handle);
}

void NoteBoardListened(const std::string& path, const SocketFileId& id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    AddFile(registry.listened, path, id);
}

bool HasBoardListened(const SocketFileId& id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return Holds(registry.listened, id);
}

bool IsBoardFileNew(const SocketFileId& id) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // File change times follow the wall clock, so the age is measured with it as well. A change
    // time ahead of the clock gives a negative age, which counts as new.
    const long long nowNs = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    return nowNs - id.changedNs <
           std::chrono::duration_cast<std::chrono::nanoseconds>(kBoardListenGrace).count();
}

int AddBoardEndedListener(std::function<void()> listener) {
    return AddListener(&Registry::endedListeners, std::move(listener));
}

void RemoveBoardEndedListener(int handle) {
    RemoveListener(&Registry::endedListeners, handle);
}

}  // namespace qmx
