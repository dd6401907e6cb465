// A link over the fake backend with short periods, a text log and a notify object that records
// the signals in the order they arrive.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <chrono>

#include "chusb_utils.h"
#include "fake_hid_backend.h"
#include "plain_text_log_target.h"

namespace qmx::test {

using namespace std::chrono_literals;

inline constexpr const char* kBoardPath = "/dev/hidraw-board";
using Reports = std::vector<std::vector<std::uint8_t>>;

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        LinkOptions options;
        options.backend = fake;
        options.keepAlivePeriod = 10s;  // tests about the probe shorten it
        options.preWritePause = 1ms;
        options.writeTimeLimit = 200ms;
        options.readPollInterval = 10ms;
        link = std::make_unique<CHUSBUtils>(options);
        link->SetLogTarget(log);
        link->SetNotifyWindow(&window);
        link->SetVendorId(0x0483);
        link->SetProductId(0x5750);
        link->SetVersionNumber(0x0200);
        QObject::connect(link.get(), &CHUSBUtils::WM_HUSB_STATUSCHANGE, &window,
                         [this] { received.push_back("status"); });
        QObject::connect(
            link.get(), &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, &window,
            [this](int code) { received.push_back("arrange " + QString::number(code)); });
    }

    void AddBoard(const std::string& path = kBoardPath, int release = 0x0200) {
        fake->AddDevice({path, 0x0483, 0x5750, release});
    }

    // Opens the board and makes it answer the probe.
    void ConnectBoard(int arrangement = 1) {
        link->Open();
        Answer(arrangement);
        ASSERT_TRUE(QTest::qWaitFor([&] { return link->boardReady.load(); }, 2000));
        QCoreApplication::processEvents();
    }

    void Answer(int arrangement, const std::string& path = kBoardPath) {
        std::vector<std::uint8_t> reply(REPORT_LENGTH, 0);
        reply[1] = 0x01;
        reply[2] = static_cast<std::uint8_t>(arrangement);
        fake->PushInput(path, reply);
    }

    // Log entries without their CR LF framing and without the time stamp.
    QStringList Entries() const {
        QStringList entries;
        static const QRegularExpression stamp(QStringLiteral("^ \\(\\d\\d:\\d\\d:\\d\\d\\) "));
        for (QString entry : log->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            entry.remove(stamp);
            entries << entry;
        }
        return entries;
    }

    // Handles posted log entries and signals from the link's threads until pred holds.
    template <typename Pred>
    bool WaitFor(Pred pred, int ms = 2000) {
        return QTest::qWaitFor(pred, ms);
    }

    bool WaitForEntry(const QString& entry, int ms = 2000) {
        return WaitFor([&] { return Entries().contains(entry); }, ms);
    }

    std::vector<std::vector<std::uint8_t>> Written(const std::string& path = kBoardPath) {
        return fake->Written(path);
    }

    static std::vector<std::uint8_t> ReportOf(std::vector<std::uint8_t> bytes) {
        bytes.insert(bytes.begin(), 0x00);
        bytes.resize(REPORT_LENGTH, 0);
        return bytes;
    }

    std::shared_ptr<FakeHidBackend> fake = std::make_shared<FakeHidBackend>();
    std::shared_ptr<PlainTextLogTarget> log = std::make_shared<PlainTextLogTarget>();
    QObject window;
    QStringList received;
    std::unique_ptr<CHUSBUtils> link;
};

}  // namespace qmx::test
