#include "board_window.h"

#include <QHBoxLayout>

#include "board_state_panel.h"
#include "led_matrix_view.h"

namespace qmx::vboard {

BoardWindow::BoardWindow(std::function<std::uint64_t()> clock, QWidget* parent, int frameIntervalMs)
    : QWidget(parent), clock_(std::move(clock)) {
    auto* layout = new QHBoxLayout(this);
    matrix_ = new LedMatrixView(this);
    panel_ = new BoardStatePanel(this);
    panel_->setFixedWidth(300);
    layout->addWidget(matrix_, 1);
    layout->addWidget(panel_);
    frameTimer_.setInterval(frameIntervalMs);
    connect(&frameTimer_, &QTimer::timeout, this, &BoardWindow::Tick);
    ShowChip(ChipState());
}

void BoardWindow::ShowChip(const ChipState& chip) {
    const std::uint64_t now = clock_();
    matrix_->ShowChip(chip, now);
    panel_->ShowChip(chip);
    if (chip.IsBreathing(now))
        frameTimer_.start();
    else
        frameTimer_.stop();
}

void BoardWindow::Tick() {
    const std::uint64_t now = clock_();
    matrix_->SetTime(now);
    if (!matrix_->chip().IsBreathing(now))
        frameTimer_.stop();  // the last frame shows the stop point
}

}  // namespace qmx::vboard
