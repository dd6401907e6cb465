/*
 * Mounts, remounts and resizes tmpfs disks through mount(2), gated by one process-wide reason
 * text. Entering the private namespace must succeed first, which empties that text; until then
 * MountTmpfs refuses and hands the text back as why. Failures of later calls go only to the
 * caller's why.
 */
#include "scratch_mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace qmx::test {

namespace {

// Starts non-empty, so a forgotten EnterPrivateMountNamespace blocks mounting instead of touching
// the system's own mount table.
std::string& Reason() {
    static std::string reason = "the mount namespace was not entered";
    return reason;
}

// Reads errno, so call it straight after the failed call.
std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

void EnterPrivateMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        Reason() = Errno("no private mount namespace (needs CAP_SYS_ADMIN)");
        return;
    }
    // A new namespace inherits shared propagation; without this step, mounts made here could still
    // spread to the parent namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        Reason() = Errno("cannot make mounts private");
        return;
    }
    Reason().clear();
}

const std::string& MountUnavailableReason() {
    return Reason();
}

bool MountTmpfs(const std::string& folder, int sizeKiB, std::string& why) {
    if (!Reason().empty()) {
        why = Reason();
        return false;
    }
    // 64 gives "size=64k,mode=0755".
    const std::string options = "size=" + std::to_string(sizeKiB) + "k,mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why = Errno("mounting a tmpfs failed");
        return false;
    }
    return true;
}

bool RemountReadOnly(const std::string& folder, std::string& why) {
    // A remount replaces the flags, so nosuid and nodev are repeated to keep them.
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr) != 0) {
        why = Errno("remounting read-only failed");
        return false;
    }
    return true;
}

bool ResizeTmpfs(const std::string& folder, int sizeKiB, std::string& why) {
    const std::string options = "size=" + std::to_string(sizeKiB) + "k";
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
        why = Errno("resizing the tmpfs failed");
        return false;
    }
    return true;
}

void Unmount(const std::string& folder) {
    // Detaching works even while files on the mount are still open.
    umount2(folder.c_str(), MNT_DETACH);
}

}  // namespace qmx::test
