// A scriptable HID backend for tests: devices appear and vanish on command, opens can be made to
// fail, writes can be delayed, failed or held, and input reports are pushed by the test.
// Thread-safe: the link's threads use the handles while the test drives the fake.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "hid_transport.h"

namespace qmx {

class FakeHidBackend final : public IHidBackend,
                             public std::enable_shared_from_this<FakeHidBackend> {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Devices are listed in the order they were added.
    void AddDevice(const HidDeviceInfo& device);
    // Unplug: the device is no longer listed; its open handles fail every read and write (ENODEV).
    void RemoveDevice(const std::string& path);
    // The next opens of path in mode fail with error (errno-style); 0 clears.
    void SetOpenError(const std::string& path, HidOpenMode mode, int error);

    // Every write waits this long before it completes (0 = at once).
    void SetWriteDelay(std::chrono::milliseconds delay);
    // While held, writes do not complete until released or the device is removed.
    void HoldWrites(bool hold);
    // The same for the writes to path alone (a board that stopped reading).
    void HoldWritesTo(const std::string& path, bool hold);
    // The next write fails with error (errno-style).
    void FailNextWrite(int error);

    // Delivers an input report to every handle of path open for reading.
    void PushInput(const std::string& path, const Bytes& report);

    // Input reports pushed to path that its read handles have not read yet.
    std::size_t PendingInput(const std::string& path) const;

    // Reports written so far to path, in order.
    std::vector<Bytes> Written(const std::string& path) const;
    // When each of those writes began (the handle's Write was called), in the same order.
    std::vector<std::chrono::steady_clock::time_point> WriteTimes(const std::string& path) const;
    // Waits until count writes have completed (or failed) in total; false on time-out.
    bool WaitForWrites(std::size_t count, std::chrono::milliseconds limit) const;
    // Waits until a write is in progress (held or delayed); false on time-out.
    bool WaitForWriteStarted(std::chrono::milliseconds limit) const;
    // Number of handles currently open (for checking that earlier handles get closed).
    int OpenHandleCount() const;

    std::vector<HidDeviceInfo> Enumerate() override;
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidOpenMode mode,
                                     int* error) override;

private:
    friend class FakeHidHandle;

    struct Device {
        HidDeviceInfo info;
        bool present = true;
        bool held = false;  // its writes wait (HoldWritesTo)
        std::vector<std::chrono::steady_clock::time_point> writeTimes;
        int readOpenError = 0;
        int writeOpenError = 0;
        std::vector<Bytes> written;
    };

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::shared_ptr<Device>> devices_;
    struct Inbox {
        const Device* device = nullptr;
        std::vector<Bytes> reports;
    };
    std::map<const void*, Inbox> inboxes_;  // per open read handle
    std::chrono::milliseconds writeDelay_{0};
    bool holdWrites_ = false;
    int failNextWrite_ = 0;
    std::size_t writesDone_ = 0;
    int writesInProgress_ = 0;
    int openHandles_ = 0;
};

}  // namespace qmx
