// One board the link has taken: its path, the lock that keeps other programs off it, and the
// write handle the writer uses. Shared by the link and by every job meant for the board, so the
// handle is closed, and the lock given back, only once the writer has left the board.
//
// The lock may be shared with the connection that takes the board back while this one is being
// left (a switch away and straight back, or a board an extra link lets go): the process knows
// which lock keys it holds (HeldHere), and the connection that takes a lock over waits for its
// predecessor's farewell before anything is written to the board (WaitForPredecessor).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "hid_transport.h"

namespace qmx {

class BoardLock;

class BoardConnection {
public:
    // lock: nullptr without locks; write: nullptr when opening for writing failed.
    BoardConnection(std::string path, std::shared_ptr<BoardLock> lock,
                    std::unique_ptr<IHidHandle> write = nullptr);
    ~BoardConnection();
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;

    // A connection with a lock, known to the process by its lock key from now on.
    static std::shared_ptr<BoardConnection> Make(std::string path, std::shared_ptr<BoardLock> lock,
                                                 std::unique_ptr<IHidHandle> write);
    // The connection of this process that holds the lock with this key last; nullptr for none.
    static std::shared_ptr<BoardConnection> HeldHere(const std::string& lockKey);

    const std::string& Path() const { return path_; }
    // The writer's handle; nullptr when opening it failed. Writer thread only.
    IHidHandle* WriterHandle() { return write_.get(); }

    // The identity key of the board's lock; empty without a lock.
    const std::string& LockKey() const;
    // The lock, shared with the connection that takes this board over.
    std::shared_ptr<BoardLock> SharedLock() const { return lock_; }

    // The connection that held this board's lock before (being left); what is written here
    // waits until it has gone.
    void Follow(const std::shared_ptr<BoardConnection>& predecessor) { predecessor_ = predecessor; }
    // Waits until the predecessor has gone (its farewell written) or limit has passed. Writer
    // thread; never the UI thread.
    void WaitForPredecessor(std::chrono::milliseconds limit);

    // The board went away or broke: what is still to be written to it is dropped.
    void MarkGone() { gone_ = true; }
    bool Gone() const { return gone_; }
    // The board is being left: only its farewell may still be written to it.
    void MarkLeaving() { leaving_ = true; }
    bool Leaving() const { return leaving_; }

private:
    std::string path_;
    // Declared before the handle, so it is released after the handle is closed.
    std::shared_ptr<BoardLock> lock_;
    std::unique_ptr<IHidHandle> write_;  // the writer's alone
    std::weak_ptr<BoardConnection> predecessor_;
    std::atomic<bool> gone_{false};
    std::atomic<bool> leaving_{false};
};

}  // namespace qmx
