#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include "chusb_utils.h"
#include "fake_hid_backend.h"
#include "scripted_user_prompts.h"
#include "single_instance.h"

namespace qmx {
namespace {

constexpr const char* kLeft = "/dev/hidraw-left";
constexpr const char* kRight = "/dev/hidraw-right";

// A link over a fake backend that locks its boards in the test's folder, as the tool's link does.
class BoardLocks : public ::testing::Test {
protected:
    std::unique_ptr<CHUSBUtils> MakeLink(const std::string& choice = {}) {
        LinkOptions options;
        options.backend = fake;
        auto link = std::make_unique<CHUSBUtils>(options);
        link->SetNotifyWindow(&window);
        link->SetVendorId(0x0483);
        link->SetProductId(0x5750);
        link->SetVersionNumber(0x0200);
        link->SetBoardChoice(choice);
        link->SetBoardLockFolder(dir.path());
        return link;
    }
    void AddBoard(const std::string& path) { fake->AddDevice({path, 0x0483, 0x5750, 0x0200}); }
    static std::string InUse(const CHUSBUtils& link) {
        return link.DeviceInUse() ? link.DeviceInUse()->path : std::string("(none)");
    }

    QTemporaryDir dir;
    QObject window;
    std::shared_ptr<FakeHidBackend> fake = std::make_shared<FakeHidBackend>();
};

TEST_F(BoardLocks, TwoCopiesTakeTwoBoardsAndNeverTheSameOne) {
    AddBoard(kLeft);
    AddBoard(kRight);
    auto first = MakeLink();
    first->Open();
    EXPECT_EQ(InUse(*first), kLeft);

    // The second copy passes over the board the first holds and takes the next one.
    auto second = MakeLink();
    EXPECT_TRUE(ClaimSingleInstance(*second));
    second->Open();
    EXPECT_EQ(InUse(*second), kRight);

    // A third copy finds both held: refused, naming each board and its holder.
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped(prompts);
    auto third = MakeLink();
    EXPECT_FALSE(ClaimSingleInstance(*third));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    const QString holder = QStringLiteral("%1 (process %2)")
                               .arg(QCoreApplication::applicationName())
                               .arg(QCoreApplication::applicationPid());
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("The board is in use by another program.\n"
                             "The board /dev/hidraw-left is in use by %1.\n"
                             "The board /dev/hidraw-right is in use by %1.")
                  .arg(holder));
    third->Open();
    EXPECT_FALSE(third->present);

    // A copy aimed at a held board is refused although another board is free.
    first.reset();
    auto aimed = MakeLink(kRight);
    EXPECT_FALSE(ClaimSingleInstance(*aimed));
    EXPECT_TRUE(ClaimSingleInstance(*MakeLink(kLeft)));

    // The board in use goes: its lock goes with it, and the board is free for another copy.
    fake->RemoveDevice(kRight);
    second->Open();
    AddBoard(kRight);
    EXPECT_FALSE(aimed->HolderOf({kRight, 0x0483, 0x5750, 0x0200}).has_value());
    aimed->Open();
    EXPECT_EQ(InUse(*aimed), kRight);
}

TEST(BoardLockText, TheToolsOwnRefusalKeepsItsMessage) {
    const struct {
        std::vector<HeldBoard> held;
        QString text;
    } cases[] = {
        {{{"left", {4242, "qmx40xx", {}}}},
         QString::fromLatin1(kAlreadyRunningText) +
             "\nThe board left is in use by qmx40xx (process 4242)."},
        {{{"SN-1", {7, "qmxctl", {}}}, {"right", {8, "qmx40xx", {}}}},
         QString::fromLatin1(kAlreadyRunningText) +
             "\nThe board SN-1 is in use by qmxctl (process 7).\nThe board right is in use by "
             "qmx40xx (process 8)."},
        {{{"/dev/hidraw3", {9, "", {}}}},
         "The board is in use by another program.\nThe board /dev/hidraw3 is in use by another "
         "program (process 9)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalText(c.held), c.text);
}

}  // namespace
}  // namespace qmx
