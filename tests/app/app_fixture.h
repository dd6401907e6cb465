// The main window over a link to the fake backend, with scripted prompts and fresh process-wide
// state (frame store, chip type, ABM tables, remembered dialog values) for every test.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <memory>

#include "abm_encoding.h"
#include "brightness_form.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "command_protocol.h"
#include "fake_hid_backend.h"
#include "frame_store.h"
#include "job_runner.h"
#include "led_setting_dialog.h"
#include "main_form.h"
#include "scripted_user_prompts.h"
#include "status_light.h"

namespace qmx::test {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kBoardPath = "/dev/hidraw-board";

class AppTest : public ::testing::Test {
protected:
    AppTest() : scoped(prompts) {
        FrameStore() = CFrameStore();
        ModeTables() = AbmModeTables();
        SetCurrentChipType(0);
        CDlgSetting::ResetRemembered();
        LinkOptions options;
        options.backend = fake;
        options.keepAlivePeriod = 30ms;
        options.preWritePause = 1ms;
        options.writeTimeLimit = 300ms;
        options.readPollInterval = 10ms;
        link = std::make_unique<CHUSBUtils>(options);
        form = std::make_unique<CMainForm>(link.get());
        form->PwmPage()->SetPeriodUnit(2ms);
    }

    ~AppTest() override {
        form.reset();
        link->Shutdown();
    }

    void AddBoard() { fake->AddDevice({kBoardPath, 0x0483, 0x5750, 0x0200}); }

    // The board answers the probe with its arrangement code.
    void Answer(int arrangement) {
        Bytes reply(REPORT_LENGTH, 0);
        reply[1] = 0x01;
        reply[2] = static_cast<std::uint8_t>(arrangement);
        fake->PushInput(kBoardPath, reply);
    }

    // Plugs the board in, shows the window (first device search) and lets the board answer.
    void Connect(int arrangement = 1) {
        AddBoard();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return WrittenTexts().contains("01 01"); }, 2000));
        Answer(arrangement);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form->Status() == ConnectStatus::Connected; }, 2000));
        Settle();
        ForgetWritten();
    }

    // Lets posted log entries and completed writes arrive.
    void Settle() {
        link->WaitWhileBusy(1000ms);
        QTest::qWait(20);
    }

    // Every report written to the board as its command bytes without trailing zeros, in dump form
    // with lower-case digits ("06 00" keeps the zero argument of a two-byte command: the length of
    // a command is not on the wire, so trailing zero bytes are dropped down to two bytes).
    QStringList WrittenTexts() const {
        QStringList texts;
        const std::vector<Bytes> written = fake->Written(kBoardPath);
        for (std::size_t n = writtenBase; n < written.size(); ++n) {
            const Bytes& report = written[n];
            std::size_t end = report.size();
            while (end > 3 && report[end - 1] == 0)
                --end;
            QStringList tokens;
            for (std::size_t i = 1; i < end; ++i) {
                tokens << QStringLiteral("%1").arg(report[i], 2, 16, QLatin1Char('0'));
            }
            texts << tokens.join(QLatin1Char(' '));
        }
        return texts;
    }

    // Lets the long work of a menu command (Load Data, exports, import) end on its worker thread
    // and its result arrive.
    bool JobsDone(int ms = 10000) {
        return QTest::qWaitFor([&] { return !form->Jobs().Busy(); }, ms);
    }

    // Reports written so far are left out of WrittenTexts from now on.
    void ForgetWritten() { writtenBase = fake->Written(kBoardPath).size(); }

    // Log entries without framing and time stamps.
    QStringList LogEntries() const {
        QStringList entries;
        static const QRegularExpression stamp(QStringLiteral("^ ?\\(\\d\\d:\\d\\d:\\d\\d\\) "));
        for (QString line :
             form->LogPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            line.remove(stamp);
            entries << line;
        }
        return entries;
    }

    CBrightnessForm& Pwm() const { return *form->PwmPage(); }
    CColorGrid& PwmGrid() const { return *form->PwmPage()->Grid(); }
    int PwmValue(int row, int column) const {
        return ColorToValue(PwmGrid().GetRow(row).GetCell(column).GetColor());
    }

    // Plays without a board: the grid shows frame 1 (77 in its first LED) and the preview moves
    // on to frame 3; then stops.
    void PlayAndSeeThePreviewAnimate() {
        FrameStore().Frame(0, 1)[0] = 77;
        Pwm().OnPlayStop();
        EXPECT_TRUE(Pwm().IsPreviewing());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return FrameStore().CurrentFrame() == 1 && PwmValue(0, 0) == 77; }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FrameStore().CurrentFrame() >= 3; }, 3000));
        Pwm().OnPlayStop();
    }

    std::shared_ptr<FakeHidBackend> fake = std::make_shared<FakeHidBackend>();
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped;
    std::unique_ptr<CHUSBUtils> link;
    std::unique_ptr<CMainForm> form;
    std::size_t writtenBase = 0;
};

}  // namespace qmx::test
