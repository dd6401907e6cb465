// The virtual board's window: a line at the top with the board's name and chip, so that several
// board windows are told apart, the LED matrix of the emulated chip and a side panel with the
// board state and the received commands. It repaints when a new chip state arrives and, only
// while some LED breathes, about 30 times a second.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "chip_state.h"

class QLabel;

namespace qmx::vboard {

class BoardStatePanel;
class LedMatrixView;

class BoardWindow : public QWidget {
    Q_OBJECT
public:
    // `clock` gives the board's time in microseconds since it started (the time base of the
    // chip's ABM start); `frameIntervalMs` is the repaint period while breathing.
    BoardWindow(std::function<std::uint64_t()> clock, QWidget* parent = nullptr,
                int frameIntervalMs = 33);

    void ShowChip(const ChipState& chip);
    // The NAME the board goes by (its socket file's), shown with the chip at the top.
    void SetBoardName(const QString& name);

    QLabel* nameLine() const { return nameLine_; }
    LedMatrixView* matrix() const { return matrix_; }
    BoardStatePanel* panel() const { return panel_; }
    bool animating() const { return frameTimer_.isActive(); }

private:
    void Tick();
    void UpdateNameLine();

    std::function<std::uint64_t()> clock_;
    QString name_;
    int arrangement_ = 0;
    QLabel* nameLine_;
    LedMatrixView* matrix_;
    BoardStatePanel* panel_;
    QTimer frameTimer_;
};

}  // namespace qmx::vboard
