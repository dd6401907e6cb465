// The tool with two virtual boards of different arrangements on the desk; each board's record of
// what it received is the judge of which board the tool drives.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTest>

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include "../faults/tool_fixture.h"

#include "board_menu.h"
#include "brightness_form.h"
#include "chusb_utils.h"
#include "main_form.h"
#include "status_light.h"

namespace qmx::test {
namespace {

class TwoBoards : public ToolFixture {
protected:
    ~TwoBoards() override {
        form.reset();
        link.reset();
        right.Stop();
    }

    // left: a 4048 (arrangement 2) named "left"; right: a 4021 (arrangement 5) named "right"
    // with serial SN-R. The folder lists left first.
    void StartBoards() {
        ASSERT_TRUE(board.Start(QMX_VIRTUAL_BOARD, {"--headless", "--record", LeftRecord(),
                                                    "--name", "left", "--arrangement", "2"}));
        ASSERT_TRUE(
            right.Start(QMX_VIRTUAL_BOARD, {"--headless", "--record", RightRecord(), "--name",
                                            "right", "--serial", "SN-R", "--arrangement", "5"}));
    }

    std::string LeftRecord() const { return RecordPath().toStdString(); }
    std::string RightRecord() const { return dir.filePath("right.txt").toStdString(); }

    static int Lines(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(file.readAll().count('\n'));
    }

    // The bytes of the last report a board's record holds.
    static QByteArray LastReport(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        const QByteArray& last = lines.last();
        return last.mid(last.indexOf(' ') + 1);
    }

    // A board's entry without the number the menu puts before it for its Alt key.
    static QString Shown(const QAction& action) {
        return QString(action.text()).remove(QRegularExpression(QStringLiteral("^&\\d ")));
    }

    // The menu's boards as the user sees them when it opens, the checked one marked with '*'.
    QString MenuEntries() const {
        form->BoardMenu()->Refresh();
        QStringList entries;
        for (QAction* action : form->BoardMenu()->Menu()->actions()) {
            if (action->isCheckable())
                entries << (action->isChecked() ? QStringLiteral("*") : QString()) + Shown(*action);
        }
        return entries.join(QStringLiteral(" | "));
    }

    QAction* MenuEntry(const QString& text) const {
        for (QAction* action : form->BoardMenu()->Menu()->actions()) {
            if (Shown(*action) == text)
                return action;
        }
        return nullptr;
    }

    // ALL OFF from the PWM page: a report only the board in use must receive.
    bool AllOffReached(const std::string& record) {
        form->PwmPage()->OnAllOff();
        return QTest::qWaitFor(
            [&] {
                QFile file(QString::fromStdString(record));
                return file.open(QIODevice::ReadOnly) && file.readAll().contains(" 00 07 00 ");
            },
            3000);
    }

    BoardProcess right;
};

TEST_F(TwoBoards, ABoardChosenAtStartIsTheOnlyOneDriven) {
    StartBoards();
    LinkOptions options;
    options.keepAlivePeriod = 100ms;
    link = std::make_unique<CHUSBUtils>(options);
    link->SetBoardChoice("SN-R");
    form = std::make_unique<CMainForm>(link.get());
    form->show();
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
    Settle();
    EXPECT_EQ(CurrentChipType(), 4);  // right's 4021
    // The title keeps the name the board was chosen by.
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - SN-R - Kovi QMX40XX");
    EXPECT_EQ(MenuEntries(), "left (virtual) | *right · SN-R · 4021 (virtual)");
    EXPECT_TRUE(AllOffReached(RightRecord()));
    EXPECT_EQ(Lines(LeftRecord()), 0);
}

TEST_F(TwoBoards, TheBoardMenuSwitchesBoardsAndFollowsHotPlug) {
    StartBoards();
    ShowAndConnect();
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - left - Kovi QMX40XX");
    EXPECT_EQ(MenuEntries(), "*left · 4048 (virtual) | right · SN-R (virtual)");

    const int leftBefore = Lines(LeftRecord());
    QAction* entry = MenuEntry("right · SN-R (virtual)");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - right - Kovi QMX40XX");
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
    Settle();
    EXPECT_EQ(CurrentChipType(), 4);  // the chip read from right
    EXPECT_EQ(MenuEntries(), "left · 4048 (virtual) | *right · SN-R · 4021 (virtual)");
    EXPECT_TRUE(LogText().contains("Board right reports chip 4021: the 4021 frames are shown."));
    EXPECT_TRUE(AllOffReached(RightRecord()));
    // The board left hears the disconnect, and nothing after it.
    EXPECT_EQ(Lines(LeftRecord()), leftBefore + 1);
    EXPECT_TRUE(LastReport(LeftRecord()).startsWith("00 01 00 00 "));

    // A third board arrives and the one not in use goes: the list follows, the choice stays.
    BoardProcess third;
    ASSERT_TRUE(third.Start(QMX_VIRTUAL_BOARD, {"--headless", "--name", "third"}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return MenuEntries().count(QStringLiteral(" | ")) == 2; }, 5000));
    board.Stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MenuEntries() == "*right · SN-R · 4021 (virtual) | third (virtual)"; }, 5000));
    EXPECT_EQ(form->Status(), ConnectStatus::Connected);
}

TEST_F(TwoBoards, UnpluggingTheBoardInUseDoesNotMoveTheToolToTheOther) {
    StartBoards();
    ShowAndConnect();
    EXPECT_EQ(CurrentChipType(), 1);  // the first board listed, left's 4048
    EXPECT_GT(Lines(LeftRecord()), 0);
    EXPECT_EQ(Lines(RightRecord()), 0);

    KillBoardHard();
    ASSERT_TRUE(WaitForStatus(ConnectStatus::NoDevice, 5000));
    // The log says which board went and what stays; the title keeps the board's name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return LogText().contains("Board left has gone; 1 other board is present: right."); },
        2000))
        << LogText().toStdString();
    EXPECT_EQ(form->windowTitle(), "Untitled[*] - left - Kovi QMX40XX");
    // Several probe periods later the tool is still without a board and right has heard nothing.
    QTest::qWait(500);
    EXPECT_EQ(form->Status(), ConnectStatus::NoDevice);
    EXPECT_TRUE(form->ChipSelector()->isEnabled());
    EXPECT_EQ(Lines(RightRecord()), 0);

    // The board in use comes back: it is taken again with the whole connect sequence.
    const int before = Lines(LeftRecord());
    ASSERT_TRUE(board.Start(QMX_VIRTUAL_BOARD, {"--headless", "--record", LeftRecord() + ".2",
                                                "--name", "left", "--arrangement", "3"}));
    ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
    EXPECT_EQ(CurrentChipType(), 2);  // the chip read again: now a 4052
    EXPECT_GT(Lines(LeftRecord() + ".2"), 0);
    EXPECT_EQ(Lines(LeftRecord()), before);
    EXPECT_EQ(Lines(RightRecord()), 0);
}

}  // namespace
}  // namespace qmx::test
