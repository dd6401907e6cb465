// One board the link has taken: its path, the lock that keeps other programs off it, and the
// write handle the writer uses. Shared by the link and by every job meant for the board, so the
// handle is closed, and the lock given back, only once the writer has left the board.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "hid_transport.h"

namespace qmx {

class BoardLock;

class BoardConnection {
public:
    BoardConnection(std::string path, std::unique_ptr<BoardLock> lock);
    ~BoardConnection();
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;

    const std::string& Path() const { return path_; }

    // A write handle from a new search of the same board (nullptr when opening failed); the
    // writer changes over to it before its next write.
    void OfferWriteHandle(std::unique_ptr<IHidHandle> handle);
    // The writer's handle for the next write, after any change-over. Writer thread only.
    IHidHandle* WriterHandle();

    // The identity key of the board's lock; empty without a lock.
    const std::string& LockKey() const;
    // The lock, handed to the connection that takes this board over.
    std::unique_ptr<BoardLock> ReleaseLock();

    // The board went away: what is still to be written to it is dropped.
    void MarkGone() { gone_ = true; }
    bool Gone() const { return gone_; }

private:
    std::string path_;
    // Declared before the handles, so it is released after they are closed.
    std::unique_ptr<BoardLock> lock_;
    std::unique_ptr<IHidHandle> write_;  // the writer's alone
    std::mutex offerMutex_;
    std::unique_ptr<IHidHandle> offered_;
    bool hasOffer_ = false;
    std::atomic<bool> gone_{false};
};

}  // namespace qmx
