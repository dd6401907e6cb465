/*
 * Builds USB HID boards inside a umockdev testbed and plays the board's side of the traffic. A
 * spec is first stored in a slot whose index stays valid for the object's life, then turned into
 * sysfs records, a device node, an ioctl handler and a raw descriptor. Output reports are cut from
 * that descriptor's byte stream, either by the calling test or by one answering thread. Both paths
 * use the slot's descriptor and pending bytes without a lock, so a board being answered should not
 * be read directly as well. The mutex covers just the collected outputs.
 */
#include "emulated_boards.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "command_protocol.h"

namespace qmx::test {

namespace {

// A vendor-defined report descriptor with one top-level collection per usage, each with a 64-byte
// input and a 64-byte output report (no report ids, as the evaluation board has).
Bytes ReportDescriptor(int usages) {
    Bytes d = {0x06, 0x00, 0xFF};
    for (int u = 1; u <= usages; ++u) {
        const auto usage = static_cast<std::uint8_t>(u);
        const Bytes collection = {0x09, usage, 0xA1, 0x01, 0x15,  0x00, 0x26,  0xFF,
                                  0x00, 0x75,  0x08, 0x95, 0x40,  0x09, usage, 0x81,
                                  0x02, 0x95,  0x40, 0x09, usage, 0x91, 0x02,  0xC0};
        // Each pass adds 24 bytes after the 3-byte start, so one usage gives 27 bytes and two give
        // 51.
        d.insert(d.end(), collection.begin(), collection.end());
    }
    return d;
}

// Two upper-case digits per byte without separators, so 06 00 FF becomes "0600FF"; the buffer's
// third char holds the terminator.
std::string Hex(const Bytes& bytes) {
    std::string text;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        text += two;
    }
    return text;
}

// The mask keeps the low 16 bits, so the result is four digits for any int, and 0x0483 becomes
// "0483".
std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// One device of a testbed description: its path under /sys, then its lines (N: node, E: property,
// A: attribute, H: binary attribute in hex, L: link).
std::string Record(const std::string& devicePath, std::initializer_list<std::string> lines) {
    std::string text = "P: " + devicePath + "\n";
    for (const std::string& line : lines)
        text += line + "\n";
    // The empty line ends the record, which lets several records be joined into one description.
    return text + "\n";
}

// One is allocated for each handler and owned by its signal connection, which frees it through
// FreeAnswer.
struct IoctlAnswer {
    Bytes descriptor;
};

// hidapi's open asks for the report descriptor's size (and may ask for the descriptor itself).
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    const auto* answer = static_cast<const IoctlAnswer*>(data);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    if (request == HIDIOCGRDESCSIZE) {
        // The request's argument is a pointer in the client's memory; resolving it gives a block
        // to fill, held by a reference that has to be dropped. The block is filled before the
        // complete call, because that call sends the answer.
        UMockdevIoctlData* size = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
        if (size == nullptr) {
            g_clear_error(&error);
            return FALSE;
        }
        const int n = static_cast<int>(answer->descriptor.size());
        std::memcpy(size->data, &n, sizeof n);
        g_object_unref(size);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    if (request == HIDIOCGRDESC) {
        // Zeroed first because the whole struct is copied to the client, including the part of the
        // value array beyond the descriptor.
        hidraw_report_descriptor reply{};
        reply.size = static_cast<__u32>(answer->descriptor.size());
        std::copy(answer->descriptor.begin(), answer->descriptor.end(), reply.value);
        UMockdevIoctlData* desc = umockdev_ioctl_data_resolve(arg, 0, sizeof reply, &error);
        if (desc == nullptr) {
            g_clear_error(&error);
            return FALSE;
        }
        std::memcpy(desc->data, &reply, sizeof reply);
        g_object_unref(desc);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Any other request is reported as not handled.
    return FALSE;
}

void FreeAnswer(gpointer data, GClosure*) {
    delete static_cast<IoctlAnswer*>(data);
}

}  // namespace

// Room for every board a test adds: the answering thread keeps a reference to its board.
constexpr std::size_t kMaxBoards = 8;

EmulatedBoards::EmulatedBoards() : testbed_(umockdev_testbed_new()) {
    boards_.reserve(kMaxBoards);
}

EmulatedBoards::~EmulatedBoards() {
    // The thread uses the boards and the output list, and destroying a std::thread that is still
    // joinable would end the process, so it is joined before anything is released.
    StopAnswering();
    for (UMockdevIoctlBase* handler : handlers_)
        g_object_unref(handler);
    g_object_unref(testbed_);
}

std::string EmulatedBoards::RootDir() const {
    gchar* dir = umockdev_testbed_get_root_dir(testbed_);
    std::string text = dir;
    g_free(dir);
    return text;
}

int EmulatedBoards::Register(const BoardSpec& spec) {
    // Growing beyond the reserved room would move the boards and leave the answering thread's
    // reference dangling. Unplugged boards keep their slot: Plug uses it again, while HotPlug
    // takes a new one.
    if (boards_.size() == kMaxBoards)
        throw std::length_error("too many emulated boards");
    boards_.emplace_back();
    boards_.back().spec = spec;
    return static_cast<int>(boards_.size()) - 1;
}

int EmulatedBoards::Add(const BoardSpec& spec) {
    const int index = Register(spec);
    Create(index);
    return index;
}

int EmulatedBoards::HotPlug(const BoardSpec& spec) {
    const int index = Register(spec);
    Plug(index);
    return index;
}

void EmulatedBoards::Create(int index) {
    EmulatedBoard& board = Board(index);
    const BoardSpec& spec = board.spec;
    // A board plugged in again gets a new node and device number, as the kernel usually gives it.
    const std::string number = std::to_string(nextNumber_++);
    board.node = "/dev/hidraw" + number;
    // The counter has already moved on here. The first board gets /dev/hidraw0, port 1-1, a HID
    // name ending in .0001 and bus node 100.
    board.syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(nextNumber_);
    const std::string usb = board.syspath.substr(std::strlen("/sys"));
    const std::string port = usb.substr(usb.rfind('/') + 1);
    const std::string hid = usb + "/" + port + ":1.0/0003:" + Hex4(spec.vendorId) + ":" +
                            Hex4(spec.productId) + "." + Hex4(std::stoi(number) + 1);
    board.hidrawSyspath = "/sys" + hid + "/hidraw/hidraw" + number;
    const Bytes descriptor = ReportDescriptor(spec.usages);
    const std::string vid = Hex4(spec.vendorId);
    const std::string pid = Hex4(spec.productId);
    // Parents come before children: USB device, interface, HID device, hidraw node. The node's
    // device link climbs two levels to the HID device, where its name and serial are found.
    const std::string record =
        Record(usb,
               {"N: bus/usb/001/" + std::to_string(100 + std::stoi(number)), "E: SUBSYSTEM=usb",
                "E: DEVTYPE=usb_device", "A: idVendor=" + vid, "A: idProduct=" + pid,
                "A: bcdDevice=" + Hex4(spec.release), "A: serial=" + spec.serial,
                "A: product=" + spec.product, "A: manufacturer=Evaluation"}) +
        Record(usb + "/" + port + ":1.0",
               {"E: SUBSYSTEM=usb", "E: DEVTYPE=usb_interface", "A: bInterfaceNumber=00"}) +
        Record(hid, {"E: SUBSYSTEM=hid", "E: HID_ID=0003:0000" + vid + ":0000" + pid,
                     "E: HID_NAME=Evaluation " + spec.product, "E: HID_UNIQ=" + spec.serial,
                     "H: report_descriptor=" + Hex(descriptor)}) +
        Record(hid + "/hidraw/hidraw" + number, {"N: hidraw" + number, "E: SUBSYSTEM=hidraw",
                                                 "E: DEVNAME=" + board.node, "L: device=../.."});
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        // Copied before the error is cleared, since clearing frees the text.
        const std::string message = error->message;
        g_clear_error(&error);
        throw std::runtime_error("umockdev: " + message);
    }
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    // The handler answers with the same descriptor bytes that the sysfs record holds, so both
    // sources agree.
    g_signal_connect_data(handler, "handle-ioctl", G_CALLBACK(OnIoctl), new IoctlAnswer{descriptor},
                          FreeAnswer, GConnectFlags(0));
    if (!umockdev_testbed_attach_ioctl(testbed_, board.node.c_str(), handler, &error)) {
        const std::string message = error->message;
        g_clear_error(&error);
        // The handler is not in handlers_ yet, so the destructor would not release it; dropping it
        // here also frees its answer.
        g_object_unref(handler);
        throw std::runtime_error("umockdev ioctl: " + message);
    }
    handlers_.push_back(handler);
    board.fd = umockdev_testbed_get_dev_fd(testbed_, board.node.c_str());
    // Bytes pass untouched in both directions.
    termios raw{};
    // A new terminal works in line mode: it can hold input until a newline, echo it, translate
    // line ends and act on control bytes such as 0x03, which would spoil binary reports.
    tcgetattr(board.fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(board.fd, TCSANOW, &raw);
    // Bytes left from the previous node would shift every later report: with 10 left over, the
    // next report would start with those 10.
    board.pending.clear();
    board.present = true;
}

void EmulatedBoards::DenyAccess(int index) {
    GError* error = nullptr;
    // Applies to the current node only; a later Plug creates another one, which needs this call
    // again.
    umockdev_testbed_detach_ioctl(testbed_, Board(index).node.c_str(), &error);
    g_clear_error(&error);
    ::unlink((RootDir() + "/ioctl" + Board(index).node).c_str());
    // Other users reach the testbed and its default ioctl socket, which the preload library
    // connects to for every node.
    ::chmod(RootDir().c_str(), 0755);
    ::chmod((RootDir() + "/ioctl").c_str(), 0755);
    ::chmod((RootDir() + "/ioctl/_default").c_str(), 0777);
    // readlink writes no terminator; the zeroed buffer and the spared last byte supply it. The
    // node is a link in the testbed, so the mode is set on the terminal it points to.
    char target[PATH_MAX] = {};
    if (::readlink((RootDir() + Board(index).node).c_str(), target, sizeof target - 1) > 0)
        ::chmod(target, 0600);
}

void EmulatedBoards::Plug(int index) {
    Create(index);  // the testbed announces each device it adds
}

void EmulatedBoards::Unplug(int index) {
    // The thread polls and reads this descriptor, so it has to be gone before the descriptor is
    // replaced below.
    StopAnswering();
    EmulatedBoard& board = Board(index);
    // Sent while the device still exists in the testbed, as the event describes an existing entry.
    umockdev_testbed_uevent(testbed_, board.hidrawSyspath.c_str(), "remove");
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(testbed_, board.node.c_str(), &error);
    g_clear_error(&error);
    umockdev_testbed_remove_device(testbed_, board.hidrawSyspath.c_str());
    umockdev_testbed_remove_device(testbed_, board.syspath.c_str());
    ::unlink((RootDir() + board.node).c_str());
    // The testbed keeps the node's other end until it ends and closes it then: put /dev/null in
    // its place, which hangs the node up for the program and leaves the testbed a descriptor to
    // close.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ::dup3(null, board.fd, O_CLOEXEC);
    ::close(null);
    // poll ignores a negative descriptor, so waiting for output on an unplugged board runs to its
    // limit and returns nothing.
    board.fd = -1;
    board.present = false;
}

std::optional<Bytes> EmulatedBoards::NextOutput(int index, std::chrono::milliseconds limit) {
    return NextOutputOf(Board(index), limit);
}

std::optional<Bytes> EmulatedBoards::NextOutputOf(EmulatedBoard& board,
                                                  std::chrono::milliseconds limit) {
    const int fd = board.fd;
    Bytes& pending = board.pending;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The node is a byte stream: reports written back to back may arrive in one read, and a
    // report may arrive in parts.
    while (pending.size() < REPORT_LENGTH) {
        // The limit covers the whole call, however many parts the report arrives in. With a limit
        // of zero, only a report already pending is returned.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        std::uint8_t chunk[4096];
        // On a timeout or failed read, the parts gathered so far stay in pending for the next
        // call; a failed read ends the wait early.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        pending.insert(pending.end(), chunk, chunk + n);
    }
    // Exactly one report is taken. If 130 bytes arrive in one read, this call returns the first 65
    // and the next returns the rest without touching the descriptor.
    Bytes report(pending.begin(), pending.begin() + REPORT_LENGTH);
    pending.erase(pending.begin(), pending.begin() + REPORT_LENGTH);
    return report;
}

void EmulatedBoards::SendInput(int index, const Bytes& payload) {
    [[maybe_unused]] const ssize_t n = ::write(Board(index).fd, payload.data(), payload.size());
}

void EmulatedBoards::AnswerConnects(int index, int arrangement) {
    // There is one answering thread, so starting it for a board ends the answering for another.
    // The flag is cleared only after the join, because stopping sets it.
    StopAnswering();
    stopAnswering_ = false;
    // Board(index) is evaluated on the calling thread, so a wrong index throws to the caller.
    answerer_ = std::thread([this, &board = Board(index), arrangement] {
        const Report probeReport = FrameOutputReport(HexTextToBytes(BuildCommand(CMD_CONNECT, "")));
        const Bytes probe(probeReport.begin(), probeReport.end());
        // An input report has no id byte, hence one byte less than REPORT_LENGTH. For arrangement
        // 3 the reply is 01 03 followed by 62 zeros.
        Bytes reply(REPORT_LENGTH - 1, 0);
        reply[0] = 0x01;
        reply[1] = static_cast<std::uint8_t>(arrangement);
        while (!stopAnswering_) {
            // The short limit bounds how long a stop request waits to be noticed.
            auto report = NextOutputOf(board, std::chrono::milliseconds(20));
            if (!report)
                continue;
            if (*report == probe) {
                [[maybe_unused]] const ssize_t n = ::write(board.fd, reply.data(), reply.size());
            } else {
                // Locked only for the append, so the counting and taking calls never wait for a
                // board's output.
                std::lock_guard lock(outputsMutex_);
                outputs_.push_back(std::move(*report));
            }
        }
    });
}

void EmulatedBoards::StopAnswering() {
    // Harmless when no thread runs. Reports collected so far are kept, so a test can stop first
    // and then take a complete list.
    stopAnswering_ = true;
    if (answerer_.joinable())
        answerer_.join();
}

std::vector<Bytes> EmulatedBoards::TakeOutputs() {
    std::lock_guard lock(outputsMutex_);
    // Leaves the list empty, so each report is handed out once. Starting another answerer does not
    // clear it; leftovers must be taken before a new comparison.
    return std::exchange(outputs_, {});
}

std::size_t EmulatedBoards::OutputCount() {
    // Lets a test wait for reports without consuming them; answered probes are not counted.
    std::lock_guard lock(outputsMutex_);
    return outputs_.size();
}

}  // namespace qmx::test
