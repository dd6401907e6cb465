/*
 * Drives the main window against the fixture's fake board and checks the status, the log, the
 * controls and the bytes written. Tests about the wire connect first, act on a control, and call
 * Settle before they compare WrittenTexts, because writes are still pending when the control's
 * handler returns. Hotplug events and the board's answers are injected by hand, so the search and
 * the connection advance at known points.
 */
#include <QApplication>
#include <QGlyphRun>
#include <QLineEdit>
#include <QRawFont>
#include <QSlider>
#include <QSpinBox>

#include <QStackedWidget>
#include <QTextLayout>
#include "abms_form.h"
#include "hotplug_monitor.h"
#include "static_edge.h"

#include "app_fixture.h"

namespace qmx::test {
namespace {

// Logged once per refused segment, unlike "No device found.", which comes from a search.
constexpr const char* kNoDevice = "No device found or device have been closed.";

TEST_F(AppTest, StartWithoutBoardRefusesTheFirstUploadThenFindsNothing) {
    // Four refusals for the four segments of the 12 x 16 frame, before the window is shown.
    EXPECT_EQ(LogEntries(), QStringList(4, kNoDevice));
    form->show();
    QTest::qWait(20);
    EXPECT_EQ(LogEntries().last(), "No device found.");
    EXPECT_EQ(form->Status(), ConnectStatus::NoDevice);
    EXPECT_EQ(form->VendorId(), 0x0483);
    EXPECT_EQ(form->ProductId(), 0x5750);
    EXPECT_EQ(form->VersionNumber(), 0x0200);
}

TEST_F(AppTest, ConnectTurnsGreenLocksTheChipAndSwitchesAllOn) {
    AddBoard();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::DevicePresent; }));
    EXPECT_TRUE(form->ChipSelector()->isEnabled());
    // The board answers with chip code 1; until then it is merely present and the chip can still
    // be chosen.
    Answer(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::Connected; }));
    EXPECT_FALSE(form->ChipSelector()->isEnabled());
    EXPECT_EQ(PwmValue(0, 0), 255);
    EXPECT_EQ(PwmValue(11, 15), 255);
    // LED 100 is row 6, column 4 (6 x 16 + 4), so the stored frame was filled as well as the grid.
    EXPECT_EQ(FrameStore().Frame(0, 0)[100], 255);
}

TEST_F(AppTest, HotplugRemovalAndArrivalSearchAgain) {
    Connect(1);
    fake->RemoveDevice(kBoardPath);
    form->Hotplug()->InjectRemoval();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::NoDevice; }));
    EXPECT_TRUE(form->ChipSelector()->isEnabled());
    EXPECT_EQ(LogEntries().last(), "No device found.");
    // Another device arriving while the board is absent searches once more and finds nothing.
    form->Hotplug()->InjectArrival();
    // Read without waiting, so the search has to finish inside InjectArrival. The first of the two
    // entries came from the removal.
    EXPECT_EQ(LogEntries().count("No device found."), 2);
    AddBoard();
    form->Hotplug()->InjectArrival();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::DevicePresent; }));
    Answer(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Status() == ConnectStatus::Connected; }));
}

TEST_F(AppTest, BoardReportSelectsItsChip) {
    // Codes count from 1 and selector items from 0: code 5 selects item 4, the 4021 with its 9 x
    // 16 LEDs.
    Connect(5);
    EXPECT_EQ(form->ChipSelector()->currentText(), "4021");
    EXPECT_EQ(CurrentChipType(), 4);
    EXPECT_EQ(PwmGrid().RowCount(), 9);
    EXPECT_EQ(PwmGrid().ColumnCount(), 16);
    EXPECT_EQ(form->Tabs()->tabText(1), "A&udio Control");
    EXPECT_EQ(PwmValue(8, 15), 255);
    // The code of the chip already selected, or beyond the table, still switches all on.
    EXPECT_EQ(form->OnLedArrangeChange(9), 0);
    EXPECT_EQ(form->ChipSelector()->currentText(), "4027");
}

TEST_F(AppTest, ChipChangesResizeGridsAndRenameTheSecondTab) {
    struct Case {
        int item;
        int rows;
        int columns;
        const char* tab;
    };
    // Starting from item 0, the first case goes to an audio chip and the second back to an ABM
    // chip, so the tab is renamed in both directions.
    for (const Case& c : {Case{4, 9, 16, "A&udio Control"}, Case{3, 12, 12, "AB&MS Control"},
                          Case{1, 12, 8, "AB&MS Control"}, Case{2, 12, 8, "AB&MS Control"}}) {
        // Leaves the first tab, so that finding index 0 afterwards is the work of the chip change.
        form->Tabs()->setCurrentIndex(1);
        form->ChipSelector()->setCurrentIndex(c.item);
        form->OnChipChanged();
        EXPECT_EQ(CurrentChipType(), c.item);
        EXPECT_EQ(PwmGrid().RowCount(), c.rows);
        EXPECT_EQ(form->AbmPage()->Grid()->ColumnCount(), c.columns);
        EXPECT_EQ(form->Tabs()->tabText(1), c.tab);
        EXPECT_EQ(form->Tabs()->currentIndex(), 0);
        EXPECT_EQ(Pwm().LoopEndSpin()->value(), 399);
    }
}

TEST_F(AppTest, BothGridsSitInASunkenEdge) {
    form->show();
    for (CColorGrid* grid : {form->PwmPage()->Grid(), form->AbmPage()->Grid()}) {
        // The page has to be the current tab and its events processed before its geometry and
        // pixels mean anything.
        form->Tabs()->setCurrentIndex(grid == form->PwmPage()->Grid() ? 0 : 1);
        QApplication::processEvents();
        auto* edge = qobject_cast<StaticEdge*>(grid->parentWidget());
        ASSERT_NE(edge, nullptr);
        // The edge lies outside the grid's own rectangle, one pixel on every side.
        EXPECT_EQ(grid->geometry(), QRect(QPoint(1, 1), edge->size() - QSize(2, 2)));
        const QImage image = edge->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        // The grabbed image is in device pixels: at a ratio of 2, logical position 40 is pixel 80.
        const int middle = static_cast<int>(40 * ratio);
        const QRgb shadow = edge->palette().color(QPalette::Dark).rgb();
        const QRgb highlight = edge->palette().color(QPalette::Light).rgb();
        EXPECT_EQ(image.pixel(middle, 0), shadow);
        EXPECT_EQ(image.pixel(0, middle), shadow);
        EXPECT_EQ(image.pixel(middle, bottom), highlight);
        EXPECT_EQ(image.pixel(right, middle), highlight);
    }
}

TEST_F(AppTest, SecondTabSendsTheModeTableForAbmChipsAndNothingForAudioChips) {
    Connect(1);
    form->Tabs()->setCurrentIndex(1);
    Settle();
    // The mode table takes four reports with code 0b; going back adds four with code 09 for the
    // frame, which makes 8.
    EXPECT_EQ(WrittenTexts().size(), 4);
    EXPECT_TRUE(WrittenTexts().first().startsWith("0b 01"));
    form->Tabs()->setCurrentIndex(0);
    Settle();
    EXPECT_EQ(WrittenTexts().size(), 8);  // the frame is uploaded again
    EXPECT_TRUE(WrittenTexts().last().startsWith("09 ff"));
}

TEST_F(AppTest, BoardSettingsSendTheirCommands) {
    Connect(1);
    form->SwxList()->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, which QComboBox keeps for a user's choice, so the
    // test emits it.
    emit form->SwxList()->activated(4);
    Settle();
    form->CsxList()->setCurrentIndex(7);
    emit form->CsxList()->activated(7);
    // The global current waits for the pending write itself; a newer value takes the place of
    // one still waiting, so the board ends on the slider's value.
    form->GccSlider()->setValue(128);
    form->GccSlider()->setValue(0);
    Settle();
    EXPECT_EQ(form->GccValue()->text(), "0");
    // The texts are hexadecimal. The slider's 128 would have been 05 80; it was replaced by 0
    // while still waiting.
    EXPECT_EQ(WrittenTexts(), QStringList({"02 04", "03 07", "05 00"}));
}

TEST_F(AppTest, GlobalCurrentIsSentOnEveryScrollNotification) {
    Connect(1);
    QSlider* gcc = form->GccSlider();
    // At the maximum the key changes no value, so valueChanged would stay silent; sending has to
    // follow the slider's action instead.
    QTest::keyClick(gcc, Qt::Key_Right);  // already at 255: the key still sends
    Settle();
    QTest::keyClick(gcc, Qt::Key_Left);
    Settle();
    gcc->setSliderDown(true);  // a drag to 200, then its end
    gcc->setSliderPosition(200);
    Settle();
    gcc->setSliderDown(false);
    Settle();
    EXPECT_EQ(form->GccValue()->text(), "200");
    // In order: 255 again, 254, then 200 (c8) twice, once for the drag and once for its release.
    EXPECT_EQ(WrittenTexts(), QStringList({"05 ff", "05 fe", "05 c8", "05 c8"}));
}

TEST_F(AppTest, EvbModeDisablesThePagesAndStopsPlayback) {
    Connect(1);
    Pwm().OnPlayStop();
    ASSERT_TRUE(Pwm().IsPlaying());
    form->EvbList()->setCurrentIndex(2);
    emit form->EvbList()->activated(2);
    EXPECT_FALSE(Pwm().IsPlaying());
    EXPECT_FALSE(form->Tabs()->isEnabled());
    Settle();
    form->EvbList()->setCurrentIndex(0);
    emit form->EvbList()->activated(0);
    EXPECT_TRUE(form->Tabs()->isEnabled());
    Settle();
    // Playback uploads share the wire here, so the test looks for the two commands and not for an
    // exact list.
    EXPECT_TRUE(WrittenTexts().contains("04 02"));
    EXPECT_TRUE(WrittenTexts().contains("04 00"));
}

TEST_F(AppTest, ClosingSendsDisconnectOnlyWhenConnected) {
    form->show();
    form->close();
    EXPECT_TRUE(WrittenTexts().isEmpty());
    // Closing hides the window but leaves the form alive, so the same one can connect and be
    // closed again.
    Connect(1);
    form->close();
    Settle();
    EXPECT_EQ(WrittenTexts(), QStringList({"01 00"}));
}

TEST_F(AppTest, KeysClearTheLogAndToggleDebugModeButNeverClose) {
    form->show();
    QTest::keyClick(form->LogPane(), Qt::Key_F12);
    EXPECT_TRUE(link->traceEnabled.load());
    // The flag flips at once, but the line is looked for after the event loop has turned.
    QTest::qWait(10);
    EXPECT_TRUE(form->LogPane()->toPlainText().contains(
        "============= Debug mode is enable now ============="));
    QTest::keyClick(form->LogPane(), Qt::Key_F12);
    EXPECT_FALSE(link->traceEnabled.load());
    QTest::keyClick(form->LogPane(), Qt::Key_C);
    EXPECT_FALSE(form->LogPane()->toPlainText().isEmpty());
    QTest::keyClick(form->LogPane(), Qt::Key_C, Qt::ShiftModifier);
    EXPECT_TRUE(form->LogPane()->toPlainText().isEmpty());
    // In a QDialog, Escape rejects and Return can press a default button; here both must leave the
    // window open.
    QTest::keyClick(Pwm().LoopEndSpin(), Qt::Key_Escape);
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
}

// The write failure line has a full-width comma and colon; without a font that has them they
// are drawn as boxes.
TEST_F(AppTest, LogPaneHasGlyphsForTheFullWidthPunctuationOfItsTexts) {
    const QString text = QStringLiteral(u"Send data fail\uFF0Cerror\uFF1A");
    // Lays the text out with the pane's own font, so Qt's font fallback takes part; a text that
    // needs several fonts gives several glyph runs.
    QTextLayout layout(text, form->LogPane()->font());
    layout.beginLayout();
    // glyphRuns() covers created lines only; without this call it would return nothing.
    layout.createLine();
    layout.endLayout();
    QString drawn;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph index 0 is the font's missing-glyph box.
        for (const quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << "no glyph in " << run.rawFont().familyName().toStdString();
        for (const QChar c : {QChar(0xFF0C), QChar(0xFF1A)}) {
            if (run.rawFont().supportsCharacter(c))
                drawn += c;
        }
    }
    // Also fails when there are no runs at all, a case the loop above would pass without checking
    // anything.
    EXPECT_TRUE(drawn.contains(QChar(0xFF0C)) && drawn.contains(QChar(0xFF1A)));
}

}  // namespace
}  // namespace qmx::test
