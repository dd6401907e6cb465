#include "ended_boards.h"

#include <time.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace qmx {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, SocketFileId>> ended;
    std::vector<std::pair<std::string, SocketFileId>> listened;
    std::map<int, std::function<void()>> listeners;
    std::map<int, std::function<void()>> retryListeners;
    int nextHandle = 1;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

SocketFileId SocketFileIdOf(const struct stat& info) {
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
    // Entries of files that are gone or replaced can never match again; dropping them keeps
    // the list as short as the number of stale files in the folder.
    std::erase_if(registry.ended,
                  [](const auto& entry) { return SocketFileIdOf(entry.first) != entry.second; });
    if (std::find(registry.ended.begin(), registry.ended.end(), std::pair{path, id}) !=
        registry.ended.end())
        return;
    registry.ended.emplace_back(path, id);
    for (const auto& [handle, listener] : registry.listeners)
        listener();
}

bool IsBoardEnded(const SocketFileId& id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return std::any_of(registry.ended.begin(), registry.ended.end(),
                       [&](const auto& entry) { return entry.second == id; });
}

void NoteBoardNotListeningYet() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [handle, listener] : registry.retryListeners)
        listener();
}

int AddBoardRetryListener(std::function<void()> listener) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const int handle = registry.nextHandle++;
    registry.retryListeners.emplace(handle, std::move(listener));
    return handle;
}

void RemoveBoardRetryListener(int handle) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.retryListeners.erase(handle);
}

void NoteBoardListened(const std::string& path, const SocketFileId& id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (std::find(registry.listened.begin(), registry.listened.end(), std::pair{path, id}) !=
        registry.listened.end())
        return;
    // As with ended files: entries of files gone or replaced can never match again.
    std::erase_if(registry.listened,
                  [](const auto& entry) { return SocketFileIdOf(entry.first) != entry.second; });
    registry.listened.emplace_back(path, id);
}

bool HasBoardListened(const SocketFileId& id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return std::any_of(registry.listened.begin(), registry.listened.end(),
                       [&](const auto& entry) { return entry.second == id; });
}

bool IsBoardFileNew(const SocketFileId& id) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    return nowNs - id.changedNs <
           std::chrono::duration_cast<std::chrono::nanoseconds>(kBoardListenGrace).count();
}

int AddBoardEndedListener(std::function<void()> listener) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const int handle = registry.nextHandle++;
    registry.listeners.emplace(handle, std::move(listener));
    return handle;
}

void RemoveBoardEndedListener(int handle) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.listeners.erase(handle);
}

}  // namespace qmx
