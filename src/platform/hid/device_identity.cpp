/*
 * Turns a board into a lock key, preferring what the file system says over how the path is spelt.
 * A socket is named by device and inode, a character device by its device number, and whatever
 * fits neither by a hash of its description.
 */
#include "device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "board_paths.h"

namespace qmx {

namespace {

// FNV-1a: the same key in every build and every program.
std::uint64_t StableHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Bytes are taken as unsigned so that the hash does not depend on whether char is signed.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string FallbackKey(const HidDeviceInfo& device, bool virtualBoard, const std::string& path) {
    // Normalised as text alone, without looking at the disk: /dev/./a//b/../c becomes /dev/a/c.
    const std::string normal = (virtualBoard ? kVirtualPathPrefix : "") +
                               std::filesystem::path(path).lexically_normal().string();
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%04x:%04x:", device.vendorId & 0xFFFF,
                  device.productId & 0xFFFF, device.release & 0xFFFF);
    char key[24];
    std::snprintf(
        key, sizeof key, "id-%016llx",
        static_cast<unsigned long long>(StableHash(text + device.serial + '\n' + normal)));
    return key;
}

}  // namespace

std::string DeviceLockKey(const HidDeviceInfo& device) {
    const bool virtualBoard = device.path.starts_with(kVirtualPathPrefix);
    const std::string path =
        virtualBoard ? device.path.substr(std::string(kVirtualPathPrefix).size()) : device.path;
    struct stat info {};
    // stat follows symbolic links, so a link and its target lead to one key.
    if (::stat(path.c_str(), &info) == 0) {
        if (virtualBoard && S_ISSOCK(info.st_mode)) {
            return "sock-" + std::to_string(static_cast<unsigned long long>(info.st_dev)) + "-" +
                   std::to_string(static_cast<unsigned long long>(info.st_ino));
        }
        // Device number 0:0 names no device (emulated nodes report it): not an identity.
        if (!virtualBoard && S_ISCHR(info.st_mode) && info.st_rdev != 0) {
            return "node-" + std::to_string(major(info.st_rdev)) + "-" +
                   std::to_string(minor(info.st_rdev));
        }
    }
    return FallbackKey(device, virtualBoard, path);
}

}  // namespace qmx
