#include "board_session.h"

#include <QEventLoop>
#include <QTimer>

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
    link_->SetVendorId(kBoardVendor);
    link_->SetProductId(kBoardProduct);
    link_->SetVersionNumber(kBoardRelease);
    link_->traceEnabled = trace;
    link_->SetAbandonOnFailure(true);
}

BoardSession::~BoardSession() {
    Drain();
    link_.reset();
}

bool BoardSession::Connect(std::chrono::milliseconds limit, std::chrono::milliseconds probePeriod) {
    // Each connect probes the board chosen now (list --probe aims one session at board after
    // board).
    arrangement_.reset();
    link_->SetKeepAlivePeriod(probePeriod);
    link_->Open();
    if (!link_->present)
        return false;
    QEventLoop loop;
    QObject::connect(link_.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &loop, &QEventLoop::quit);
    QObject::connect(link_.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &notify_,
                     [this](int code) {
                         if (!arrangement_)
                             arrangement_ = code;
                     });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    // Probe at once rather than after the first period; the keep-alive timer repeats it.
    link_->SendCommand(qmx::BuildCommand(qmx::CMD_CONNECT, ""), false, false, false);
    // The chip comes with the answer but reaches this thread after the link marks itself ready,
    // so the wait is for the chip.
    if (!arrangement_)
        loop.exec();
    return link_->boardReady;
}

bool BoardSession::Send(const std::string& text) {
    return Await(link_->QueueCommand(text, true, true, true));
}

bool BoardSession::Upload(const std::vector<std::string>& texts,
                          std::chrono::milliseconds leadPause) {
    std::vector<qmx::SendStep> steps;
    for (const std::string& text : texts)
        steps.push_back({text, std::chrono::milliseconds(0), kSegmentPause});
    if (!steps.empty())
        steps.front().pauseBefore = leadPause;
    return Await(link_->QueueSeries(qmx::SendJobKind::FrameUpload, std::move(steps), true, true));
}

bool BoardSession::Await(std::uint64_t job) {
    if (job == 0)
        return false;
    // The end is told on this thread from the event loop, so it cannot slip in before exec().
    std::optional<qmx::JobOutcome> outcome;
    QEventLoop loop;
    QObject::connect(link_.get(), &CHUSBUtils::JobEnded, &loop,
                     [&](quint64 id, const qmx::JobOutcome& ended) {
                         if (id != job)
                             return;
                         outcome = ended;
                         loop.quit();
                     });
    QTimer::singleShot(kDrainLimit, &loop, &QEventLoop::quit);
    loop.exec();
    Drain(kDrainLimit);
    return outcome && outcome->Written();
}

bool BoardSession::Drain(std::chrono::milliseconds limit) {
    if (!link_)
        return true;
    if (link_->writeBusy) {
        // SendIdle is emitted on this thread from the event loop, so it cannot slip in between
        // the check above and exec().
        QEventLoop loop;
        QObject::connect(link_.get(), &CHUSBUtils::SendIdle, &loop, &QEventLoop::quit);
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();  // log lines posted just before the link went idle
    return !link_->writeBusy;
}

void BoardSession::RunFor(std::chrono::milliseconds d) {
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(d);
    loop.exec();
}

}  // namespace qmxctl
