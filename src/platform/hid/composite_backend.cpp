// Composite device lister: real HID devices first, then virtual boards.
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "hid_transport.h"

namespace qmx {

namespace {

// Joins several backends into one. Enumerate records which part listed each path, and Open uses
// that record to pick the part. The mutex guards the record alone: parts_ does not change after
// construction, and the parts are called without the lock, so a slow device does not hold up other
// threads here.
class CompositeBackend final : public IHidBackend {
public:
    explicit CompositeBackend(std::vector<std::shared_ptr<IHidBackend>> parts)
        : parts_(std::move(parts)) {}

    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> all;
        std::map<std::string, std::size_t> owners;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            for (auto& device : parts_[i]->Enumerate()) {
                // When two parts list one path, the earlier part keeps it and the later entry is
                // dropped.
                if (owners.emplace(device.path, i).second)
                    all.push_back(std::move(device));
            }
        }
        // The finished map replaces the old one in one step, so Open sees a complete listing and
        // paths no longer listed are forgotten.
        std::lock_guard lock(mutex_);
        owners_ = std::move(owners);
        return all;
    }

    // Opens with the part that listed the path last time; an unknown path goes to each part in
    // turn until one opens it.
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidOpenMode mode,
                                     int* error) override {
        std::optional<std::size_t> owner;
        {
            std::lock_guard lock(mutex_);
            if (const auto it = owners_.find(path); it != owners_.end())
                owner = it->second;
        }
        // A known owner has the last word: if it fails, its error stands and no other part is
        // tried.
        if (owner)
            return parts_[*owner]->Open(path, mode, error);
        int firstError = ENOENT;
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            int partError = 0;
            if (auto handle = parts_[i]->Open(path, mode, &partError))
                return handle;
            // When all parts fail, the first one's error is reported; ENOENT remains if there are
            // no parts.
            if (i == 0)
                firstError = partError;
        }
        *error = firstError;
        return nullptr;
    }

    std::vector<std::string> TakeNotices() override {
        std::vector<std::string> notices;
        for (const auto& part : parts_) {
            for (std::string& notice : part->TakeNotices())
                notices.push_back(std::move(notice));
        }
        return notices;
    }

private:
    std::vector<std::shared_ptr<IHidBackend>> parts_;
    std::mutex mutex_;
    std::map<std::string, std::size_t> owners_;
};

}  // namespace

std::shared_ptr<IHidBackend> MakeCompositeBackend(std::vector<std::shared_ptr<IHidBackend>> parts) {
    return std::make_shared<CompositeBackend>(std::move(parts));
}

std::shared_ptr<IHidBackend> MakeSystemBackend() {
    // The order matters: the first backend wins a shared path and supplies the error for an
    // unknown one.
    return MakeCompositeBackend({MakeHidapiBackend(), MakeVirtualBoardBackend()});
}

}  // namespace qmx
