/*
 * Drives the LED setting dialog through its own widgets and checks that the edit text, the up-down
 * and the slider agree on one position. Text goes in key by key, so the range cut is seen while
 * typing, and mouse clicks change the scale. Mode and position are remembered outside the dialog
 * object, so the fixture resets them before initialising it. Runs through DoModal are answered by
 * a scripted handler that works the widgets and returns the dialog result.
 */
#include "led_setting_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "eight_step_pwm.h"
#include "scripted_user_prompts.h"

namespace qmx {
namespace {

class LedSettingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset must come before InitDialog, which loads the remembered position into the
        // widgets; otherwise the previous test's position would show.
        CDlgSetting::ResetRemembered();
        dialog.InitDialog();
    }

    // Replaces the whole text with real key events, so the edit's digit filter and range cut act
    // on each key. The text is cleared first, which passes through the empty state.
    void Type(const QString& text) {
        dialog.ValueEdit()->selectAll();
        QTest::keyClick(dialog.ValueEdit(), Qt::Key_Backspace);
        QTest::keyClicks(dialog.ValueEdit(), text);
    }

    // Edit text, up-down position and slider position agree on this number.
    void ExpectShows(int n) {
        EXPECT_EQ(dialog.ValueEdit()->text(), QString::number(n));
        EXPECT_EQ(dialog.UpDown()->value(), n);
        EXPECT_EQ(dialog.Slider()->value(), n);
    }

    CDlgSetting dialog;
};

TEST_F(LedSettingDialogTest, FirstOpeningShows256StepsAtZero) {
    EXPECT_EQ(dialog.windowTitle(), "LED Setting");
    EXPECT_EQ(dialog.Steps256Button()->text(), " 256 Steps");
    EXPECT_EQ(dialog.Steps8Button()->text(), "8 Steps");
    EXPECT_TRUE(dialog.Steps256Button()->isChecked());
    EXPECT_FALSE(dialog.Steps8Button()->isChecked());
    ExpectShows(0);
    EXPECT_EQ(dialog.Slider()->maximum(), 255);
}

TEST_F(LedSettingDialogTest, TypedNumbersAreCutToTheRangeAtOnce) {
    Type("300");
    ExpectShows(255);
    Type("x12");  // digits only
    ExpectShows(12);
    QTest::mouseClick(dialog.Steps8Button(), Qt::LeftButton);
    Type("9");
    ExpectShows(8);
    // Twenty nines exceed even a 64-bit integer, so the cut must hold for input far too long to
    // convert as one number.
    Type("99999999999999999999");
    ExpectShows(8);
}

// The number itself carries over and is only cut to the new maximum: 200 becomes 8 on the short
// scale, and 5 stays 5 on the long one instead of growing to about 159.
TEST_F(LedSettingDialogTest, SwitchingScalesKeepsThePositionUnscaled) {
    Type("200");
    QTest::mouseClick(dialog.Steps8Button(), Qt::LeftButton);
    ExpectShows(8);
    EXPECT_EQ(dialog.UpDown()->maximum(), 8);
    EXPECT_EQ(dialog.Slider()->maximum(), 8);
    Type("5");
    QTest::mouseClick(dialog.Steps256Button(), Qt::LeftButton);
    ExpectShows(5);
    EXPECT_EQ(dialog.UpDown()->maximum(), 255);
    EXPECT_EQ(dialog.Slider()->maximum(), 255);
}

TEST_F(LedSettingDialogTest, SliderAndUpDownWriteTheEdit) {
    dialog.Slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page step is read back, not assumed, so the later checks count from it.
    const int afterPage = dialog.Slider()->value();
    ASSERT_GT(afterPage, 0);
    ExpectShows(afterPage);
    dialog.UpDown()->stepBy(1);
    ExpectShows(afterPage + 1);
    QTest::keyClick(dialog.ValueEdit(), Qt::Key_Up);
    ExpectShows(afterPage + 2);
    EXPECT_EQ(CDlgSetting::RememberedPosition(), afterPage + 2);
}

TEST_F(LedSettingDialogTest, OkHandsOverModeAndPositionAndRemembersThem) {
    ScriptedUserPrompts prompts;
    ScopedPrompts scoped(prompts);
    // The handler stands in for the user while DoModal runs; returning Accepted sends the dialog
    // through its own accept().
    prompts.SetModalHandler([](QDialog& d) {
        auto& setting = static_cast<CDlgSetting&>(d);
        QTest::mouseClick(setting.Steps8Button(), Qt::LeftButton);
        setting.ValueEdit()->setText("0");
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.Mode(), CDlgSetting::MODE_8_STEPS);
    EXPECT_EQ(dialog.Value(), 0);
    // Position 0 of the 8-step scale is a real table index whose PWM value is 1, not 0.
    EXPECT_EQ(kEightStepPwm[static_cast<std::size_t>(dialog.Value())], 1);

    prompts.SetModalHandler([](QDialog& d) {
        auto& setting = static_cast<CDlgSetting&>(d);
        QTest::mouseClick(setting.Steps256Button(), Qt::LeftButton);
        setting.ValueEdit()->setText("128");
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.Mode(), CDlgSetting::MODE_256_STEPS);
    EXPECT_EQ(dialog.Value(), 128);

    // A third run only looks: it must open with the mode and position of the last OK.
    int shownMode = -1;
    int shownPosition = -1;
    prompts.SetModalHandler([&](QDialog& d) {
        auto& setting = static_cast<CDlgSetting&>(d);
        shownMode = setting.Steps8Button()->isChecked() ? 1 : 0;
        shownPosition = setting.Slider()->value();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_EQ(shownMode, 0);
    EXPECT_EQ(shownPosition, 128);
}

// An empty edit holds no number, so accept() falls back on 77, the last position that was valid.
TEST_F(LedSettingDialogTest, EmptiedEditGivesTheLastValidPositionAtOk) {
    Type("77");
    dialog.ValueEdit()->clear();
    dialog.accept();
    EXPECT_EQ(dialog.Value(), 77);
    EXPECT_EQ(CDlgSetting::RememberedPosition(), 77);
}

TEST_F(LedSettingDialogTest, CancelStillRemembersTheTypedPosition) {
    Type("42");
    dialog.reject();
    dialog.InitDialog();
    ExpectShows(42);
}

TEST(LedSettingDialogInstanceTest, OneObjectForTheProcess) {
    EXPECT_EQ(&CDlgSetting::Instance(), &CDlgSetting::Instance());
}

}  // namespace
}  // namespace qmx
