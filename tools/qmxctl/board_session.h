// A board link for qmxctl: a Qt core application, the link writing its log to stderr as things
// happen, the board opened and its connect answer awaited, and frame uploads paced as the PWM page
// paces them. The first write that fails or times out ends what is queued: a script learns of it
// at once instead of after every remaining report has timed out too.
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chusb_utils.h"

namespace qmxctl {

// The evaluation board's identity: vendor, product and the one release the tool drives.
inline constexpr int kBoardVendor = 0x0483;
inline constexpr int kBoardProduct = 0x5750;
inline constexpr int kBoardRelease = 0x0200;

class BoardSession {
public:
    explicit BoardSession(bool trace);
    ~BoardSession();

    // Opens the board and waits for its connect answer (probing at once and then every
    // probePeriod) for at most limit. False when no board was found or it did not answer.
    bool Connect(std::chrono::milliseconds limit,
                 std::chrono::milliseconds probePeriod = std::chrono::milliseconds(500));

    // Sends one text with all three send options on and waits until it is written; false when it
    // was refused or its write failed.
    bool Send(const std::string& text);
    // Sends a frame's data commands as one upload (a 5 ms pause after each, after a lead pause)
    // and waits until it is written; false when it was refused or a write failed.
    bool Upload(const std::vector<std::string>& texts,
                std::chrono::milliseconds leadPause = std::chrono::milliseconds(0));
    // Waits until every queued report has been written (or has failed), writing the link's log
    // lines as they come; false when that took longer than limit.
    bool Drain(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Handles the link's log lines and signals for d.
    void RunFor(std::chrono::milliseconds d);

    // The LED arrangement code of the board's first connect answer; nothing before it answered.
    std::optional<int> ArrangementCode() const { return arrangement_; }

    CHUSBUtils& Link() { return *link_; }
    // Keeps the board's lock until the session ends (nullptr: none held).
    void HoldLock(std::unique_ptr<qmx::BoardLock> lock) { lock_ = std::move(lock); }

private:
    // Waits until the job ends (or the drain limit passes); true when it was written whole.
    bool Await(std::uint64_t job);
    int argc_ = 1;
    char* argv_[2];
    QCoreApplication app_;
    QObject notify_;
    std::unique_ptr<CHUSBUtils> link_;
    std::unique_ptr<qmx::BoardLock> lock_;
    std::optional<int> arrangement_;
};

}  // namespace qmxctl
