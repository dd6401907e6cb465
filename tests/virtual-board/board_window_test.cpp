// The virtual board's window, offscreen: what the LED matrix draws and what the side panel shows.
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "board_state_panel.h"
#include "board_window.h"
#include "chip_table.h"
#include "led_matrix_view.h"
#include "segment_encoder.h"

namespace qmx::vboard {

namespace {

Report Payload(std::initializer_list<std::uint8_t> bytes) {
    Report report{};
    std::size_t i = 1;
    for (std::uint8_t b : bytes)
        report[i++] = b;
    return report;
}

// Grey level of the LED's centre pixel as drawn.
int CentreLevel(LedMatrixView& view, int row, int column) {
    const QImage image = view.grab().toImage();
    // Drawn at device pixels: the picture has the screen's pixel ratio.
    if (image.width() != qRound(view.width() * view.devicePixelRatioF()))
        return -1;
    const QPointF centre = view.LedCentre(row, column) * image.devicePixelRatio();
    return qGray(image.pixel(centre.toPoint()));
}

}  // namespace

class BoardWindowTest : public QObject {
    Q_OBJECT
private slots:
    void ledsAreDrawnWhereTheFrameSegmentsPutThem();
    void breathingAnimatesOnlyWhileSomethingBreathes();
    void commandListAppendsNewCommandsAndKeepsTheLatest();
    void panelShowsTheBoardSettings();
    void commandListFollowsTheNewestLineUntilScrolledUp();
    void windowShowsItsNameAndChip();

private:
    std::uint64_t now_ = 0;
};

void BoardWindowTest::ledsAreDrawnWhereTheFrameSegmentsPutThem() {
    for (int arrangement : {1, 4, 5}) {
        const ChipInfo& chip = Chip(arrangement - 1);
        ChipState state(arrangement);
        std::vector<std::uint8_t> frame(chip.ledCount(), 0);
        frame[3] = 255;                                   // row 0, column 3
        frame[(chip.rows - 1) * chip.columns + 1] = 128;  // last row, column 1
        for (const Report& report : test::EncodeSegments(0x09, frame, chip.columns))
            state.Apply(report, 0);
        LedMatrixView view;
        view.resize(600, 450);
        view.ShowChip(state, 0);
        const int full = CentreLevel(view, 0, 3);
        const int half = CentreLevel(view, chip.rows - 1, 1);
        const int off = CentreLevel(view, chip.rows - 1, 3);
        QVERIFY2(full > 200, qPrintable(QString::number(full)));
        QVERIFY(half > off + 40 && half < full - 40);
        QVERIFY(off < 70);

        state.Apply(Payload({0x05, 0x40}), 0);  // a quarter of the current
        view.ShowChip(state, 0);
        QVERIFY(CentreLevel(view, 0, 3) < full - 60);
        QCOMPARE(view.ShownBrightness(0, 3), 255.0 * 0x40 / 255);

        state.Apply(Payload({0x07, 0x00}), 0);  // all off
        view.ShowChip(state, 0);
        QCOMPARE(CentreLevel(view, 0, 3), off);
    }
}

void BoardWindowTest::breathingAnimatesOnlyWhileSomethingBreathes() {
    now_ = 0;
    BoardWindow window([this] { return now_; }, nullptr, 5);
    ChipState state(2);
    std::vector<std::uint8_t> modes(96, 0);
    modes[0] = 1;
    for (const Report& report : test::EncodeSegments(0x0b, modes, 8))
        state.Apply(report, 0);
    state.Apply(Payload({0x06, 0x00}), 0);
    window.ShowChip(state);
    QVERIFY(!window.animating());

    // ABM-1: all times 0.21 s, start T1, stop end of T3, one loop: over after 0.63 s.
    state.Apply(Payload({0x0c, 0, 0, 0, 0, 0, 1, 1}), 0);
    now_ = 105000;
    window.ShowChip(state);
    QVERIFY(window.animating());
    QCOMPARE(qRound(window.matrix()->ShownBrightness(0, 0)), 128);
    now_ = 700000;  // past the stop point: the next frame stops the timer
    QTRY_VERIFY_WITH_TIMEOUT(!window.animating(), 2000);
    QCOMPARE(window.matrix()->ShownBrightness(0, 0), 0.0);
    QCOMPARE(window.matrix()->ShownBrightness(0, 1), 255.0);

    state.Apply(Payload({0x0c}), 800000);  // endless, then cleared
    window.ShowChip(state);
    QVERIFY(window.animating());
    state.Apply(Payload({0x0e}), 900000);
    window.ShowChip(state);
    QVERIFY(!window.animating());
    QCOMPARE(window.matrix()->ShownBrightness(0, 0), 255.0);
}

void BoardWindowTest::commandListAppendsNewCommandsAndKeepsTheLatest() {
    BoardStatePanel panel;
    ChipState state(1);
    state.Apply(Payload({0x01, 0x01}), 1500000);
    state.Apply(Payload({0x06, 0x00}), 1600000);
    panel.ShowChip(state);
    QListWidget* list = panel.commandList();
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral("CMD_CONNECT")));
    QVERIFY(list->item(1)->text().contains(QStringLiteral("1.600  CMD_ALL_ON")));
    panel.ShowChip(state);  // nothing new
    QCOMPARE(list->count(), 2);

    state.Apply(Payload({0x09, 0x07}), 1700000);  // no such segment
    for (int i = 0; i < 300; ++i)
        state.Apply(Payload({0x05, static_cast<std::uint8_t>(i)}), 2000000 + i);
    state.Apply(Payload({0x0d}), 3000000);
    panel.ShowChip(state);
    QCOMPARE(list->count(), BoardStatePanel::kCommandListLimit);
    QVERIFY(list->item(list->count() - 1)->text().endsWith(QStringLiteral("CMD_ABM_RESET")));
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral("CMD_GLOBAL_CURRENT")));

    BoardStatePanel other;
    ChipState bad(2);
    bad.Apply(Payload({0x09, 0x07}), 0);
    other.ShowChip(bad);
    QVERIFY(other.commandList()->item(0)->text().contains(QStringLiteral("out of range")));
}

void BoardWindowTest::panelShowsTheBoardSettings() {
    BoardStatePanel panel;
    ChipState state(6);
    for (const Report& report :
         {Payload({0x01, 0x01}), Payload({0x02, 0x03}), Payload({0x03, 0x07}),
          Payload({0x04, 0x02}), Payload({0x05, 0x80}), Payload({0x0f, 0x01}),
          Payload({0x13, 0xFD}), Payload({0x14, 0x0A})})
        state.Apply(report, 0);
    panel.ShowChip(state);
    QCOMPARE(panel.FieldText(QStringLiteral("Connected")), QStringLiteral("yes"));
    QVERIFY(panel.FieldText(QStringLiteral("Arrangement")).startsWith(QStringLiteral("4027")));
    QCOMPARE(panel.FieldText(QStringLiteral("SWx pull-down")), QStringLiteral("2.0 KO"));
    QCOMPARE(panel.FieldText(QStringLiteral("CSx pull-down")), QStringLiteral("32 KO"));
    QCOMPARE(panel.FieldText(QStringLiteral("EVB mode")), QStringLiteral("mode 2"));
    QCOMPARE(panel.FieldText(QStringLiteral("Global current")), QStringLiteral("128 / 255"));
    QCOMPARE(panel.FieldText(QStringLiteral("Auto breath")), QStringLiteral("none"));
    QCOMPARE(panel.FieldText(QStringLiteral("Audio switch")), QStringLiteral("on"));
    QCOMPARE(panel.FieldText(QStringLiteral("Audio gain")), QStringLiteral("-3 dB"));
    QVERIFY(panel.FieldText(QStringLiteral("Sample time")).startsWith(QStringLiteral("10 ")));
}

void BoardWindowTest::commandListFollowsTheNewestLineUntilScrolledUp() {
    BoardStatePanel panel;
    panel.resize(300, 500);
    panel.show();
    ChipState state(1);
    std::uint64_t time = 0;
    // n more commands; long ones carry a note wider than the list.
    const auto receive = [&](int n, bool long_lines) {
        for (int i = 0; i < n; ++i) {
            state.Apply(long_lines ? Payload({0x09, 0x07}) : Payload({0x05, 0x10}), ++time);
        }
        panel.ShowChip(state);
        QCoreApplication::processEvents();  // the list lays itself out
    };
    QScrollBar* bar = panel.commandList()->verticalScrollBar();
    const auto atBottom = [bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); };

    receive(60, false);
    QVERIFY(atBottom());
    // Lines too long for the list: a horizontal scroll bar comes and takes height, and the list
    // still shows the newest line.
    receive(5, true);
    QVERIFY(atBottom());
    receive(5, false);
    QVERIFY(atBottom());
    // The window made lower: the list shows fewer lines, still the newest, and goes on following.
    panel.resize(300, 400);
    QCoreApplication::processEvents();
    QVERIFY(atBottom());
    receive(5, false);
    QVERIFY(atBottom());

    // Scrolled up by the user: new lines leave the lines in view where they are, also when the
    // list is full and the oldest lines go.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QVERIFY(bar->value() < bar->maximum());
    QListWidget* list = panel.commandList();
    const QString top = list->itemAt(0, 0)->text();
    for (int i = 0; i < 3; ++i) {
        receive(60, false);
        QCOMPARE(list->itemAt(0, 0)->text(), top);
        QVERIFY(bar->value() < bar->maximum());
        QVERIFY(!panel.followsNewest());
    }
    QCOMPARE(list->count(), BoardStatePanel::kCommandListLimit);
    // Back at the bottom: it follows again.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    receive(3, true);
    QVERIFY(atBottom());
}

void BoardWindowTest::windowShowsItsNameAndChip() {
    BoardWindow window([] { return std::uint64_t{0}; });
    window.SetBoardName(QStringLiteral("bench-2"));
    window.ShowChip(ChipState(5));
    QCOMPARE(window.nameLine()->text(), QStringLiteral("bench-2 \u2013 chip 4021 (9 \u00d7 16)"));
    window.ShowChip(ChipState(4));
    QVERIFY(window.nameLine()->text().contains(QStringLiteral("chip 4065 (12 \u00d7 12)")));
}

}  // namespace qmx::vboard

QTEST_MAIN(qmx::vboard::BoardWindowTest)
#include "board_window_test.moc"
