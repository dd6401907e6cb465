/*
 * Checks how text in an installed font becomes a strip of coverage bytes, read by column and row.
 * The tests draw short texts and look at the strip's size and ink, since exact glyph shapes may
 * vary. They cover crisp and smooth drawing, blanks, and the width limit.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "text_raster.h"

namespace qmx {
namespace {

// A family that the project's setup installs.
const QString kFamily = QStringLiteral("DejaVu Sans");

// Any coverage above 0 counts as ink. Asked of the first and last rows, it shows that no blank row
// was left at either edge.
bool RowHasInk(const TextStrip& strip, int y) {
    for (int x = 0; x < strip.width; ++x) {
        if (strip.At(x, y) != 0)
            return true;
    }
    return false;
}

TEST(TextRaster, InstalledFontTextIsCrispAndCutToItsInkRows) {
    ASSERT_TRUE(FontFamilyInstalled(kFamily));
    ASSERT_TRUE(FontFamilyInstalled(kFamily.toUpper()));
    EXPECT_FALSE(FontFamilyInstalled(QStringLiteral("No Such Family 42")));

    const TextStrip strip = InstalledFontStrip(QStringLiteral("Hi"), kFamily, 12);
    ASSERT_GT(strip.width, 0);
    ASSERT_EQ(strip.coverage.size(), static_cast<std::size_t>(strip.width * strip.height));
    // Smoothing is not asked for here, so a pixel is either fully on or off.
    EXPECT_TRUE(std::all_of(strip.coverage.begin(), strip.coverage.end(),
                            [](auto v) { return v == 0 || v == 255; }));
    // Cap height of a 12-pixel font: more than half the em, and within it.
    EXPECT_GE(strip.height, 7);
    EXPECT_LE(strip.height, 12);
    EXPECT_TRUE(RowHasInk(strip, 0));
    EXPECT_TRUE(RowHasInk(strip, strip.height - 1));

    // Blanks keep their advance: the same ink rows, a wider strip.
    const TextStrip spaced = InstalledFontStrip(QStringLiteral(" Hi "), kFamily, 12);
    EXPECT_EQ(spaced.height, strip.height);
    EXPECT_GT(spaced.width, strip.width);
    EXPECT_EQ(spaced.At(0, 0), 0);  // the leading blank
}

TEST(TextRaster, AntiAliasingKeepsGreyLevelsOnlyWhenAskedFor) {
    const TextStrip smooth = InstalledFontStrip(QStringLiteral("Ov"), kFamily, 24, true);
    EXPECT_TRUE(std::any_of(smooth.coverage.begin(), smooth.coverage.end(),
                            [](auto v) { return v != 0 && v != 255; }));
}

TEST(TextRaster, NothingToDrawGivesAnEmptyStrip) {
    // Blanks have an advance but no ink, so three of them must give the same empty strip as no
    // text.
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        const TextStrip strip = InstalledFontStrip(text, kFamily, 12);
        EXPECT_EQ(strip.width * strip.height, 0) << text.size();
        EXPECT_TRUE(strip.coverage.empty());
    }
}

TEST(TextRaster, AVeryLongTextIsCutAtTheWidthLimit) {
    const TextStrip strip = InstalledFontStrip(QString(20000, QChar('W')), kFamily, 12);
    // The strip is cut to exactly the limit; the long text is not refused.
    EXPECT_EQ(strip.width, kMaxTextStripWidth);
}

}  // namespace
}  // namespace qmx
