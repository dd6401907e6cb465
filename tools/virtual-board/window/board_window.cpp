/*
 * Lays out the window and hands each chip snapshot to the matrix view and the side panel.
 * ShowChip() and Tick() each read the clock once and use that reading both for drawing and for
 * deciding whether the frame timer runs on. The name line combines the board name with the chip's
 * arrangement, so both SetBoardName() and a changed arrangement rewrite it.
 */
#include "board_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "board_state_panel.h"
#include "chip_table.h"
#include "led_matrix_view.h"

namespace qmx::vboard {

BoardWindow::BoardWindow(std::function<std::uint64_t()> clock, QWidget* parent, int frameIntervalMs)
    : QWidget(parent), clock_(std::move(clock)) {
    auto* outer = new QVBoxLayout(this);
    nameLine_ = new QLabel(this);
    QFont bold = nameLine_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    nameLine_->setFont(bold);
    nameLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(nameLine_);
    auto* layout = new QHBoxLayout;
    outer->addLayout(layout, 1);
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
    if (chip.arrangement() != arrangement_) {
        arrangement_ = chip.arrangement();
        UpdateNameLine();
    }
    // start() on a running timer begins its interval again: a state arriving 20 ms into a 33 ms
    // frame puts the next tick 33 ms after that state. The matrix has just received the current
    // time, so the picture does not lag.
    if (chip.IsBreathing(now))
        frameTimer_.start();
    else
        frameTimer_.stop();
}

void BoardWindow::SetBoardName(const QString& name) {
    name_ = name;
    UpdateNameLine();
}

void BoardWindow::UpdateNameLine() {
    const ChipInfo& chip = Chip(ChipTypeFromArrangement(arrangement_));
    // Passing the size means the model text needs no terminating zero.
    const QString model = QString::fromLatin1(chip.model.data(), chip.model.size());
    const QString shape = QStringLiteral("%1 \u00d7 %2").arg(chip.rows).arg(chip.columns);
    nameLine_->setText(name_.isEmpty()
                           ? QStringLiteral("Chip %1 (%2)").arg(model, shape)
                           : QStringLiteral("%1 \u2013 chip %2 (%3)").arg(name_, model, shape));
}

void BoardWindow::Tick() {
    const std::uint64_t now = clock_();
    matrix_->SetTime(now);
    if (!matrix_->chip().IsBreathing(now))
        frameTimer_.stop();  // the last frame shows the stop point
}

}  // namespace qmx::vboard
