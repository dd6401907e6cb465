// The LED look: the level-to-colour curve, the pictures and GIFs drawn in it or one pixel per LED,
// the View menu item that puts the PWM grid in it (kept in the settings) and the exports that
// offer it.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>

#include "color_grid.h"
#include "decoded_gif.h"
#include "editor_fixture.h"
#include "frame_picture.h"
#include "gif_export.h"
#include "gif_export_dialog.h"
#include "led_look.h"
#include "led_look_switch.h"
#include "picture_export_dialog.h"

namespace qmx::test {
namespace {

double Linear(int encoded) {
    const double c = encoded / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The light of the green channel (the one the eye weighs most) between unlit and full, 0..1.
double ShownLight(int level) {
    const double dark = Linear(qGreen(kLedUnlitColor));
    return (Linear(qGreen(LedColor(level))) - dark) / (Linear(qGreen(kLedFullColor)) - dark);
}

TEST(LedLook, TheScreenGivesTheLightTheLedGivesSoLowLevelsShow) {
    EXPECT_EQ(LedColor(0), kLedUnlitColor);  // off is dark
    EXPECT_EQ(LedColor(255), kLedFullColor);
    EXPECT_EQ(LedColor(-5), LedColor(0));
    EXPECT_EQ(LedColor(300), LedColor(255));
    for (int level = 1; level < 256; ++level) {
        EXPECT_GE(qGray(LedColor(level)), qGray(LedColor(level - 1))) << level;
        EXPECT_LE(qGray(LedColor(level - 1)), qGray(kLedFullColor)) << level;  // 255 brightest
    }
    // Every low level is a step of its own.
    for (int level = 1; level <= 48; ++level)
        EXPECT_GT(qGray(LedColor(level)), qGray(LedColor(level - 1))) << level;
    // The light on screen is in proportion to the PWM level, as the LED's is.
    for (int level : {1, 8, 35, 64, 90, 128, 200})
        EXPECT_NEAR(ShownLight(level), level / 255.0, 0.006) << level;
    // The pair: 35 and 90 differ plainly.
    EXPECT_GE(qGray(LedColor(90)) - qGray(LedColor(35)), 40);
}

// Frame values 0, 35, 90, 255 in a 2 x 2 matrix.
const std::vector<std::uint8_t> kFour{0, 35, 90, 255};

TEST(LedLook, PicturesAreLitDiscsOnTheBoardWithoutLines) {
    const QImage picture = RenderFramePicture(kFour, 2, 2, PictureStyle{PictureLook::Led, 25});
    ASSERT_EQ(picture.size(), RenderFramePicture(kFour, 2, 2, 25).size());
    for (int i = 0; i < 4; ++i) {
        const QPoint centre(kPictureMargin + 25 * (i % 2) + 12, kPictureMargin + 25 * (i / 2) + 12);
        EXPECT_EQ(picture.pixel(centre), LedColor(kFour[i])) << i;
    }
    // Cell corners, the margin and where grid lines would be: the board.
    for (QPoint board : {QPoint(0, 0), QPoint(kPictureMargin, kPictureMargin),
                         QPoint(kPictureMargin + 25, kPictureMargin + 12),
                         QPoint(kPictureMargin + 12, kPictureMargin + 25)})
        EXPECT_EQ(picture.pixel(board), kLedBoardColor) << board.x() << "," << board.y();
}

TEST(LedLook, OnePixelPerLedInEitherLook) {
    for (PictureLook look : {PictureLook::Grid, PictureLook::Led}) {
        SCOPED_TRACE(static_cast<int>(look));
        const QImage picture = RenderFramePicture(kFour, 2, 2, PictureStyle{look, 25, true});
        ASSERT_EQ(picture.size(), QSize(2, 2));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(picture.pixel(i % 2, i / 2), LedPixel(kFour[i], look)) << i;
    }
    EXPECT_EQ(LedPixel(90, PictureLook::Grid), qRgb(0, 0, 90));
}

// 192 different levels in one frame: the LED look's GIF frames still fit one colour table each,
// and one pixel per LED gives a GIF as large as the matrix.
TEST(LedLook, AnimatedGifInTheLedLookAndOnePixelPerLed) {
    CFrameStore store;
    for (int f = 0; f < 2; ++f) {
        auto values = store.Frame(0, f);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint8_t>(i + static_cast<std::size_t>(f) * 40);
    }
    struct Case {
        bool pixelPerLed;
        int cell;
        QSize size;
    };
    for (const Case& c :
         {Case{false, 9, QSize(10 + 16 * 9, 10 + 12 * 9)}, Case{true, 25, QSize(16, 12)}}) {
        SCOPED_TRACE(c.pixelPerLed);
        GifExportOptions options{2, 6, c.cell};
        options.look = PictureLook::Led;
        options.pixelPerLed = c.pixelPerLed;
        QString error;
        const auto bytes = EncodeAnimatedGif(store, 0, options, error);
        ASSERT_TRUE(bytes) << error.toStdString();
        const DecodedGif gif = DecodeGif(QByteArray::fromStdString(*bytes));
        ASSERT_EQ(gif.frames.size(), 2u);
        EXPECT_EQ(gif.frames[1].size(), c.size);
        EXPECT_EQ(gif.frames[1],
                  RenderFramePicture(store.Frame(0, 1), 12, 16,
                                     PictureStyle{PictureLook::Led, c.cell, c.pixelPerLed}));
    }
}

class LedLookView : public EditorTest {
protected:
    QAction* LedLookItem() const {
        for (QAction* menu : form->menuBar()->actions()) {
            if (menu->menu() == nullptr || menu->text() != "&View")
                continue;
            for (QAction* item : menu->menu()->actions()) {
                if (item->text() == "&LED look")
                    return item;
            }
        }
        return nullptr;
    }
};

TEST_F(LedLookView, TheViewItemDrawsThePwmGridAsLedsAndIsKept) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("settings.ini");
    auto* ledLook = form->findChild<CLedLookSwitch*>();
    ASSERT_NE(ledLook, nullptr);
    ledLook->SetStore(std::make_unique<QSettings>(ini, QSettings::IniFormat));
    QAction* item = LedLookItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->shortcut().isEmpty());
    EXPECT_FALSE(item->isChecked());  // the grid's own painting stays the default

    form->show();
    CColorGrid& grid = *form->PwmPage()->Grid();
    FrameStore().Frame(0, 0)[0] = 35;
    ShowFrame(0);
    const auto pixel = [&grid](QPoint at) { return grid.grab().toImage().pixel(at); };
    const QRect cell = grid.CellRect(0, 0);
    const QPoint line(cell.right() + 1, cell.center().y());
    EXPECT_EQ(pixel(cell.center()), qRgb(0, 0, 35));
    EXPECT_EQ(pixel(line), qRgb(230, 230, 230));

    item->trigger();
    EXPECT_TRUE(grid.LedLook());
    EXPECT_EQ(pixel(cell.center()), LedColor(35));
    EXPECT_EQ(pixel(line), kLedBoardColor);
    EXPECT_EQ(pixel(grid.CellRect(0, 1).center()), LedColor(0));

    // The next start reads it back.
    CColorGrid other;
    QMenu menu;
    CLedLookSwitch next(&menu, &other);
    next.SetStore(std::make_unique<QSettings>(ini, QSettings::IniFormat));
    EXPECT_TRUE(next.IsOn());
    EXPECT_TRUE(other.LedLook());
}

TEST_F(LedLookView, PictureExportsOfferTheLookShownAndOnePixelPerLed) {
    Connect(2);  // 4048, 12 x 8
    FillPattern(1, 0, 3);
    LedLookItem()->trigger();
    QTemporaryDir dir;
    prompts.SetModalHandler([](QDialog& dialog) {
        auto& pictures = static_cast<CPictureExportDialog&>(dialog);
        EXPECT_EQ(pictures.StyleFields().LookBox()->currentIndex(), 1);  // the LED look
        pictures.ToSpin()->setValue(1);
        pictures.StyleFields().PixelPerLedCheck()->setChecked(true);
        return int(QDialog::Accepted);
    });
    prompts.QueueFileName(dir.filePath("tiny.png"));
    Edit().ExportPicturesAction()->trigger();
    ASSERT_TRUE(JobsDone());
    const QImage tiny(dir.filePath("tiny-000.png"));
    EXPECT_EQ(tiny.size(), QSize(8, 12));
    EXPECT_EQ(tiny.convertToFormat(QImage::Format_RGB32),
              RenderFramePicture(FrameStore().Frame(1, 0), 12, 8,
                                 PictureStyle{PictureLook::Led, 25, true}));

    prompts.SetModalHandler([](QDialog& dialog) {
        auto& gif = static_cast<CGifExportDialog&>(dialog);
        EXPECT_EQ(gif.StyleFields().LookBox()->currentIndex(), 1);
        gif.CountSpin()->setValue(1);
        gif.CellSpin()->setValue(5);
        return int(QDialog::Accepted);
    });
    prompts.QueueFileName(dir.filePath("led.gif"));
    Edit().ExportGifAction()->trigger();
    ASSERT_TRUE(JobsDone());
    QFile file(dir.filePath("led.gif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DecodedGif gif = DecodeGif(file.readAll());
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0], RenderFramePicture(FrameStore().Frame(1, 0), 12, 8,
                                                PictureStyle{PictureLook::Led, 5}));
}

}  // namespace
}  // namespace qmx::test
