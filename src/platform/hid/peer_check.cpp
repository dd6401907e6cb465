/*
 * Asks the kernel for the peer's credentials through SO_PEERCRED and answers false when that query
 * fails.
 */
#include "peer_check.h"

#include <sys/socket.h>
#include <unistd.h>

namespace qmx {

bool PeerIsTrusted(int socketFd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        return false;
    }
    return peer.uid == ::geteuid() || peer.uid == 0;
}

}  // namespace qmx
