// Boards on one desk told apart: the names in the Board menu, the title and the log, the chip each
// board reported, Board > Identify, and the word in the log when a board's report changes the chip.
#include <QAction>
#include <QMenu>
#include <QRegularExpression>

#include "app_fixture.h"
#include "board_identify.h"
#include "board_menu.h"
#include "board_names.h"
#include "board_title.h"
#include "data_commands.h"
#include "edit_menu.h"
#include "frame_undo.h"
#include "hotplug_monitor.h"

namespace qmx::test {
namespace {

const std::string kDot = kIdentitySeparator;

HidDeviceInfo Board(std::string path, std::string serial, std::string product) {
    return {std::move(path), 0x0483, 0x5750, 0x0200, std::move(serial), std::move(product)};
}

// Two real boards of one product, a virtual board without a serial of its own and one with.
const HidDeviceInfo kEvb1 = Board("/dev/hidraw1", "QX-0001", "QMX EVB");
const HidDeviceInfo kEvb2 = Board("/dev/hidraw2", "QX-0002", "QMX EVB");
const HidDeviceInfo kAlpha = Board("virtual:/run/b/0483-5750-0200-alpha.sock", "alpha", "alpha");
const HidDeviceInfo kBeta = Board("virtual:/run/b/0483-5750-0200-beta@SN-B.sock", "SN-B", "beta");
const HidDeviceInfo kNoSerial1 = Board("/dev/hidraw5", "", "QMX EVB");
const HidDeviceInfo kNoSerial2 = Board("/dev/hidraw6", "", "QMX EVB");

// A command text as WrittenTexts shows it: lower case, trailing zero bytes dropped down to two.
QString AsWritten(const std::string& text) {
    QStringList tokens = QString::fromStdString(text).toLower().split(' ', Qt::SkipEmptyParts);
    while (tokens.size() > 2 && tokens.last() == "00")
        tokens.removeLast();
    return tokens.join(' ');
}

struct TitleCase {
    const char* what;
    std::string userChoice;
    std::optional<HidDeviceInfo> board;  // in use, or in use last
    std::vector<HidDeviceInfo> present;
    std::string expected;
};

TEST(BoardTitleName, IsTheChosenNameElseTheProductWithTheSerialOnlyWhenTheNameIsShared) {
    const std::vector<TitleCase> cases{
        {"one board", "", kEvb1, {kEvb1}, "QMX EVB"},
        {"two boards of one name", "", kEvb1, {kEvb1, kEvb2}, "QMX EVB" + kDot + "QX-0001"},
        {"two of one name without serials",
         "",
         kNoSerial2,
         {kNoSerial1, kNoSerial2},
         "QMX EVB" + kDot + "/dev/hidraw6"},
        {"a virtual board", "", kBeta, {kAlpha, kBeta}, "beta"},
        {"--board by serial", "QX-0002", kEvb2, {kEvb1, kEvb2}, "QX-0002"},
        {"--board by name", "beta", kBeta, {kBeta}, "beta"},
        {"another board chosen in the menu since", "QX-0002", kAlpha, {kEvb2, kAlpha}, "alpha"},
        {"--board, nothing found yet", "gamma", std::nullopt, {kAlpha}, "gamma"},
        {"nothing chosen, nothing found", "", std::nullopt, {}, ""},
        {"after the board in use was unplugged", "", kEvb1, {kAlpha}, "QMX EVB"},
        {"after unplug, its twin stays", "", kEvb1, {kEvb2}, "QMX EVB" + kDot + "QX-0001"},
        {"after unplug, chosen by serial", "QX-0001", kEvb1, {}, "QX-0001"},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(BoardTitleName(c.userChoice, c.board, c.present), c.expected) << c.what;
}

TEST(BoardTexts, MenuEntriesAndTheLineWhenTheBoardInUseGoes) {
    const std::vector<std::pair<QString, std::string>> entries{
        {CBoardMenu::EntryText(kAlpha), "alpha (virtual)"},
        {CBoardMenu::EntryText(kAlpha, "4034"), "alpha" + kDot + "4034 (virtual)"},
        {CBoardMenu::EntryText(kBeta, "4021"), "beta" + kDot + "SN-B" + kDot + "4021 (virtual)"},
        {CBoardMenu::EntryText(kEvb1), "QMX EVB" + kDot + "QX-0001"},
        {CBoardMenu::EntryText(kNoSerial1, "4065"),
         "QMX EVB" + kDot + "/dev/hidraw5" + kDot + "4065"},
        {CBoardMenu::EntryText(Board("/dev/hidraw7", "QX-7", "")), "QX-7"},
        {CBoardMenu::EntryText(Board("/dev/hidraw8", "", "")), "/dev/hidraw8"},
    };
    for (const auto& [text, expected] : entries)
        EXPECT_EQ(text.toStdString(), expected);

    EXPECT_EQ(BoardGoneText(kAlpha, {}), "Board alpha has gone; no other board is present.");
    EXPECT_EQ(BoardGoneText(kEvb1, {kEvb2}), "Board QMX EVB" + kDot +
                                                 "QX-0001 has gone; 1 other board is present: "
                                                 "QMX EVB" +
                                                 kDot + "QX-0002.");
    EXPECT_EQ(BoardGoneText(kBeta, {kAlpha, kEvb1}),
              "Board beta has gone; 2 other boards are present: alpha, QMX EVB.");
}

TEST(IdentifySteps, BlinkAllOnAndOffThreeTimesWithAPauseAfterEach) {
    const std::vector<SendStep> steps = IdentifySteps();
    ASSERT_EQ(steps.size(), 2u * kIdentifyBlinks);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].text, i % 2 == 0 ? "06 00" : "07 00") << i;
        EXPECT_EQ(steps[i].pauseAfter, kIdentifyBlinkPause) << i;
    }
}

// Two boards of one product on the desk, driven through the fake backend.
class TwoBoardsOnTheDesk : public AppTest {
protected:
    void AddBoards() {
        fake->AddDevice(kEvb1);
        fake->AddDevice(kEvb2);
    }

    void AnswerFrom(const std::string& path, int arrangement) {
        Bytes reply(REPORT_LENGTH, 0);
        reply[1] = 0x01;
        reply[2] = static_cast<std::uint8_t>(arrangement);
        fake->PushInput(path, reply);
    }

    bool Probed(const std::string& path) const {
        for (const Bytes& report : fake->Written(path)) {
            if (report[1] == 0x01 && report[2] == 0x01)
                return true;
        }
        return false;
    }

    // The board at path is probed, answers with arrangement and is ready.
    void ConnectTo(const std::string& path, int arrangement) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Probed(path); }, 2000));
        AnswerFrom(path, arrangement);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form->Status() == ConnectStatus::Connected; }, 2000));
        Settle();
    }

    // A board's entry without the number the menu puts before it for its Alt key.
    static QString Shown(const QAction& action) {
        return QString(action.text()).remove(QRegularExpression(QStringLiteral("^&\\d ")));
    }

    // The boards of the menu as the user sees them, the checked one marked with '*'.
    QStringList BoardEntries() const {
        form->BoardMenu()->Refresh();
        QStringList entries;
        for (QAction* action : form->BoardMenu()->Menu()->actions()) {
            if (action->isCheckable())
                entries << (action->isChecked() ? QStringLiteral("*") : QString()) + Shown(*action);
        }
        return entries;
    }

    void Choose(const std::string& path) {
        for (QAction* action : form->BoardMenu()->Menu()->actions()) {
            if (action->data().toString() == QString::fromStdString(path))
                action->trigger();
        }
    }

    static QString Q(const std::string& text) { return QString::fromStdString(text); }
};

TEST_F(TwoBoardsOnTheDesk, MenuTitleAndLogNameEachBoardAndItsChip) {
    const QString evb1 = Q("QMX EVB" + kDot + "QX-0001");
    const QString evb2 = Q("QMX EVB" + kDot + "QX-0002");
    AddBoards();
    form->show();
    ConnectTo(kEvb1.path, 5);
    EXPECT_EQ(BoardEntries(), (QStringList{"*" + evb1 + Q(kDot + "4021"), evb2}));
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - " + evb1 + " - Kovi QMX40XX");
    EXPECT_TRUE(
        LogEntries().contains("Board " + evb1 + " reports chip 4021: the 4021 frames are shown."));

    // Switching to a board of another chip says so.
    Choose(kEvb2.path);
    ConnectTo(kEvb2.path, 1);
    EXPECT_EQ(CurrentChipType(), 0);
    EXPECT_EQ(LogEntries().last(),
              "Board " + evb2 + " reports chip 4034: the 4034 frames are shown.");
    // Each board keeps the chip it reported.
    EXPECT_EQ(BoardEntries(),
              (QStringList{evb1 + Q(kDot + "4021"), "*" + evb2 + Q(kDot + "4034")}));
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - " + evb2 + " - Kovi QMX40XX");

    // The board in use goes: the log says which and what stays; the title keeps its name.
    fake->RemoveDevice(kEvb2.path);
    form->Hotplug()->InjectRemoval();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::NoDevice; }));
    Settle();
    const QStringList log = LogEntries();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2],
              "Board " + evb2 + " has gone; 1 other board is present: " + evb1 + ".");
    EXPECT_EQ(log.last(), "No device found.");
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - " + evb2 + " - Kovi QMX40XX");
    EXPECT_EQ(BoardEntries(), QStringList{evb1 + Q(kDot + "4021")});
}

TEST_F(TwoBoardsOnTheDesk, ABoardOfTheChipShownChangesNothingAndSaysNothing) {
    AddBoards();
    form->show();
    ConnectTo(kEvb1.path, 1);  // the chip selected at start: nothing changes, nothing said
    EXPECT_FALSE(LogEntries().join('\n').contains("reports chip"));
}

TEST_F(AppTest, IdentifyBlinksThenShowsTheFrameAgainAndStopsPlayback) {
    QAction* identify = form->BoardMenu()->IdentifyAction();
    ASSERT_NE(identify, nullptr);
    EXPECT_FALSE(identify->isEnabled());  // no board
    Connect(1);
    identify = form->BoardMenu()->IdentifyAction();
    EXPECT_TRUE(identify->isEnabled());

    FrameStore().Frame(0, 1)[0] = 77;
    Pwm().OnPlayStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameStore().CurrentFrame() >= 1; }, 3000));
    const std::vector<std::uint8_t> table(FrameStore().Table(0).begin(),
                                          FrameStore().Table(0).end());
    const int undoIndex = form->EditMenu()->History().Stack().index();
    identify->trigger();
    EXPECT_FALSE(Pwm().IsPlaying());
    const int shown = FrameStore().CurrentFrame();
    // The blinks take their pauses on the writer; then the frame's four segments.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList w = WrittenTexts();
            return w.indexOf("06 00") >= 0 && w.size() >= w.indexOf("06 00") + 10;
        },
        5000))
        << WrittenTexts().join('|').toStdString();
    Settle();
    const QStringList written = WrittenTexts();
    const auto first = written.indexOf("06 00");
    const QStringList blinks{"06 00", "07 00", "06 00", "07 00", "06 00", "07 00"};
    EXPECT_EQ(written.mid(first, 6), blinks);
    // Then the current frame, whole, and nothing else (playback is over).
    QStringList frame;
    for (const std::string& text : BuildDataCommands(CMD_PWM_FRAME_DATA))
        frame << AsWritten(text);
    EXPECT_EQ(written.mid(first + 6), frame);
    EXPECT_EQ(FrameStore().CurrentFrame(), shown);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), FrameStore().Table(0).begin()));
    EXPECT_EQ(form->EditMenu()->History().Stack().index(), undoIndex);
    EXPECT_EQ(LogEntries().last(), "Board /dev/hidraw-board blinks all its LEDs 3 times.");

    fake->RemoveDevice(kBoardPath);
    form->Hotplug()->InjectRemoval();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::NoDevice; }));
    EXPECT_FALSE(form->BoardMenu()->IdentifyAction()->isEnabled());
}

}  // namespace
}  // namespace qmx::test
