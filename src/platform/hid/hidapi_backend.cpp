// Real USB HID devices through hidapi (hidraw). Each handle is one hid_device opened on the path.
#include <hidapi.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>

#include "hid_transport.h"

namespace qmx {

namespace {

// hid_init is not thread-safe; run it once.
bool EnsureHidapi() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = hid_init() == 0; });
    return ok;
}

// hidapi's strings are wchar_t (UTF-32 here); the rest of the program speaks UTF-8.
std::string Utf8Of(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        auto c = static_cast<char32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// hidapi turns the UTF-8 strings of sysfs into wchar_t with mbstowcs, which follows the locale:
// in the C locale every serial number or product name with a non-ASCII character comes back
// empty. This thread reads them in UTF-8 while the object lives, whatever the user's locale.
class Utf8StringsOnThisThread {
public:
    Utf8StringsOnThisThread() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (utf8_ != nullptr)
            previous_ = uselocale(utf8_);
    }
    ~Utf8StringsOnThisThread() {
        if (utf8_ == nullptr)
            return;
        uselocale(previous_);
        freelocale(utf8_);
    }
    Utf8StringsOnThisThread(const Utf8StringsOnThisThread&) = delete;
    Utf8StringsOnThisThread& operator=(const Utf8StringsOnThisThread&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = nullptr;
};

// hidapi reports a failure by returning -1 and leaves errno as the failing system call set it.
// Each call below clears errno first and takes it right after the call, before anything else
// can change it.
class HidapiHandle final : public IHidHandle {
public:
    explicit HidapiHandle(hid_device* device) : device_(device) {}
    ~HidapiHandle() override { hid_close(device_); }

    int Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        if (buffer.size() < 2)
            return 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::chrono::milliseconds left = timeout;
        for (;;) {
            // hidraw delivers reports of devices without numbered reports without the report
            // id; read after a leading 0x00 so that byte 0 is the report id as on the wire.
            errno = 0;
            const int n = hid_read_timeout(device_, buffer.data() + 1, buffer.size() - 1,
                                           static_cast<int>(left.count()));
            const int error = errno;
            if (n > 0) {
                buffer[0] = 0x00;
                return n + 1;
            }
            if (n == 0)
                return 0;
            // A signal that interrupted the wait says nothing about the device: wait out the
            // rest of the time. Anything else is the device failing.
            if (error != EINTR)
                return Fail(error != 0 ? error : kHungUp);
            left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds::zero())
                return 0;
        }
    }

    // A hidraw write is bounded by the kernel's own time-out; timeout only bounds how long a
    // write interrupted by signals is tried again.
    int Write(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) override {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            errno = 0;
            const int n = hid_write(device_, report.data(), report.size());
            const int error = errno;
            if (n >= 0)
                return n;
            // hidraw takes a report whole or not at all: an interrupted write sent nothing.
            if (error != EINTR || std::chrono::steady_clock::now() >= deadline)
                return Fail(error != 0 ? error : EIO);
        }
    }

    int LastError() const override { return error_; }

private:
    // hidapi's read fails without an errno of its own when poll reports the node hung up or in
    // error: the device has gone.
    static constexpr int kHungUp = ENODEV;

    int Fail(int error) {
        error_ = error;
        return -1;
    }

    hid_device* device_;
    int error_ = 0;
};

// Why the node at path cannot be opened, for a failure hidapi left no errno for (it failed before
// or after its own open of the node): what the node says when asked, else EIO.
int NodeError(const std::string& path) {
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        return error != 0 ? error : EIO;
    }
    return EIO;
}

class HidapiBackend final : public IHidBackend {
public:
    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> devices;
        if (!EnsureHidapi())
            return devices;
        const Utf8StringsOnThisThread utf8;
        hid_device_info* list = hid_enumerate(0, 0);
        // hidapi lists a path once per top-level usage; count each path once.
        std::set<std::string> seen;
        for (hid_device_info* d = list; d != nullptr; d = d->next) {
            if (d->path == nullptr || !seen.insert(d->path).second)
                continue;
            devices.push_back({d->path, d->vendor_id, d->product_id, d->release_number,
                               Utf8Of(d->serial_number), Utf8Of(d->product_string)});
        }
        hid_free_enumeration(list);
        return devices;
    }

    std::unique_ptr<IHidHandle> Open(const std::string& path, HidOpenMode, int* error) override {
        if (!EnsureHidapi()) {
            *error = ENODEV;
            return nullptr;
        }
        errno = 0;
        hid_device* device = hid_open_path(path.c_str());
        const int openError = errno;
        if (device == nullptr) {
            *error = openError != 0 ? openError : NodeError(path);
            return nullptr;
        }
        return std::make_unique<HidapiHandle>(device);
    }
};

}  // namespace

std::shared_ptr<IHidBackend> MakeHidapiBackend() {
    return std::make_shared<HidapiBackend>();
}

}  // namespace qmx
