// Boards emulated with umockdev: a sysfs and /dev testbed that libudev and hidapi's hidraw backend
// read as if the boards were plugged in. Each board's /dev/hidrawN is a pseudo-terminal; the test
// holds its other end, reads the reports the program writes there and writes the board's input
// reports back. The testbed lives as long as the object; programs started meanwhile see it when
// they inherit this process's environment (the preload library and UMOCKDEV_DIR).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace qmx::test {

using Bytes = std::vector<std::uint8_t>;

struct BoardSpec {
    int vendorId = 0x0483;
    int productId = 0x5750;
    int release = 0x0200;
    std::string serial = "QMX-0001";
    std::string product = "QMX40XX Evaluation Board";
    int usages = 1;  // top-level collections in the report descriptor (hidapi lists each)
};

// One emulated board: its node and the test's end of it.
struct EmulatedBoard {
    std::string node;     // /dev/hidrawN
    std::string syspath;  // /sys/devices/... of the USB device
    std::string hidrawSyspath;
    BoardSpec spec;
    int fd = -1;  // the test's end of the node (raw mode)
    bool present = false;
    Bytes pending;  // bytes read from fd that do not make a whole report yet
};

class EmulatedBoards {
public:
    EmulatedBoards();
    ~EmulatedBoards();
    EmulatedBoards(const EmulatedBoards&) = delete;
    EmulatedBoards& operator=(const EmulatedBoards&) = delete;

    // Adds a board. Returns its index. (The testbed announces it with "add" uevents, which matter
    // only to monitors started before.)
    int Add(const BoardSpec& spec);
    // Adds a board and announces it with an "add" uevent. Returns its index.
    int HotPlug(const BoardSpec& spec);
    // Plugs a board in again and announces it with an "add" uevent.
    void Plug(int index);
    // Announces the board's removal and takes it away (its answering stops); its node fails. The
    // testbed keeps some links of the removed device, so a board plugged in again is added at a
    // new place.
    void Unplug(int index);

    // Makes the board's node one that only root may open (as without the udev rule), and the
    // testbed readable for other users.
    void DenyAccess(int index);

    EmulatedBoard& Board(int index) { return boards_.at(static_cast<std::size_t>(index)); }
    std::string RootDir() const;

    // The next output report the program wrote to the board (65 bytes, report id first).
    std::optional<Bytes> NextOutput(int index, std::chrono::milliseconds limit);
    // Writes one input report as the board sends it (64 bytes, no report id).
    void SendInput(int index, const Bytes& payload);

    // Answers every connect probe on the board with the arrangement code, on a thread, and keeps
    // every other output report for TakeOutputs; until StopAnswering or the destructor.
    void AnswerConnects(int index, int arrangement);
    void StopAnswering();
    std::vector<Bytes> TakeOutputs();
    std::size_t OutputCount();

private:
    int Register(const BoardSpec& spec);
    void Create(int index);
    std::optional<Bytes> NextOutputOf(EmulatedBoard& board, std::chrono::milliseconds limit);

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<UMockdevIoctlBase*> handlers_;
    std::vector<EmulatedBoard> boards_;
    int nextNumber_ = 0;
    std::thread answerer_;
    std::atomic<bool> stopAnswering_{false};
    std::mutex outputsMutex_;
    std::vector<Bytes> outputs_;
};

}  // namespace qmx::test
