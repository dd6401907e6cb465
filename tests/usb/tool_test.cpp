// The tool's main window over the hidapi backend and its own udev hot-plug monitor: boards
// plugged in and pulled out through uevents show in the Board menu and in the status light.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "board_menu.h"
#include "chusb_utils.h"
#include "emulated_boards.h"
#include "main_form.h"
#include "scripted_user_prompts.h"
#include "status_light.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;

QStringList MenuTexts(const CMainForm& form) {
    QStringList texts;
    for (const QAction* action : form.BoardMenu()->Menu()->actions())
        texts << action->text();
    return texts;
}

bool Lists(const CMainForm& form, const std::string& serial) {
    return MenuTexts(form).join('\n').contains(QString::fromStdString(serial));
}

TEST(UsbTool, BoardMenuAndLightFollowBoardsPluggedInAndOut) {
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped(prompts);
    EmulatedBoards boards;
    const int first = boards.Add({.serial = "QMX-0001"});
    boards.AnswerConnects(first, 1);
    LinkOptions options;
    options.backend = MakeHidapiBackend();
    options.keepAlivePeriod = 50ms;
    options.readPollInterval = 20ms;
    CHUSBUtils link(options);
    {
        CMainForm form(&link);
        form.show();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form.Status() == ConnectStatus::Connected; }, 5000));
        EXPECT_TRUE(Lists(form, "QMX-0001")) << MenuTexts(form).join('|').toStdString();

        const int second = boards.HotPlug({.serial = "QMX-0002"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return Lists(form, "QMX-0002"); }, 5000))
            << MenuTexts(form).join('|').toStdString();
        EXPECT_EQ(link.DevicePath(), boards.Board(first).node);

        // The board in use is pulled out: the light turns red and the menu drops it; the other
        // board is not taken in its place.
        boards.Unplug(first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Lists(form, "QMX-0001"); }, 5000))
            << MenuTexts(form).join('|').toStdString();
        EXPECT_EQ(form.Status(), ConnectStatus::NoDevice)
            << link.present << link.opened << link.boardReady << "\n"
            << form.LogPane()->toPlainText().toStdString();
        EXPECT_TRUE(Lists(form, "QMX-0002"));

        // It comes back and is taken again.
        boards.AnswerConnects(first, 1);
        boards.Plug(first);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form.Status() == ConnectStatus::Connected; }, 5000));
        EXPECT_EQ(link.DevicePath(), boards.Board(first).node);
        EXPECT_NE(link.DevicePath(), boards.Board(second).node);
    }
    link.Shutdown();
}

}  // namespace
}  // namespace qmx::test
