// Shutting a link down from the UI thread without waiting there: the board is let go on a thread
// of the link's own, and the caller hears of it once it has happened.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "link_fixture.h"

namespace qmx {
namespace {

using namespace std::chrono_literals;

class LinkShutdown : public test::LinkTest {};

TEST_F(LinkShutdown, InTheBackgroundTheCallerGoesOnWhileAWriteIsStuckAndHearsWhenTheBoardIsShut) {
    AddBoard();
    ConnectBoard();
    const std::size_t before = Written().size();
    fake->HoldWrites(true);
    ASSERT_TRUE(link->SendCommand("02 00", false, true, false));
    ASSERT_TRUE(fake->WaitForWriteStarted(2s));
    ASSERT_TRUE(link->SendCommand("03 00", false, true, true));  // queued behind the stuck one

    // Releases the stuck write after a while even when the call under test waits for it, so that
    // a shutdown done in the caller fails the checks below instead of hanging the test.
    std::mutex mutex;
    std::condition_variable released;
    bool releaseNow = false;
    std::thread valve([&] {
        std::unique_lock lock(mutex);
        released.wait_for(lock, 3s, [&] { return releaseNow; });
        fake->HoldWrites(false);
    });

    bool done = false;
    link->ShutdownInBackground(&window, [&] { done = true; }, 2s);
    // Still stuck in the write: the board is still open and nothing has been reported.
    EXPECT_FALSE(done);
    EXPECT_GT(fake->OpenHandleCount(), 0);

    {
        std::lock_guard lock(mutex);
        releaseNow = true;
    }
    released.notify_all();
    valve.join();
    EXPECT_TRUE(WaitFor([&] { return done; }));
    EXPECT_EQ(fake->OpenHandleCount(), 0);
    // The drain let what was queued reach the board before it was closed.
    const test::Reports written = Written();
    ASSERT_EQ(written.size(), before + 2);
    EXPECT_EQ(written.back(), ReportOf({0x03, 0x00}));
}

TEST_F(LinkShutdown, DeletingTheLinkBeforeTheReportWaitsForTheShutdownAndDropsTheReport) {
    AddBoard();
    ConnectBoard();
    int calls = 0;
    {
        QObject context;
        link->ShutdownInBackground(&context, [&] { ++calls; });
        link.reset();
        EXPECT_EQ(fake->OpenHandleCount(), 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace qmx
