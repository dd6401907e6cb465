// The ABM and audio pages against the virtual board program; the board's record of the reports
// it received (with their arrival times) is the oracle.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "../faults/tool_fixture.h"
#include "abms_form.h"
#include "abms_setting.h"
#include "audio_control.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "frame_store.h"
#include "led_setting_dialog.h"
#include "main_form.h"
#include "scripted_user_prompts.h"
#include "status_light.h"

namespace qmx::test {
namespace {

// One line of the board's record: arrival time, a blank, then the report.
struct Received {
    long long microseconds;
    QString bytes;  // 65 bytes, two upper-case digits each, single blanks
};

class PagesAgainstVirtualBoard : public ToolFixture {
protected:
    PagesAgainstVirtualBoard() {
        // The mode tables are shared state, so each test starts from freshly built ones.
        ModeTables() = AbmModeTables();
        CABMSSetting::ResetRemembered();
    }
    ~PagesAgainstVirtualBoard() override {
        // Released here and not left to the base destructor, so the form goes before the link and
        // both are gone when the remembered settings are cleared.
        form.reset();
        link.reset();
        CABMSSetting::ResetRemembered();
    }

    void StartAndConnect(const char* arrangement) {
        ASSERT_TRUE(StartBoard({"--arrangement", arrangement}));  // returns once it listens
        ShowAndConnect();
    }

    // Reads the file afresh on each call, because the board keeps adding to it. A file that cannot
    // be opened counts as an empty record.
    std::vector<Received> Record() const {
        QFile file(RecordPath());
        std::vector<Received> received;
        if (!file.open(QIODevice::ReadOnly))
            return received;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int blank = line.indexOf(' ');
            // Skips lines without a time in front, such as the empty piece after the last newline.
            if (blank > 0)
                received.push_back(
                    {line.left(blank).toLongLong(), QString::fromLatin1(line.mid(blank + 1))});
        }
        return received;
    }

    // Waits until the record holds count more reports than before and returns those.
    std::vector<Received> NewReports(std::size_t before, std::size_t count) const {
        // Waiting runs the event loop, so the tool can go on sending while the record is polled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Record().size() >= before + count; }, 3000));
        const std::vector<Received> all = Record();
        // The min keeps the range valid if the record is shorter than expected. Reports beyond
        // count are returned too, so the callers' size checks catch surplus ones.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }

    // The record's form of a command: report id 00, the bytes, zeros up to 65.
    static QString RecordOf(const QString& bytes) {
        // For example, "13 FD" becomes 00 13 FD followed by 62 zeros.
        QStringList tokens{QStringLiteral("00")};
        tokens << bytes.split(' ', Qt::SkipEmptyParts);
        while (tokens.size() < 65)
            tokens << QStringLiteral("00");
        return tokens.join(' ');
    }
};

// Dragging over all 16 x 12 = 192 cells sends one value per cell. A 64-byte command has room for
// 62 values after its two leading bytes, so three full segments carry 186 and the last one the
// remaining 6.
TEST_F(PagesAgainstVirtualBoard, WholeMatrixAsAbm3AndStartReachTheBoard) {
    StartAndConnect("1");
    form->Tabs()->setCurrentIndex(1);
    Settle();
    CABMSForm* page = form->AbmPage();
    // Installed before the drag, since the drag opens the dialog. Choosing mode button 3 is what
    // makes each cell's value 03.
    prompts.SetModalHandler([](QDialog& dialog) {
        static_cast<CABMSSetting&>(dialog).ModeButton(3)->setChecked(true);
        return int(QDialog::Accepted);
    });
    std::size_t before = Record().size();
    // From just inside the first cell to the far corner of the last one.
    QTest::mousePress(page->Grid(), Qt::LeftButton, {}, QPoint(GRID_MARGIN + 1, GRID_MARGIN + 1));
    QTest::mouseRelease(
        page->Grid(), Qt::LeftButton, {},
        QPoint(GRID_MARGIN + 16 * GRID_CELL_WIDTH, GRID_MARGIN + 12 * GRID_CELL_HEIGHT));
    const std::vector<Received> segments = NewReports(before, 4);
    ASSERT_EQ(segments.size(), 4u);
    const QString threes = QStringList(62, QStringLiteral("03")).join(' ');
    const QString lastThrees = QStringList(6, QStringLiteral("03")).join(' ');
    EXPECT_EQ(segments[0].bytes, RecordOf("0B 01 " + threes));
    EXPECT_EQ(segments[1].bytes, RecordOf("0B 02 " + threes));
    EXPECT_EQ(segments[2].bytes, RecordOf("0B 03 " + threes));
    EXPECT_EQ(segments[3].bytes, RecordOf("0B FF " + lastThrees));
    for (std::size_t n = 1; n < segments.size(); ++n) {
        // Paced: the 10 ms pause after a segment and the 5 ms before the next write.
        EXPECT_GE(segments[n].microseconds - segments[n - 1].microseconds, 10'000) << n;
    }

    // Counted again so that the four segments are left out of the next comparison.
    before = Record().size();
    page->StartButton()->click();
    const std::vector<Received> start = NewReports(before, 1);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].bytes,
              RecordOf("0C 02 00 02 02 00 01 02 02 00 02 02 00 01 02 02 00 02 02 00 01 02"));
}

TEST_F(PagesAgainstVirtualBoard, AudioGainReachesTheBoardAsOneByte) {
    StartAndConnect("5");
    form->Tabs()->setCurrentIndex(1);
    Settle();
    const std::size_t before = Record().size();
    // A negative gain travels as its two's complement byte: -3 is 256 - 3 = 253, or FD.
    form->AudioPage()->GainSlider()->setValue(-3);
    // Lets the first gain be handled before the slider moves again, as the test expects two
    // separate reports.
    Settle();
    // 17 is above the range and arrives as 0F, that is 15.
    form->AudioPage()->GainSlider()->setValue(17);
    const std::vector<Received> gains = NewReports(before, 2);
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_EQ(gains[0].bytes, RecordOf("13 FD"));
    EXPECT_EQ(gains[1].bytes, RecordOf("13 0F"));
}

}  // namespace
}  // namespace qmx::test
