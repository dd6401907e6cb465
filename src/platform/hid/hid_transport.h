// HID transports: listing the HID devices that are present and opening one of them for reading or
// for writing 65-byte reports. Implementations: hidapi (real USB boards), the virtual board
// socket, a composite of both, and a scriptable fake for tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qmx {

// One present HID device interface as the lister sees it.
struct HidDeviceInfo {
    std::string path;  // hidraw node, or "virtual:" + socket path
    int vendorId = 0;
    int productId = 0;
    int release = 0;  // version (release) number
    // Identity beyond the path: what the device reports (empty when it has none). A virtual
    // board's product is its name and its serial the one in its file name (else its name).
    std::string serial = {};
    std::string product = {};
};

// True when choice names the device: its path, its serial number or, for a virtual board, its name.
inline bool IsChosenDevice(const HidDeviceInfo& device, const std::string& choice) {
    if (choice.empty())
        return false;
    if (device.path == choice || device.serial == choice)
        return true;
    return device.path.starts_with("virtual:") && device.product == choice;
}

// An open device. A handle is used by one thread at a time and closed by destroying it; it is
// never destroyed while another thread is inside Read or Write.
class IHidHandle {
public:
    virtual ~IHidHandle() = default;

    // Reads one input report (report id first) into buffer, waiting at most timeout.
    // Returns the number of bytes read (> 0), 0 when nothing arrived in time, or -1 when the
    // device failed or has gone (errno-style code in LastError()); a gone device keeps failing.
    virtual int Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;

    // Writes one output report (report id first). Returns the number of bytes written or -1 on
    // failure (errno-style code in LastError(), ETIMEDOUT when it could not be taken within
    // timeout). Transports that cannot bound a write (hidapi) rely on the kernel's own limit.
    virtual int Write(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) = 0;

    virtual int LastError() const = 0;

    // The size of a message the last Read ignored because it was not one report (Read then
    // returned 0), once; 0 when there was none. The link mentions it in debug mode.
    virtual std::size_t TakeIgnoredSize() { return 0; }
};

enum class HidOpenMode { Read, Write };

class IHidBackend {
public:
    virtual ~IHidBackend() = default;

    // Every present device interface, each path once.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;

    // Opens a path for reading or for writing. On failure returns nullptr and stores an
    // errno-style code in *error (EACCES when the user may not open the device).
    virtual std::unique_ptr<IHidHandle> Open(const std::string& path, HidOpenMode mode,
                                             int* error) = 0;

    // Lines for the log that the last Enumerate left (a boards folder that is ignored, and why),
    // each given once until the situation changes.
    virtual std::vector<std::string> TakeNotices() { return {}; }
};

// Real USB HID devices through hidapi's hidraw backend. On a machine without USB HID devices it
// simply finds nothing.
std::shared_ptr<IHidBackend> MakeHidapiBackend();

// Virtual boards: listening SOCK_SEQPACKET sockets named VVVV-PPPP-RRRR-NAME.sock (or
// VVVV-PPPP-RRRR-NAME@SERIAL.sock) in a folder
// (VirtualBoardDir() when folder is empty). Listing reads the identity from the file names without
// connecting.
std::shared_ptr<IHidBackend> MakeVirtualBoardBackend(std::string folder = {});

// Lists the devices of every part in order and opens a path with the first part that listed it
// (paths starting with "virtual:" always go to the virtual part).
std::shared_ptr<IHidBackend> MakeCompositeBackend(std::vector<std::shared_ptr<IHidBackend>> parts);

// What the tool uses: real devices first, then virtual boards.
std::shared_ptr<IHidBackend> MakeSystemBackend();

}  // namespace qmx
