// The link's reader: reads input reports from the read handle of the board in use on a thread of
// its own and hands each one on with the generation of the handle it came from, so that the link
// can drop input from a handle it has replaced. A read that fails (the device has gone) ends
// reading until a new handle is handed over.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "command_protocol.h"
#include "hid_transport.h"

namespace qmx {

class LinkReader {
public:
    struct Events {
        // An input report of length bytes, read from the handle of generation.
        std::function<void(const Report&, int length, std::uint64_t generation)> input;
        // A message that was not one report was ignored (debug mode mentions it).
        std::function<void(std::size_t length)> ignored;
        // A handle was expected but opening it had failed.
        std::function<void()> invalidHandle;
        // A read on the handle of generation failed: the device has gone.
        std::function<void(std::uint64_t generation)> failed;
    };

    LinkReader(std::chrono::milliseconds pollInterval, Events events);
    ~LinkReader();

    void Start();
    void Stop();
    // The handle to read from from now on, and its generation; nullptr for none. With
    // expectHandle, a missing handle is reported as invalid.
    void Hand(std::unique_ptr<IHidHandle> handle, std::uint64_t generation, bool expectHandle);

private:
    void Loop();

    std::chrono::milliseconds pollInterval_;
    Events events_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::unique_ptr<IHidHandle> next_;
    bool expectHandle_ = false;
    std::uint64_t generation_ = 0;
    std::thread thread_;
};

}  // namespace qmx
