/*
 * Checks each generator twice, once through its dialog and once by calling the generator function
 * directly on a copy of the table, and expects the same frames from both. Each case is first
 * previewed and rejected, which must leave store, undo stack and connection untouched, then
 * accepted, which must add one undoable step. The modal handler stands in for the user: it is set
 * before the action is triggered, fills in the options and returns the dialog's result.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>

#include "editor_fixture.h"
#include "frame_preview.h"
#include "generator_dialog.h"
#include "generators.h"
#include "text_strip.h"

namespace qmx::test {
namespace {

using GeneratorDialogTest = EditorTest;

// Returns a copy, which the generators can write to without touching the store.
Values Table() {
    const auto table = FrameStore().Table(CurrentChipType());
    return {table.begin(), table.end()};
}

// Both functions of a case must describe the same settings, or the dialog's result cannot match
// the expected table.
struct GeneratorCase {
    GeneratorKind kind;
    // Sets the dialog's options.
    std::function<void(CGeneratorDialog&)> options;
    // The same generator run on a table (chip type 0, start frame 10).
    std::function<int(std::span<std::uint8_t>)> generate;
};

const FrameShape kShape = CFrameStore::Shape(0);

// The dialog counts frames from 1 and the generators from 0, so the tween's 18 in the spin box is
// 17 in the call.
const GeneratorCase kCases[] = {
    {GeneratorKind::ScrollingText,
     [](CGeneratorDialog& d) {
         d.TextEdit()->setText("Hi!");
         d.DirectionBox()->setCurrentIndex(2);  // up
         d.ValueSpin()->setValue(90);
         d.StepSpin()->setValue(2);
     },
     [](std::span<std::uint8_t> t) {
         return GenerateScrollingText(t, kShape, 10, PixelFontStrip("Hi!"),
                                      {MoveDirection::Up, 90, 2});
     }},
    {GeneratorKind::Fade,
     [](CGeneratorDialog& d) {
         d.FromBlackBox()->setChecked(true);
         d.CountSpin()->setValue(6);
     },
     [](std::span<std::uint8_t> t) {
         return GenerateFade(t, kShape, 10, 6, FadeDirection::FromBlack);
     }},
    {GeneratorKind::Tween, [](CGeneratorDialog& d) { d.ToSpin()->setValue(18); },  // Frame# 18
     [](std::span<std::uint8_t> t) { return GenerateTween(t, kShape, 10, 17); }},
    {GeneratorKind::Shift,
     [](CGeneratorDialog& d) {
         d.DirectionBox()->setCurrentIndex(1);  // right
         d.CountSpin()->setValue(16);
     },
     [](std::span<std::uint8_t> t) {
         return GenerateShift(t, kShape, 10, 16, MoveDirection::Right);
     }},
};

TEST_F(GeneratorDialogTest, PreviewLeavesTheStoreAndApplyIsOneStep) {
    Connect(1);
    for (const GeneratorCase& c : kCases) {
        SCOPED_TRACE(CGeneratorDialog::Name(c.kind).toStdString());
        // Frames 10 and 17 are the two ends of the tween, so they get different patterns. The
        // other cases start from frame 10 as well.
        FillPattern(0, 10, 7);
        FillPattern(0, 17, 200);
        ShowFrame(10);
        const Values before = Table();
        Values expected = before;
        // Turns the copy into the expected table. A case that writes no frame would pass the
        // comparisons without testing anything, so it stops here.
        ASSERT_GT(c.generate(expected), 0);
        const int steps = Stack().index();

        // Cancel after changing every option: nothing changes and nothing is sent.
        int previewed = 0;
        prompts.SetModalHandler([&](QDialog& dialog) {
            auto& generator = static_cast<CGeneratorDialog&>(dialog);
            c.options(generator);
            previewed = generator.Preview()->FrameCount();
            EXPECT_EQ(Table(), before);  // the preview ran on a copy
            return int(QDialog::Rejected);
        });
        // The handler runs during this call, so the locals it captures by reference are still
        // alive and previewed is set afterwards.
        Edit().GenerateAction(c.kind)->trigger();
        EXPECT_GT(previewed, 1);
        EXPECT_EQ(Table(), before);
        EXPECT_EQ(Stack().index(), steps);
        Settle();
        EXPECT_TRUE(WrittenTexts().isEmpty());

        // Apply: the frames the preview showed, as one step, and the current frame uploaded.
        Values shown;
        // Replaces the rejecting handler before the action is triggered again.
        prompts.SetModalHandler([&](QDialog& dialog) {
            auto& generator = static_cast<CGeneratorDialog&>(dialog);
            c.options(generator);
            shown = generator.Preview()->Values();
            return int(QDialog::Accepted);
        });
        Edit().GenerateAction(c.kind)->trigger();
        EXPECT_EQ(Table(), expected);
        const auto perFrame = static_cast<std::ptrdiff_t>(kShape.valuesPerFrame);
        // Has to hold before the comparison below, which would otherwise read past the end of the
        // table. With 192 values a frame, frame 10 starts at value 1920.
        ASSERT_LE(shown.size(), expected.size() - 10 * perFrame);
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), expected.begin() + 10 * perFrame));
        EXPECT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().undoText(), CGeneratorDialog::Name(c.kind));
        ExpectShownAndUploaded(10);
        // Also puts the table back for the next case.
        Stack().undo();
        EXPECT_EQ(Table(), before);
    }
}

TEST_F(GeneratorDialogTest, FontsOfferThePixelFontAndTheInstalledOnes) {
    CGeneratorDialog dialog(GeneratorKind::ScrollingText, 0, 0, 180);
    ASSERT_GT(dialog.FontBox()->count(), 1);
    EXPECT_EQ(dialog.FontBox()->itemText(0), CGeneratorDialog::PixelFontName());
    EXPECT_FALSE(dialog.SizeSpin()->isEnabled());
    // Item 0 is the pixel font, which leaves the size box disabled. Item 1 is an installed font,
    // so the count is asserted above before it is picked.
    dialog.FontBox()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.SizeSpin()->isEnabled());
    EXPECT_GT(dialog.FramesWritten(), 0);
    dialog.TextEdit()->clear();
    EXPECT_EQ(dialog.FramesWritten(), 0);  // nothing to write: Apply is refused
    EXPECT_TRUE(dialog.Frames().empty());
}

}  // namespace
}  // namespace qmx::test
