#include "input_report_check.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <memory>
#include <vector>

#include "chusb_utils.h"
#include "command_protocol.h"
#include "fake_hid_backend.h"

namespace qmx::fuzz {

namespace {

using namespace std::chrono_literals;

constexpr const char* kPath = "/dev/hidraw-fuzz";

// Keeps the entries the link appends; counts lines as a pane would, so emptying works.
class EntryLog final : public ILogTarget {
public:
    int LineCount() const override { return lines_; }
    void Clear() override { lines_ = 1; }
    void Append(const QString& text) override {
        lines_ += static_cast<int>(text.count(QLatin1Char('\n')));
        if (text.contains(QStringLiteral("Read input [")))
            dumps.push_back(text);
    }
    void ScrollToEnd() override {}

    QStringList dumps;

private:
    int lines_ = 1;
};

void EnsureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "input_report_fuzzer";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

QString ExpectedDump(const std::vector<std::uint8_t>& report) {
    return QStringLiteral("Read input [") + QString::number(report.size()) +
           QStringLiteral("]bytes:\r\n") + QString::fromStdString(DumpBytes(report));
}

}  // namespace

std::string CheckInputReports(std::span<const std::uint8_t> data) {
    EnsureApplication();

    std::vector<std::vector<std::uint8_t>> reports;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t length = data[at++] % 70;
        const std::size_t n = std::min(length, data.size() - at);
        reports.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                             data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    // A plain report at the end: once it is dumped, the reader has handled everything before it.
    reports.emplace_back(REPORT_LENGTH, 0x00);

    // One link and one fake backend for the whole run: starting and stopping its threads would
    // cost more than the reads. Each input gets the board plugged in afresh; a search that finds
    // none first clears the board's ready state, as an unplug does.
    static auto* log = new EntryLog;
    static std::shared_ptr<ILogTarget> logHandle(log, [](ILogTarget*) {});
    static QObject window;
    static std::vector<int> arrangements;
    static const auto fake = std::make_shared<FakeHidBackend>();
    static CHUSBUtils* link = [] {
        LinkOptions options;
        options.backend = fake;
        options.keepAlivePeriod = 1h;  // the probe plays no part here
        options.preWritePause = 0ms;
        options.readPollInterval = 10ms;
        auto* l = new CHUSBUtils(options);
        l->SetLogTarget(logHandle);
        l->SetNotifyWindow(&window);
        l->SetVendorId(0x0483);
        l->SetProductId(0x5750);
        l->SetVersionNumber(0x0200);
        QObject::connect(l, &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &window,
                         [](int code) { arrangements.push_back(code); });
        l->traceEnabled = true;
        l->StartThreads();
        return l;
    }();

    fake->RemoveDevice(kPath);
    link->Open();
    QCoreApplication::processEvents();
    if (link->boardReady)
        return "an unplugged board is still ready";
    fake->AddDevice({kPath, 0x0483, 0x5750, 0x0200});
    log->dumps.clear();
    arrangements.clear();
    std::string problem;
    {
        link->Open();
        if (!link->opened)
            return "the fake board did not open";

        QStringList expected;
        std::optional<int> reply;
        for (auto& report : reports) {
            fake->PushInput(kPath, report);
            if (report.size() > REPORT_LENGTH)
                report.resize(REPORT_LENGTH);
            if (report.empty())
                continue;  // a read of nothing is no report
            expected << ExpectedDump(report);
            if (!reply)
                reply = ParseConnectReply(report);
        }

        const QDeadlineTimer deadline(5000);
        while (log->dumps.size() < expected.size() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();

        if (log->dumps.size() != expected.size()) {
            problem = "reader stalled: " + std::to_string(log->dumps.size()) + " of " +
                      std::to_string(expected.size()) + " reports dumped";
        } else {
            for (qsizetype i = 0; i < expected.size() && problem.empty(); ++i)
                if (!log->dumps[i].contains(expected[i]))
                    problem = "dump " + std::to_string(i) +
                              " is not the report read: " + log->dumps[i].toStdString();
        }
        if (problem.empty() && link->boardReady != reply.has_value())
            problem = "boardReady does not follow the connect replies";
        if (problem.empty() &&
            (reply ? arrangements != std::vector<int>{*reply} : !arrangements.empty()))
            problem = "arrangement announced other than once for the first reply";
        if (problem.empty() && reply && link->KeepAliveTimerRunning())
            problem = "probe still running after the reply";
        fake->RemoveDevice(kPath);  // the reader's read ends at once
    }
    return problem;
}

}  // namespace qmx::fuzz
