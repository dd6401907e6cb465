// Who is at the other end of a Unix-domain socket connection. The tool and the virtual board
// serve only peers of the same user, or root.
#pragma once

namespace qmx {

// True when the connected socket's peer runs as this process's user or as root.
bool PeerIsTrusted(int socketFd);

}  // namespace qmx
