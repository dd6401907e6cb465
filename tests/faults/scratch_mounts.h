// Small tmpfs file systems for tests of full and read-only disks. They live in a private mount
// namespace of the test process, so nothing is left mounted when it ends, however it ends.
#pragma once

#include <string>

namespace qmx::test {

// Unshares the mount namespace and makes every mount private to it. Call before any thread is
// started. Remembers why it failed, for the tests' skip reason.
void EnterPrivateMountNamespace();
// Empty when mounting is possible, else why not.
const std::string& MountUnavailableReason();

// Mounts a tmpfs of sizeKiB at folder (which must exist). False with why on failure.
bool MountTmpfs(const std::string& folder, int sizeKiB, std::string& why);
// Remounts the tmpfs at folder read-only.
bool RemountReadOnly(const std::string& folder, std::string& why);
// Gives the tmpfs at folder another size (room made on a full disk).
bool ResizeTmpfs(const std::string& folder, int sizeKiB, std::string& why);
void Unmount(const std::string& folder);

}  // namespace qmx::test
