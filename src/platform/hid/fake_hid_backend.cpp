/*
 * Simulates HID devices in memory so that a test can play the hardware while other threads read
 * and write. Open hands out a handle that shares ownership of the backend and of one device entry,
 * and both sides meet in the backend's state under a single mutex. Pushed reports are copied into
 * the inbox of each matching read handle, and Read takes them out; Write appends to the device's
 * record, which Written returns. Blocked reads, writes and test waits sleep on one condition
 * variable, so a change that can end such a wait has to notify it.
 */
#include "fake_hid_backend.h"

#include <algorithm>
#include <cerrno>

namespace qmx {

class FakeHidHandle final : public IHidHandle {
public:
    // Takes the backend's mutex, so it must be built without that mutex held.
    FakeHidHandle(std::shared_ptr<FakeHidBackend> owner,
                  std::shared_ptr<FakeHidBackend::Device> device, HidOpenMode mode)
        : owner_(std::move(owner)), device_(std::move(device)), mode_(mode) {
        std::lock_guard lock(owner_->mutex_);
        ++owner_->openHandles_;
        if (mode_ == HidOpenMode::Read)
            owner_->inboxes_[this].device = device_.get();
    }

    // The inbox holds a raw device pointer, so it is erased here, before the members release the
    // device. The lock also ends before owner_ is released, which may destroy the backend and its
    // mutex.
    ~FakeHidHandle() override {
        std::lock_guard lock(owner_->mutex_);
        --owner_->openHandles_;
        owner_->inboxes_.erase(this);
        owner_->changed_.notify_all();
    }

    int Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(owner_->mutex_);
        // This reference survives the unlocked wait: adding or erasing other handles' inboxes does
        // not move a std::map element.
        auto& inbox = owner_->inboxes_[this].reports;
        owner_->changed_.wait_for(lock, timeout,
                                  [&] { return !inbox.empty() || !device_->present; });
        // Tested before the inbox, so reports still queued at removal are not delivered.
        if (!device_->present) {
            error_ = ENODEV;
            return -1;
        }
        if (inbox.empty())
            return 0;
        const auto report = inbox.front();
        inbox.erase(inbox.begin());
        // A report longer than the buffer is cut and its rest lost: 65 bytes read into 32 return
        // 32.
        const std::size_t n = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), n, buffer.begin());
        return static_cast<int>(n);
    }

    // Held writes ignore the time limit, as a write stuck in a driver would.
    int Write(std::span<const std::uint8_t> report, std::chrono::milliseconds) override {
        const auto began = std::chrono::steady_clock::now();
        std::unique_lock lock(owner_->mutex_);
        ++owner_->writesInProgress_;
        owner_->changed_.notify_all();
        // The deadline is fixed here, so a later SetWriteDelay does not affect this write. Delay
        // and hold overlap: with a 50 ms delay, a hold released after 20 ms lets the write finish
        // at 50 ms, one released after 80 ms at 80 ms.
        const auto until = std::chrono::steady_clock::now() + owner_->writeDelay_;
        owner_->changed_.wait_until(lock, until, [&] { return !device_->present; });
        owner_->changed_.wait(
            lock, [&] { return (!owner_->holdWrites_ && !device_->held) || !device_->present; });
        --owner_->writesInProgress_;
        // Counted before the outcome is known, so failures count too. The mutex stays held until
        // return, so a woken waiter already finds the report recorded.
        ++owner_->writesDone_;
        owner_->changed_.notify_all();
        if (!device_->present)
            return Fail(ENODEV);
        // Reached only while the device is present, so a write that fails through removal leaves
        // the injected error for a later one.
        if (owner_->failNextWrite_ != 0) {
            const int error = owner_->failNextWrite_;
            owner_->failNextWrite_ = 0;
            return Fail(error);
        }
        device_->written.emplace_back(report.begin(), report.end());
        device_->writeTimes.push_back(began);
        return static_cast<int>(report.size());
    }

    int LastError() const override { return error_; }

private:
    int Fail(int error) {
        error_ = error;
        return -1;
    }

    std::shared_ptr<FakeHidBackend> owner_;
    std::shared_ptr<FakeHidBackend::Device> device_;
    HidOpenMode mode_;
    int error_ = 0;
};

void FakeHidBackend::AddDevice(const HidDeviceInfo& device) {
    std::lock_guard lock(mutex_);
    auto entry = std::make_shared<Device>();
    entry->info = device;
    devices_.push_back(std::move(entry));
}

// Open handles keep the erased entry alive and see present as false. Adding the same path again
// makes a new entry, so old handles stay dead. The write record leaves the list with the entry.
void FakeHidBackend::RemoveDevice(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto& device : devices_) {
        if (device->info.path == path)
            device->present = false;
    }
    std::erase_if(devices_, [](const auto& d) { return !d->present; });
    changed_.notify_all();
}

void FakeHidBackend::SetOpenError(const std::string& path, HidOpenMode mode, int error) {
    std::lock_guard lock(mutex_);
    for (auto& device : devices_) {
        if (device->info.path == path)
            (mode == HidOpenMode::Read ? device->readOpenError : device->writeOpenError) = error;
    }
}

void FakeHidBackend::HoldWritesTo(const std::string& path, bool hold) {
    std::lock_guard lock(mutex_);
    for (auto& device : devices_) {
        if (device->info.path == path)
            device->held = hold;
    }
    changed_.notify_all();
}

void FakeHidBackend::SetWriteDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    writeDelay_ = delay;
}

// Independent of HoldWritesTo: a write goes on only when both holds are off.
void FakeHidBackend::HoldWrites(bool hold) {
    std::lock_guard lock(mutex_);
    holdWrites_ = hold;
    changed_.notify_all();
}

// One slot for the whole backend: whichever device's write gets there first takes the error, and a
// second call before that replaces it.
void FakeHidBackend::FailNextWrite(int error) {
    std::lock_guard lock(mutex_);
    failNextWrite_ = error;
}

void FakeHidBackend::PushInput(const std::string& path, const Bytes& report) {
    std::lock_guard lock(mutex_);
    for (auto& [handle, inbox] : inboxes_) {
        // The device is null in an inbox that Read created for a handle opened for writing. With
        // no read handle open on the path, the report is dropped.
        if (inbox.device != nullptr && inbox.device->info.path == path)
            inbox.reports.push_back(report);
    }
    changed_.notify_all();
}

std::size_t FakeHidBackend::PendingInput(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::size_t pending = 0;
    for (const auto& [handle, inbox] : inboxes_) {
        if (inbox.device != nullptr && inbox.device->info.path == path)
            pending += inbox.reports.size();
    }
    return pending;
}

std::vector<FakeHidBackend::Bytes> FakeHidBackend::Written(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) {
        if (device->info.path == path)
            return device->written;
    }
    return {};
}

std::vector<std::chrono::steady_clock::time_point> FakeHidBackend::WriteTimes(
    const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) {
        if (device->info.path == path)
            return device->writeTimes;
    }
    return {};
}

// The count runs over all devices since the backend was created: after 3 finished writes, waiting
// for one more takes a count of 4.
bool FakeHidBackend::WaitForWrites(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return writesDone_ >= count; });
}

// A write that is neither held nor delayed can finish before the waiter sees it.
bool FakeHidBackend::WaitForWriteStarted(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return writesInProgress_ > 0; });
}

int FakeHidBackend::OpenHandleCount() const {
    std::lock_guard lock(mutex_);
    return openHandles_;
}

std::vector<HidDeviceInfo> FakeHidBackend::Enumerate() {
    std::lock_guard lock(mutex_);
    std::vector<HidDeviceInfo> list;
    for (const auto& device : devices_)
        list.push_back(device->info);
    return list;
}

// Needs the backend to be owned by a shared_ptr, since the handle shares that ownership. On
// success *error is left untouched.
std::unique_ptr<IHidHandle> FakeHidBackend::Open(const std::string& path, HidOpenMode mode,
                                                 int* error) {
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        for (const auto& d : devices_) {
            if (d->info.path == path)
                device = d;
        }
        if (!device) {
            *error = ENOENT;
            return nullptr;
        }
        const int openError =
            mode == HidOpenMode::Read ? device->readOpenError : device->writeOpenError;
        if (openError != 0) {
            *error = openError;
            return nullptr;
        }
    }
    // The lock has ended by now because the handle's constructor takes the same non-recursive
    // mutex. A device removed in between still yields a handle, whose reads and writes fail with
    // ENODEV.
    return std::make_unique<FakeHidHandle>(shared_from_this(), device, mode);
}

}  // namespace qmx
