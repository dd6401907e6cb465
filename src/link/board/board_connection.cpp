#include "board_connection.h"

#include "board_lock.h"

#include <utility>

namespace qmx {

BoardConnection::BoardConnection(std::string path, std::unique_ptr<BoardLock> lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

BoardConnection::~BoardConnection() = default;

const std::string& BoardConnection::LockKey() const {
    static const std::string none;
    return lock_ ? lock_->Key() : none;
}

std::unique_ptr<BoardLock> BoardConnection::ReleaseLock() {
    return std::move(lock_);
}

void BoardConnection::OfferWriteHandle(std::unique_ptr<IHidHandle> handle) {
    std::unique_ptr<IHidHandle> unused;
    std::lock_guard lock(offerMutex_);
    unused = std::exchange(offered_, std::move(handle));
    hasOffer_ = true;
}

IHidHandle* BoardConnection::WriterHandle() {
    std::unique_ptr<IHidHandle> old;
    {
        std::lock_guard lock(offerMutex_);
        if (hasOffer_) {
            old = std::exchange(write_, std::move(offered_));
            hasOffer_ = false;
        }
    }
    return write_.get();
}

}  // namespace qmx
