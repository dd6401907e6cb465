// The identity a board's lock is named by, whatever the spelling of the board's path ("./", "//",
// "..", a symbolic link on the way), so that every program that reaches one board takes one lock.
#pragma once

#include <string>

#include "hid_transport.h"

namespace qmx {

// A key of letters, digits and '-' (safe in a file name):
// - a virtual board ("virtual:" + socket path): "sock-DEV-INO", the device and inode of its
//   socket file;
// - a device node (a hidraw node): "node-MAJOR-MINOR", its device number;
// - a path that cannot be looked at (gone, or a test's made-up path) or is neither:
//   "id-" + 16 hexadecimal digits, a hash of the identification, the serial number and the path
//   with "." and ".." and doubled slashes taken out.
std::string DeviceLockKey(const HidDeviceInfo& device);

}  // namespace qmx
