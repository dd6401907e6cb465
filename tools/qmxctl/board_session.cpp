#include "board_session.h"

#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "plain_text_log_target.h"

namespace qmxctl {

namespace {

char kProgramName[] = "qmxctl";
constexpr auto kSegmentPause = std::chrono::milliseconds(5);
constexpr auto kDrainLimit = std::chrono::seconds(5);

}  // namespace

BoardSession::BoardSession(bool trace)
    : argv_{kProgramName, nullptr}, app_(argc_, argv_), link_(std::make_unique<CHUSBUtils>()) {
    link_->SetNotifyWindow(&notify_);
    link_->SetLogTarget(std::make_shared<qmx::ConsoleLogTarget>(stderr));
    link_->SetVendorId(0x0483);
    link_->SetProductId(0x5750);
    link_->SetVersionNumber(0x0200);
    link_->traceEnabled = trace;
}

BoardSession::~BoardSession() {
    Drain();
    link_.reset();
}

bool BoardSession::Connect(std::chrono::milliseconds limit, std::chrono::milliseconds probePeriod) {
    link_->SetKeepAlivePeriod(probePeriod);
    link_->Open();
    if (!link_->present)
        return false;
    QEventLoop loop;
    QObject::connect(link_.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    // Probe at once rather than after the first period; the keep-alive timer repeats it.
    link_->SendCommand(qmx::BuildCommand(qmx::CMD_CONNECT, ""), false, false, false);
    if (!link_->boardReady)
        loop.exec();
    return link_->boardReady;
}

bool BoardSession::Send(const std::string& text) {
    const auto failuresBefore = link_->writeFailures.load();
    if (!link_->SendCommand(text, true, true, true))
        return false;
    link_->WaitWhileBusy(kDrainLimit);
    return link_->writeFailures.load() == failuresBefore;
}

int BoardSession::Upload(const std::vector<std::string>& texts) {
    const auto failuresBefore = link_->writeFailures.load();
    int refused = 0;
    for (const std::string& text : texts) {
        if (!link_->SendCommand(text, true, true, true))
            ++refused;
        std::this_thread::sleep_for(kSegmentPause);
    }
    link_->WaitWhileBusy(kDrainLimit);
    return refused + static_cast<int>(link_->writeFailures.load() - failuresBefore);
}

void BoardSession::Drain() {
    if (!link_)
        return;
    link_->WaitWhileBusy(kDrainLimit);
    QCoreApplication::processEvents();  // log entries posted by the link's threads
}

}  // namespace qmxctl
