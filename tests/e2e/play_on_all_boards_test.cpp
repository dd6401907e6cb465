// Board > "Play on all boards of this chip" with several virtual boards on the desk: the boards'
// records are the judge of which boards played, of what they played and of when they stopped.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <algorithm>

#include "../faults/tool_fixture.h"
#include "board_lock.h"
#include "board_menu.h"
#include "brightness_form.h"
#include "play_on_all_boards.h"

namespace qmx::test {
namespace {

constexpr int kFrames = 4;       // the loop: frames 0 to 3
constexpr int kFirstValue = 10;  // every LED of frame k has the value 10 + k

class PlayOnAllBoards : public ToolFixture {
protected:
    ~PlayOnAllBoards() override {
        form.reset();
        link.reset();
        for (BoardProcess& other : others)
            other.Stop();
    }

    // alpha (the board in use) and beta carry chip 0; gamma another chip; delta chip 0 as well.
    void StartBoards() {
        ASSERT_TRUE(StartBoard({"--name", "alpha", "--serial", "QX-A"}));
        const char* names[] = {"beta", "gamma", "delta"};
        const char* arrangements[] = {"1", "5", "1"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(others[i].Start(QMX_VIRTUAL_BOARD,
                                        {"--headless", "--record", RecordOf(names[i]), "--name",
                                         names[i], "--arrangement", arrangements[i]}));
        }
    }

    std::string RecordOf(const std::string& name) const {
        return name == "alpha" ? RecordPath().toStdString()
                               : dir.filePath(QString::fromStdString(name) + ".txt").toStdString();
    }

    // The tool on alpha, with locks in the test's folder, and frames that tell each other apart.
    void ShowToolOnAlpha() {
        LinkOptions options;
        options.keepAlivePeriod = 100ms;
        link = std::make_unique<CHUSBUtils>(options);
        link->SetBoardChoice("alpha");
        link->SetBoardLockFolder(LockFolder());
        form = std::make_unique<CMainForm>(link.get());
        form->show();
        ASSERT_TRUE(WaitForStatus(ConnectStatus::Connected, 5000));
        Settle();
        for (int k = 0; k < kFrames; ++k) {
            auto frame = FrameStore().Frame(0, k);
            std::fill(frame.begin(), frame.end(), static_cast<std::uint8_t>(kFirstValue + k));
        }
        form->PwmPage()->LoopEndSpin()->setValue(kFrames);
        form->PwmPage()->IntervalSpin()->setValue(1);
        form->BoardMenu()->Refresh();
    }

    QString LockFolder() const { return dir.filePath(QStringLiteral("locks")); }

    HidDeviceInfo Device(const std::string& name) const {
        for (const HidDeviceInfo& device : link->MatchingDevices()) {
            if (device.product == name || device.serial == name)
                return device;
        }
        ADD_FAILURE() << "no board " << name;
        return {};
    }

    // The frames a board received whole, in order, as the frame numbers of this test.
    std::vector<int> FramesOf(const std::string& name) const {
        std::vector<int> frames;
        QFile file(QString::fromStdString(RecordOf(name)));
        if (!file.open(QIODevice::ReadOnly))
            return frames;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // microseconds, report id, 09, segment (ff: the last), the first value
            if (fields.size() == 66 && fields[2] == "09" && fields[3].toUpper() == "FF")
                frames.push_back(fields[4].toInt(nullptr, 16) - kFirstValue);
        }
        return frames;
    }

    CPlayOnAllBoards& Player() const { return form->BoardMenu()->PlayOnAllBoards(); }

    bool PhaseIs(CPlayOnAllBoards::Phase phase, int ms = 10000) {
        return QTest::qWaitFor([&] { return Player().CurrentPhase() == phase; }, ms);
    }

    bool Received(const std::string& name, std::size_t frames, int ms = 10000) {
        return QTest::qWaitFor([&] { return FramesOf(name).size() >= frames; }, ms);
    }

    std::array<BoardProcess, 3> others;
};

TEST_F(PlayOnAllBoards, TheFreeBoardsOfTheChipPlayTheSameFramesInStepAndStopTogether) {
    StartBoards();
    ShowToolOnAlpha();
    // Another program holds delta.
    BoardLock held(Device("delta"), LockFolder());
    ASSERT_EQ(held.TryAcquire(), LockResult::Taken);
    const std::size_t alphaBefore = FramesOf("alpha").size();

    heartbeat.Start();
    ASSERT_TRUE(form->BoardMenu()->PlayOnAllBoardsAction()->isEnabled());
    form->BoardMenu()->PlayOnAllBoardsAction()->trigger();
    ASSERT_TRUE(PhaseIs(CPlayOnAllBoards::Phase::Playing));
    EXPECT_TRUE(form->PwmPage()->IsPlaying());
    ASSERT_TRUE(Received("beta", 2 * kFrames + 1)) << LogText().toStdString();
    // The navigation bar's Stop (Space does the same) stops every board.
    form->PwmPage()->OnPlayStop();
    EXPECT_FALSE(form->PwmPage()->IsPlaying());
    ASSERT_TRUE(PhaseIs(CPlayOnAllBoards::Phase::Idle));
    Settle();
    EXPECT_LT(heartbeat.MaxGapMs(), kStallLimitMs);

    // The same frames in the same order on both boards: no frame started before both had the one
    // before, and nothing followed the stop on either.
    std::vector<int> alpha = FramesOf("alpha");
    alpha.erase(alpha.begin(), alpha.begin() + static_cast<std::ptrdiff_t>(alphaBefore));
    const std::vector<int> beta = FramesOf("beta");
    EXPECT_EQ(alpha, beta);
    for (std::size_t i = 0; i < beta.size(); ++i)
        ASSERT_EQ(beta[i], static_cast<int>(i % kFrames)) << "frame " << i;
    // The page and the boards keep the frame they showed last.
    EXPECT_EQ(FrameStore().CurrentFrame(), beta.back());
    QTest::qWait(200);
    EXPECT_EQ(FramesOf("beta").size(), beta.size());
    // The other chip's board and the held board got no frame.
    EXPECT_TRUE(FramesOf("gamma").empty());
    EXPECT_TRUE(FramesOf("delta").empty());
    EXPECT_TRUE(LogText().contains("Board gamma is left out: it reports chip 4021."))
        << LogText().toStdString();
    EXPECT_TRUE(LogText().contains("The board delta is in use by"));
    EXPECT_TRUE(LogText().contains("Playing on 2 boards of chip 4034 in step: alpha, beta."));
    EXPECT_TRUE(LogText().contains("Stopped playing on the boards of chip 4034."));
    // Every extra board was let go: its lock is free again, and the item may be used again.
    BoardLock afterwards(Device("beta"), LockFolder());
    EXPECT_EQ(afterwards.TryAcquire(), LockResult::Taken);
    form->BoardMenu()->Refresh();
    EXPECT_TRUE(form->BoardMenu()->PlayOnAllBoardsAction()->isEnabled());
    // The chips the boards reported are shown in the menu.
    QStringList entries;
    for (QAction* action : form->BoardMenu()->Menu()->actions())
        entries << QString(action->text()).remove(QRegularExpression(QStringLiteral("^&\\d ")));
    EXPECT_TRUE(entries.contains(QStringLiteral("gamma · 4021 (virtual)")))
        << entries.join(" | ").toStdString();
}

// A board Play on all boards drives is this window's own: the Board menu never names this process
// as its holder, and choosing it stops the play and takes the board over at once.
TEST_F(PlayOnAllBoards, ABoardPlayedOnIsTheWindowsOwnAndChoosingItTakesItOver) {
    StartBoards();
    ShowToolOnAlpha();
    form->BoardMenu()->PlayOnAllBoardsAction()->trigger();
    ASSERT_TRUE(PhaseIs(CPlayOnAllBoards::Phase::Playing));
    ASSERT_TRUE(Received("beta", 2));

    form->BoardMenu()->Refresh();
    QAction* beta = nullptr;
    for (QAction* action : form->BoardMenu()->Menu()->actions()) {
        if (QString(action->text())
                .remove(QRegularExpression(QStringLiteral("^&\\d ")))
                .startsWith(QStringLiteral("beta")))
            beta = action;
    }
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(beta->isEnabled()) << beta->text().toStdString();
    EXPECT_FALSE(beta->text().contains(QStringLiteral("in use by"))) << beta->text().toStdString();

    beta->trigger();
    EXPECT_FALSE(form->PwmPage()->IsPlaying());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return link->DeviceInUse() && link->DeviceInUse()->product == "beta" &&
                   link->boardReady;
        },
        5000))
        << LogText().toStdString();
    EXPECT_FALSE(
        LogText().contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())))
        << LogText().toStdString();
}

TEST_F(PlayOnAllBoards, AnUnpluggedBoardIsDroppedAndIdentifyStopsTheRest) {
    StartBoards();
    ShowToolOnAlpha();
    form->BoardMenu()->PlayOnAllBoardsAction()->trigger();
    ASSERT_TRUE(PhaseIs(CPlayOnAllBoards::Phase::Playing));
    ASSERT_TRUE(Received("delta", 2));

    others[2].Kill(SIGKILL);  // delta
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return LogText().contains(
                "The board delta is gone (a write failed); 2 boards play on.");
        },
        10000))
        << LogText().toStdString();
    const std::size_t betaAtDrop = FramesOf("beta").size();
    ASSERT_TRUE(Received("beta", betaAtDrop + kFrames));
    EXPECT_TRUE(form->PwmPage()->IsPlaying());

    form->BoardMenu()->IdentifyAction()->trigger();
    EXPECT_FALSE(form->PwmPage()->IsPlaying());
    ASSERT_TRUE(PhaseIs(CPlayOnAllBoards::Phase::Idle));
    Settle();
    const std::size_t betaAtStop = FramesOf("beta").size();
    QTest::qWait(200);
    EXPECT_EQ(FramesOf("beta").size(), betaAtStop);
    EXPECT_TRUE(LogText().contains("Board alpha blinks all its LEDs 3 times."));
}

}  // namespace
}  // namespace qmx::test
