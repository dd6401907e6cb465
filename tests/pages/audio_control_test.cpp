/*
 * Drives the audio page of the main window with simulated mouse, keyboard and slider input and
 * compares the command texts that come out with fixed hex strings. A typical test shows the page
 * with ShowAudioPage, acts on a widget, calls Settle, and then reads WrittenTexts, which gathers
 * up commands until ForgetWritten empties it. A list that is not emptied therefore carries over
 * into the next comparison. Two checks go another way: one renders the gain scale to an image and
 * measures where its words stand, the other calls the gain formatter directly without a window.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <utility>
#include <vector>

#include "audio_control.h"
#include "audio_gain_byte.h"
#include "audio_sample_time_box.h"
#include "gain_scale.h"
#include "page_fixture.h"

namespace qmx::test {
namespace {

class AudioPageTest : public PageTest {
protected:
    // Connected to a 4021 with the audio page shown.
    void ShowAudioPage() {
        Connect(5);
        // A failed ASSERT returns only from this helper, so the calling test body still runs on
        // after it.
        ASSERT_EQ(form->Tabs()->tabText(1), "A&udio Control");
        form->Tabs()->setCurrentIndex(1);
        Settle();
        ASSERT_TRUE(Page().isVisible());
        // Drops what connecting and switching tabs may have written, so that a test's expected
        // list holds its own commands alone.
        ForgetWritten();
    }

    CAudioControl& Page() const { return *form->AudioPage(); }
    AudioSampleTimeBox& SampleBox() const { return *Page().SampleTimeBox(); }

    // Replaces the text and confirms it with Return, which goes to the box and not to its line
    // edit. An empty text types no keys, so Return then meets an empty field.
    void EnterSampleText(const QString& text) {
        SampleBox().setFocus();
        SampleBox().Edit()->clear();
        QTest::keyClicks(SampleBox().Edit(), text);
        QTest::keyClick(&SampleBox(), Qt::Key_Return);
        Settle();
    }
};

// Sets the page up by hand because ShowAudioPage ends with ForgetWritten, which would hide the
// very commands this test looks for.
TEST_F(AudioPageTest, ShowingThePageSendsNothing) {
    Connect(5);
    form->Tabs()->setCurrentIndex(1);
    Settle();
    EXPECT_TRUE(WrittenTexts().isEmpty());
    EXPECT_EQ(Page().GainSlider()->value(), 0);
    EXPECT_EQ(SampleBox().Edit()->text(), "0");
    EXPECT_EQ(Page().Scale()->text(),
              "DB    -3           +0          +3           +6           +9         +12         +15 "
              "        +18");
}

// Two clicks per box give on, then off. The expected pair is the same for the four boxes, so the
// command carries the new state but not which box was clicked. The 01 coming first also shows that
// a box starts unchecked.
TEST_F(AudioPageTest, EveryCheckBoxSendsTheSameSwitchCommandWithItsState) {
    ShowAudioPage();
    const char* texts[] = {"Audio Enable", "Frame Audio Enable", "AGC Enable", "AGC Fast Mode"};
    for (int box = 0; box < 4; ++box) {
        SCOPED_TRACE(texts[box]);
        QCheckBox* check = Page().SwitchBox(box);
        EXPECT_EQ(check->text(), texts[box]);
        // Clicks near the left edge, at the indicator: a check box wider than its text does not
        // react to a click on the empty part, where the default centre position could land.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        Settle();
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        Settle();
        EXPECT_EQ(WrittenTexts(), QStringList({"0f 01", "0f 00"}));
        ForgetWritten();
    }
}

// The remainder is cut off, not rounded: 17 rests at 15 and -2 at 0. The byte sent is the resting
// gain in two's complement, so -3 becomes 256 - 3 = 253, fd. A single command is expected per
// move, although the slider is first set to one value and then rests at another.
TEST_F(AudioPageTest, GainSnapsTowardsZeroToMultiplesOfThree) {
    struct Case {
        int moved;
        int rests;
        const char* sent;
    };
    // The slider keeps its place between rows, and setting a value it already has signals no
    // change. Keep each moved value different from the rests value of the row before.
    const Case cases[] = {{5, 3, "13 03"},   {-1, 0, "13 00"}, {6, 6, "13 06"},   {17, 15, "13 0f"},
                          {-3, -3, "13 fd"}, {-2, 0, "13 00"}, {18, 18, "13 12"}, {4, 3, "13 03"}};
    ShowAudioPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        Page().GainSlider()->setValue(c.moved);
        Settle();
        EXPECT_EQ(Page().GainSlider()->value(), c.rests);
        EXPECT_EQ(WrittenTexts(), QStringList({c.sent}));
        ForgetWritten();
    }
    // One arrow key is one gain step.
    Page().GainSlider()->setValue(0);
    Settle();
    // Going from the last row's 3 to 0 is a move too, and its command must not count among the key
    // presses below.
    ForgetWritten();
    QTest::keyClick(Page().GainSlider(), Qt::Key_Right);
    Settle();
    QTest::keyClick(Page().GainSlider(), Qt::Key_Left);
    Settle();
    QTest::keyClick(Page().GainSlider(), Qt::Key_Left);
    Settle();
    QTest::keyClick(Page().GainSlider(), Qt::Key_Left);  // at the end of the range: sent again
    Settle();
    EXPECT_EQ(Page().GainSlider()->value(), -3);
    // Four keys, four commands: 0 to 3, back to 0, to -3, and a press that leaves -3 as it is.
    EXPECT_EQ(WrittenTexts(), QStringList({"13 03", "13 00", "13 fd", "13 fd"}));
}

// The x of each word drawn in a picture of a line of text, in logical pixels: runs of columns that
// hold dark pixels, a gap of 4 logical pixels or more parting two words.
std::vector<double> WordCentres(const QImage& image) {
    // The image is in device pixels. The gap limit is scaled up by this ratio and the centres are
    // scaled down by it, so results compare with widget coordinates on any screen.
    const qreal ratio = image.devicePixelRatio();
    std::vector<std::pair<int, int>> words;
    for (int x = 0; x < image.width(); ++x) {
        bool dark = false;
        for (int y = 0; y < image.height() && !dark; ++y)
            dark = QColor(image.pixel(x, y)).lightness() < 110;
        if (!dark)
            continue;
        // With a ratio of 1 and the last dark column at 10, a dark column at 14 extends the word,
        // while one at 15 leaves four blank columns and starts a new word.
        if (!words.empty() && x - words.back().second <= 4 * ratio)
            words.back().second = x;
        else
            words.emplace_back(x, x);
    }
    std::vector<double> centres;
    // The + 1 counts the full width of the last column: columns 10 to 13 span 10 to 14, centre 12,
    // which is 6 logical pixels at a ratio of 2.
    for (const auto& [first, last] : words)
        centres.push_back((first + last + 1) / 2.0 / ratio);
    return centres;
}

TEST_F(AudioPageTest, GainLabelsStandUnderTheirTicks) {
    ShowAudioPage();
    QSlider* slider = Page().GainSlider();
    GainScale* scale = Page().Scale();
    // Where the style draws the ticks: the middle of the handle's length from each value's place.
    QStyleOptionSlider option;
    // initFrom copies only the general widget state; the slider fields have to be filled in by
    // hand before the style can measure with them.
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    const int length = slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider);
    const int space =
        slider->style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option, slider);

    // Every label is whole inside the scale.
    const QFontMetrics metrics = scale->fontMetrics();
    EXPECT_GE(scale->TickX(-3) - metrics.horizontalAdvance("-3") / 2,
              metrics.horizontalAdvance("DB"));
    EXPECT_LE(scale->TickX(18) + metrics.horizontalAdvance("+18") / 2, scale->width());

    const std::vector<double> words = WordCentres(scale->grab().toImage());
    // Must be fatal, since the loop below indexes up to words[8].
    ASSERT_EQ(words.size(), 9u) << "DB and eight gains";
    EXPECT_LT(words[0], words[1]);
    for (int i = 0; i < 8; ++i) {
        const int gain = -3 + 3 * i;
        // sliderPositionFromValue gives the handle's left edge within the free space, and half the
        // handle length leads to its middle. For a range of -3 to 18, a space of 210 and a length
        // of 20, gain 0 lies at 30 + 10 = 40.
        const int tick =
            QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), gain, space) +
            length / 2;
        // Slider and scale have separate coordinates, so the point goes through the form, which
        // contains both.
        const int tickInScale =
            scale->mapFrom(form.get(), slider->mapTo(form.get(), QPoint(tick, 0))).x();
        EXPECT_NEAR(words[static_cast<std::size_t>(i + 1)], tickInScale, 2.0) << "gain " << gain;
    }
}

// Reads the text back as a signed byte: FD is 253, which as int8 is -3. The digits here are upper
// case, while WrittenTexts shows lower case.
TEST(AudioGainByte, EveryGainIsOneTwosComplementByte) {
    for (int gain = AUDIO_GAIN_MIN_DB; gain <= AUDIO_GAIN_MAX_DB; ++gain) {
        const std::string text = AudioGainArgument(gain);
        EXPECT_EQ(text.size(), 2u) << gain;
        EXPECT_EQ(static_cast<std::int8_t>(std::stoi(text, nullptr, 16)), gain);
    }
    EXPECT_EQ(AudioGainArgument(-3), "FD");
    EXPECT_EQ(AudioGainArgument(0), "00");
    EXPECT_EQ(AudioGainArgument(18), "12");
}

TEST_F(AudioPageTest, EnterInTheSampleTimeValidatesClampsAndSends) {
    struct Case {
        const char* typed;
        const char* message;  // nullptr: none
        const char* shown;
        const char* sent;
    };
    // Order matters: the empty row falls back to the 255 that the row before left behind. A wrong
    // entry still sends a command, either the clamped or the previous value. The last row is too
    // large for a 32-bit int and is clamped just as 300 is.
    const Case cases[] = {
        {"77", nullptr, "77", "14 4d"},
        {"300", "Enter an integer between 0 and 255.", "255", "14 ff"},
        {"", "Enter an integer.", "255", "14 ff"},  // the previous sample time again
        {"0", nullptr, "0", "14 00"},
        {"99999999999", "Enter an integer between 0 and 255.", "255", "14 ff"},
    };
    ShowAudioPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Messages pile up over the rows, so only the growth in their number tells whether this
        // row raised one.
        const std::size_t before = prompts.Messages().size();
        EnterSampleText(QString::fromLatin1(c.typed));
        if (c.message == nullptr) {
            EXPECT_EQ(prompts.Messages().size(), before);
        } else {
            ASSERT_EQ(prompts.Messages().size(), before + 1);
            EXPECT_EQ(prompts.Messages().back().text, c.message);
            EXPECT_FALSE(prompts.Messages().back().caption.isEmpty());
            EXPECT_EQ(prompts.Messages().back().buttons, PromptButtons::Ok);
        }
        EXPECT_EQ(SampleBox().Edit()->text(), c.shown);
        EXPECT_EQ(SampleBox().value(), QString(c.shown).toInt());
        EXPECT_EQ(WrittenTexts(), QStringList({c.sent}));
        ForgetWritten();
    }
    EXPECT_TRUE(Page().isVisible());
}

TEST_F(AudioPageTest, EveryUpDownStepSendsTheClampedNewPosition) {
    ShowAudioPage();
    EnterSampleText("254");
    ForgetWritten();
    SampleBox().setFocus();
    QTest::keyClick(&SampleBox(), Qt::Key_Up);
    Settle();
    QTest::keyClick(&SampleBox(), Qt::Key_Up);  // at the end: sent again, stays
    Settle();
    EXPECT_EQ(SampleBox().value(), 255);
    // Not followed by ForgetWritten, so its 14 01 belongs to the list expected at the end.
    EnterSampleText("1");
    QTest::keyClick(&SampleBox(), Qt::Key_Down);
    Settle();
    QTest::keyClick(&SampleBox(), Qt::Key_Down);
    Settle();
    EXPECT_EQ(SampleBox().value(), 0);
    EXPECT_EQ(SampleBox().Edit()->text(), "0");
    // A typed number is where the step starts from.
    SampleBox().Edit()->clear();
    // No Return here: 40 itself is never sent, and the only command is the step to 41, hex 29.
    QTest::keyClicks(SampleBox().Edit(), "40");
    QTest::keyClick(&SampleBox(), Qt::Key_Up);
    Settle();
    EXPECT_EQ(SampleBox().value(), 41);
    EXPECT_EQ(WrittenTexts(), QStringList({"14 ff", "14 ff", "14 01", "14 00", "14 00", "14 29"}));
    EXPECT_EQ(Page().SampleTime(), 41);
}

TEST_F(AudioPageTest, EnterAndEscapeElsewhereDoNothing) {
    ShowAudioPage();
    for (QWidget* target :
         {static_cast<QWidget*>(Page().SwitchBox(0)), static_cast<QWidget*>(Page().GainSlider()),
          static_cast<QWidget*>(&Page())}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, key);
        }
    }
    // The sample time box gets Escape alone, because Return in it sends a command.
    QTest::keyClick(&SampleBox(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(WrittenTexts().isEmpty());
    EXPECT_FALSE(Page().SwitchBox(0)->isChecked());
    EXPECT_TRUE(Page().isVisible());
    EXPECT_TRUE(prompts.Messages().empty());
}

}  // namespace
}  // namespace qmx::test
