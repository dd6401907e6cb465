/*
 * Runs real jobs on a worker thread and checks where the work and its end callback run, when the
 * dialog shows, and what cancelling a job or destroying the runner does. HeldWork blocks on the
 * worker until it is released or cancelled, and its atomics bring what it saw back to the test
 * thread. Results are read after Finished, or after the runner's destructor in the last test.
 */
#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "job_runner.h"

namespace qmx::test {
namespace {

using namespace std::chrono_literals;

// Work that runs until the test lets it go or it is cancelled.
struct HeldWork {
    // Set by the test and polled by the worker about once a millisecond; left false, a cancel is
    // what ends the work.
    std::atomic<bool> release{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<QThread*> thread{nullptr};

    // The returned callable points at this object, so a HeldWork has to outlive the job it is
    // given to.
    JobRunner::Work Work() {
        return [this](JobProgress& progress) {
            thread = QThread::currentThread();
            progress.SetTotal(4);
            progress.SetDone(1);
            while (!release && !progress.Cancelled())
                std::this_thread::sleep_for(1ms);
            sawCancel = progress.Cancelled();
        };
    }
};

TEST(JobRunner, WorkRunsOnAWorkerAndItsEndOnThisThread) {
    QWidget window;
    JobRunner runner(&window, 10s);
    HeldWork held;
    QThread* doneThread = nullptr;
    int doneCalls = 0;
    // Starts as true so that the later check for false proves the callback wrote it.
    bool doneCancelled = true;
    QSignalSpy finished(&runner, &JobRunner::Finished);
    ASSERT_TRUE(runner.Start(QStringLiteral("Working..."), held.Work(), [&](bool cancelled) {
        doneThread = QThread::currentThread();
        doneCancelled = cancelled;
        ++doneCalls;
    }));
    EXPECT_TRUE(runner.Busy());
    // One job at a time: a second is refused and never runs.
    bool secondRan = false;
    EXPECT_FALSE(runner.Start(
        QStringLiteral("Other"), [&](JobProgress&) { secondRan = true; }, nullptr));

    QTest::qWait(50);  // the event loop turns while the work runs
    EXPECT_EQ(doneCalls, 0);
    held.release = true;
    // wait() turns this thread's event loop, through which the end arrives; the callback has run
    // by then, so its plain locals can be read.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(runner.Busy());
    EXPECT_EQ(doneCalls, 1);
    EXPECT_FALSE(doneCancelled);
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(held.thread.load(), QThread::currentThread());
    EXPECT_FALSE(held.sawCancel);
    EXPECT_FALSE(secondRan);

    // Free again for the next job.
    EXPECT_TRUE(runner.Start(
        QStringLiteral("Quick"), [](JobProgress&) {}, nullptr));
    ASSERT_TRUE(finished.wait(5000));
}

TEST(JobRunner, TheDialogAppearsOnlyForLongWorkAndItsCancelStopsIt) {
    QWidget window;
    window.show();
    JobRunner runner(&window, 100ms);
    QSignalSpy finished(&runner, &JobRunner::Finished);

    // Quick work ends before the dialog would appear.
    ASSERT_TRUE(runner.Start(
        QStringLiteral("Quick"), [](JobProgress&) {}, nullptr));
    QProgressDialog* quick = runner.Dialog();
    ASSERT_NE(quick, nullptr);
    EXPECT_FALSE(quick->isVisible());
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(runner.Dialog(), nullptr);

    // Long work: the window-modal dialog comes after the delay and shows the progress.
    HeldWork held;
    bool doneCancelled = false;
    ASSERT_TRUE(runner.Start(QStringLiteral("Long"), held.Work(),
                             [&](bool cancelled) { doneCancelled = cancelled; }));
    QProgressDialog* dialog = runner.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 5000));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->labelText(), "Long");
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");

    // The click asks for a cancel; the work sees it at its next poll and returns, and Finished
    // follows.
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(held.sawCancel);
    EXPECT_TRUE(doneCancelled);
    EXPECT_FALSE(runner.Busy());
    EXPECT_EQ(runner.Dialog(), nullptr);
}

TEST(JobRunner, GoingAwayStopsTheWorkWithoutItsEnd) {
    QWidget window;
    HeldWork held;
    bool doneRan = false;
    {
        JobRunner runner(&window);
        ASSERT_TRUE(
            runner.Start(QStringLiteral("Long"), held.Work(), [&](bool) { doneRan = true; }));
        // Without this wait the runner could go before the work had begun, leaving sawCancel
        // false.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.thread.load() != nullptr; }, 5000));
    }
    // Nothing waits in between, so this holds if the destructor itself cancels the work and waits
    // for it.
    EXPECT_TRUE(held.sawCancel);
    // Turns the event loop so that an end callback still queued would run and be noticed.
    QTest::qWait(20);
    EXPECT_FALSE(doneRan);
}

}  // namespace
}  // namespace qmx::test
