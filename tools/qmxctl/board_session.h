// A board link for qmxctl: a Qt core application, the link writing its log to stderr, the board
// opened and its connect answer awaited, and frame uploads paced as the PWM page paces them.
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "chusb_utils.h"

namespace qmxctl {

class BoardSession {
public:
    explicit BoardSession(bool trace);
    ~BoardSession();

    // Opens the board and waits for its connect answer (probing at once and then every
    // probePeriod) for at most limit. False when no board was found or it did not answer.
    bool Connect(std::chrono::milliseconds limit,
                 std::chrono::milliseconds probePeriod = std::chrono::milliseconds(500));

    // Sends one text with all three send options on; false when it was refused or its write
    // failed.
    bool Send(const std::string& text);
    // Sends a frame's data commands: wait idle, send, 5 ms pause after each. Returns the number
    // of texts refused or failed.
    int Upload(const std::vector<std::string>& texts);
    // Waits until the last write has ended (or failed) and the log is written.
    void Drain();

    CHUSBUtils& Link() { return *link_; }

private:
    int argc_ = 1;
    char* argv_[2];
    QCoreApplication app_;
    QObject notify_;
    std::unique_ptr<CHUSBUtils> link_;
};

}  // namespace qmxctl
