// The ABM page: assigns every LED to PWM control or to one of the chip's three auto-breath modes
// (drawn on the grid in the colour of that ABM), chooses the three ABM colours, sets each ABM's
// breathing parameters and starts, clears or resets the chip's auto-breath function.
#pragma once

#include <QWidget>
#include <array>
#include <chrono>

#include "abm_encoding.h"
#include "color_ref.h"
#include "pacing.h"

class QComboBox;
class QKeyEvent;
class QPushButton;

namespace qmx {

class AbmLoopTimeBox;
class CColorGrid;
class CGridView;
class CColorLabel;
class CHUSBUtils;

class CABMSForm : public QWidget {
    Q_OBJECT

public:
    // Parameter columns of one ABM row, in the order of the parameter block.
    static constexpr int COLUMN_T1 = 0;
    static constexpr int COLUMN_T2 = 1;
    static constexpr int COLUMN_T3 = 2;
    static constexpr int COLUMN_T4 = 3;
    static constexpr int COLUMN_START = 4;
    static constexpr int COLUMN_STOP = 5;
    static constexpr int LIST_COLUMNS = 6;
    static constexpr int ABM_COUNT = 3;

    explicit CABMSForm(QWidget* parent = nullptr);

    // The link the page sends through (the process-wide one unless a test gives another).
    void SetLink(CHUSBUtils* link) { link_ = link; }
    // Pause after each mode table segment (10 ms); it paces the board.
    void SetSegmentPause(std::chrono::milliseconds pause) { segmentPause_ = pause; }

    // Rebuilds the grid with the chip's matrix; every LED goes back to PWM control.
    void SetGridSize(int rows, int columns);
    // Rebuilds the ABM mode table of the current chip type from the grid and the ABM colours.
    void UpdateModeTable();
    // Sends the ABM mode table of the current chip type, segment by segment: each waits for the
    // pending write without handling events and is followed by the segment pause.
    void SendModeTable();

    void LoadDefaultParameters();
    void LoadClearParameters();
    // The 21 values of the parameter block: list indices and loop time positions, ABM-1 first.
    AbmParameters Parameters() const;

    void OnStart();
    void OnClear();
    void OnReset();
    // Colour dialog for ABM n (0..2), refusing a colour another ABM has.
    void ChangeAbmColor(int abm);
    // Runs the ABMS Setting dialog for the grid's selection and applies the chosen mode.
    void OnGridSelected();

    std::array<ColorRef, 3> AbmColors() const;
    // What a grid colour stands for: "ABM 1" to "ABM 3", or "PWM control" for black.
    QString DescribeMode(ColorRef color) const;

    CColorGrid* Grid() const { return grid_; }
    // The scroll area the grid is shown in.
    CGridView* GridView() const { return gridView_; }
    CColorLabel* ColorLabel(int abm) const { return labels_[abm]; }
    QComboBox* ParameterList(int abm, int column) const { return lists_[abm][column]; }
    AbmLoopTimeBox* LoopTimeBox(int abm) const { return loopTimes_[abm]; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* ClearButton() const { return clear_; }
    QPushButton* ResetButton() const { return reset_; }

signals:
    // A mode assignment or Reset is about to change the LEDs' modes ("Assign mode", "Reset");
    // ModesEdited follows once the grid shows the result.
    void ModeEditStarting(const QString& name);
    void ModesEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CHUSBUtils& Link() const;
    QWidget* BuildColorGroup();
    QWidget* BuildParameterGroup();
    void LoadParameters(const std::array<int, ABM_FIELDS_PER_MODE>& settings);

    CHUSBUtils* link_ = nullptr;
    CColorGrid* grid_ = nullptr;
    CGridView* gridView_ = nullptr;
    std::array<CColorLabel*, ABM_COUNT> labels_{};
    std::array<std::array<QComboBox*, LIST_COLUMNS>, ABM_COUNT> lists_{};
    std::array<AbmLoopTimeBox*, ABM_COUNT> loopTimes_{};
    QPushButton* start_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* reset_ = nullptr;
    std::chrono::milliseconds segmentPause_ = kModeSegmentPause;
};

}  // namespace qmx

using qmx::CABMSForm;
