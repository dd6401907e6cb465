// Log entries: line form, time stamps, the 256-line rule and entries from other threads.
#include <thread>

#include "link_fixture.h"

namespace qmx::test {
namespace {

// Logs through the link and compares the pane's exact text, line breaks included. An entry made on
// the test's own thread can be read back at once; one from another thread arrives later.
TEST_F(LinkTest, LogEntryForms) {
    const QRegularExpression stamped("^\r\n \\(\\d\\d:\\d\\d:\\d\\d\\) abc\r\n$");
    link->Log("abc");
    EXPECT_TRUE(stamped.match(log->Text()).hasMatch()) << log->Text().toStdString();

    struct Case {
        bool withTime;
        bool newLine;
        QString expected;
    };
    for (const Case& c : {Case{false, true, "\r\nx\r\n"}, Case{false, false, "\r\nx"}}) {
        log->Clear();
        link->Log("x", c.withTime, c.newLine);
        EXPECT_EQ(log->Text(), c.expected);
    }
    log->Clear();
    link->Log("y", true, false);
    EXPECT_TRUE(
        QRegularExpression("^\r\n \\(\\d\\d:\\d\\d:\\d\\d\\) y$").match(log->Text()).hasMatch());
}

TEST_F(LinkTest, PaneIsEmptiedAtTwoHundredFiftySixLines) {
    for (int i = 0; i < 128; ++i)
        link->Log(QString("entry %1").arg(i), false, true);
    // Each entry adds two lines to the one an empty pane counts: 1 + 128 * 2 = 257. The limit is
    // checked before an entry goes in, so the 128th was still added at 255 lines and the next one
    // empties the pane first.
    EXPECT_EQ(log->LineCount(), 257);
    EXPECT_TRUE(log->Text().startsWith("\r\nentry 0\r\n"));
    link->Log("newest", false, true);
    EXPECT_EQ(log->Text(), "\r\nnewest\r\n");
}

TEST_F(LinkTest, LogFromAnotherThreadReachesThePaneOnTheUiThread) {
    std::thread other([&] { link->Log("from reader", false, true); });
    other.join();
    EXPECT_TRUE(log->Text().isEmpty());
    ASSERT_TRUE(WaitForEntry("from reader"));
}

TEST_F(LinkTest, LogWithoutTargetOrGoneTargetDoesNothing) {
    struct GoneTarget : PlainTextLogTarget {
        bool Exists() const override { return false; }
    };
    auto gone = std::make_shared<GoneTarget>();
    link->SetLogTarget(gone);
    link->Log("lost");
    EXPECT_TRUE(gone->Text().isEmpty());
    link->SetLogTarget(nullptr);
    // Nothing can be read back without a target; the call only has to return.
    link->Log("lost");
}

}  // namespace
}  // namespace qmx::test
