/*
 * Keeps a process-wide map from lock key to the latest connection made with that lock. Make enters
 * a connection, HeldHere looks one up, and the destructor removes its entry and wakes
 * WaitForPredecessor. The pointers are weak, so the map keeps no connection alive.
 */
#include "board_connection.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "board_lock.h"

namespace qmx {

namespace {

// The lock keys this process holds, each with the connection that holds it last; and the wake-up
// of connections waiting for a predecessor to go.
struct HeldLocks {
    std::mutex mutex;
    std::condition_variable gone;
    std::map<std::string, std::weak_ptr<BoardConnection>> byKey;
};

HeldLocks& Held() {
    static HeldLocks held;
    return held;
}

}  // namespace

BoardConnection::BoardConnection(std::string path, std::shared_ptr<BoardLock> lock,
                                 std::unique_ptr<IHidHandle> write)
    : path_(std::move(path)), lock_(std::move(lock)), write_(std::move(write)) {}

BoardConnection::~BoardConnection() {
    // Closed explicitly, because members are otherwise destroyed only after this body, and so
    // after the wake-up below.
    write_.reset();
    HeldLocks& held = Held();
    {
        std::lock_guard guard(held.mutex);
        if (lock_) {
            const auto entry = held.byKey.find(lock_->Key());
            // A live entry under this key belongs to a successor sharing the lock and must stay.
            if (entry != held.byKey.end() && entry->second.expired())
                held.byKey.erase(entry);
        }
    }
    held.gone.notify_all();
}

std::shared_ptr<BoardConnection> BoardConnection::Make(std::string path,
                                                       std::shared_ptr<BoardLock> lock,
                                                       std::unique_ptr<IHidHandle> write) {
    auto connection =
        std::make_shared<BoardConnection>(std::move(path), std::move(lock), std::move(write));
    if (connection->lock_) {
        std::lock_guard guard(Held().mutex);
        // Replaces a predecessor's entry under the same key.
        Held().byKey[connection->lock_->Key()] = connection;
    }
    return connection;
}

std::shared_ptr<BoardConnection> BoardConnection::HeldHere(const std::string& lockKey) {
    std::lock_guard guard(Held().mutex);
    const auto entry = Held().byKey.find(lockKey);
    return entry == Held().byKey.end() ? nullptr : entry->second.lock();
}

const std::string& BoardConnection::LockKey() const {
    // The function returns a reference, so the empty key needs static storage.
    static const std::string none;
    return lock_ ? lock_->Key() : none;
}

void BoardConnection::WaitForPredecessor(std::chrono::milliseconds limit) {
    HeldLocks& held = Held();
    std::unique_lock lock(held.mutex);
    // Without a predecessor the weak pointer counts as expired and this returns at once. A timeout
    // is not reported to the caller.
    held.gone.wait_for(lock, limit, [this] { return predecessor_.expired(); });
}

}  // namespace qmx
