// Shows the drawn controls as the PWM page uses them: a 12 x 16 grid with some colours, the
// navigation bar with its ten items and a colour label. A selection on the grid opens the LED
// Setting dialog and colours the cells with the chosen PWM value (in the blue byte); a click on
// the label cycles its colour. The bar's clicks are written to the label's text.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <array>

#include "bar_pictures.h"
#include "color_grid.h"
#include "color_label.h"
#include "eight_step_pwm.h"
#include "led_setting_dialog.h"
#include "search_bar.h"

namespace {

using namespace qmx;

void SetUpBar(CSearchBar& bar, QWidget* page) {
    const ColorRef face = FromQColor(page->palette().color(QPalette::Button));
    bar.SetItemCount(10);
    bar.SetNotifyWindow(page);
    bar.SetBackColor(face);
    bar.SetMargins(5, 20, 1, 5);
    bar.GetItem(0).SetText("Frame# 1");
    bar.GetItem(0).SetWidth(65);
    bar.GetItem(1).SetType(CSearchBarItem::TYPE_SEPARATOR);
    struct Button {
        int index, bitmap, disabled;
        const char* tip;
    };
    const std::array<Button, 7> buttons{{
        {2, BAR_PICTURE_FIRST, BAR_PICTURE_FIRST_DISABLED, "First"},
        {3, BAR_PICTURE_PREVIOUS, BAR_PICTURE_PREVIOUS_DISABLED, "Previous"},
        {4, BAR_PICTURE_PLAY, 0, "Play/Stop"},
        {5, BAR_PICTURE_NEXT, BAR_PICTURE_NEXT_DISABLED, "Next"},
        {6, BAR_PICTURE_LAST, BAR_PICTURE_LAST_DISABLED, "Last"},
        {8, BAR_PICTURE_COPY, 0, "Copy"},
        {9, BAR_PICTURE_PASTE, BAR_PICTURE_PASTE_DISABLED, "Paste"},
    }};
    for (const Button& b : buttons) {
        bar.GetItem(b.index).SetBitmap(b.bitmap);
        bar.GetItem(b.index).SetDisabledBitmap(b.disabled);
        bar.GetItem(b.index).SetToolTip(b.tip);
    }
    bar.GetItem(7).SetType(CSearchBarItem::TYPE_SEPARATOR);
    bar.GetItem(9).Enable(false);
    bar.SetBottomLineColor(face);
}

ColorRef PwmColor(int value) {
    return static_cast<ColorRef>(value) << 16;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("QMX40XX drawn controls");

    auto* grid = new CColorGrid(&window);
    grid->SetNotifyWindow(&window);
    grid->SetGridSize(12, 16);
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 16; ++c) {
            grid->GetRow(r).GetCell(c).SetColor(PwmColor((r * 16 + c) * 255 / 191));
        }
    }
    grid->GetRow(2).GetCell(3).SetColor(MakeColorRef(255, 0, 0));
    grid->GetRow(2).GetCell(4).SetColor(MakeColorRef(0, 255, 0));

    auto* bar = new CSearchBar(&window);
    SetUpBar(*bar, &window);

    auto* label = new CColorLabel(&window);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->SetColor(MakeColorRef(255, 0, 0));
    label->setMinimumSize(120, 22);

    QObject::connect(grid, &CColorGrid::WM_COLORGRID_ONSELECTED, grid, [grid] {
        CDlgSetting& dialog = CDlgSetting::Instance();
        if (dialog.DoModal() == QDialog::Accepted) {
            const int value = dialog.Mode() == CDlgSetting::MODE_256_STEPS
                                  ? dialog.Value()
                                  : kEightStepPwm[static_cast<std::size_t>(dialog.Value())];
            grid->SetSelectedColor(PwmColor(value));
        }
        grid->ClearSelection();
    });
    QObject::connect(bar, &CSearchBar::WM_SEARCHBAR_ONITEMCLICK, label,
                     [label](int index, QPoint) { label->setText(QString("item %1").arg(index)); });
    QObject::connect(label, &CColorLabel::clicked, label, [label] {
        const ColorRef color = label->GetColor();
        label->SetColor(((color << 8) | (color >> 16)) & 0xFFFFFF);
    });

    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(new QLabel("ABM 1", &window));
    labelRow->addWidget(label);
    labelRow->addStretch(1);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    layout->addWidget(bar);
    layout->addLayout(labelRow);
    window.show();

    // QMX_DEMO_SELECT=1 drags over a few cells once the window is up, so that a screenshot shows
    // the band and the open LED Setting dialog.
    if (qEnvironmentVariableIntValue("QMX_DEMO_SELECT") == 1) {
        QTimer::singleShot(300, grid, [grid] {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(60, 60),
                              grid->mapToGlobal(QPointF(60, 60)), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(grid, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(160, 110),
                                grid->mapToGlobal(QPointF(160, 110)), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(grid, &release);
        });
    }
    return QApplication::exec();
}
