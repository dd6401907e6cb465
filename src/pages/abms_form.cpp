#include "abms_form.h"

#include <QHBoxLayout>

#include "abm_encoding.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "pacing.h"

namespace qmx {

CABMSForm::CABMSForm(QWidget* parent) : QWidget(parent) {
    grid_ = new CColorGrid(this);
    grid_->SetNotifyWindow(this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid_);
    layout->addStretch(1);
}

CHUSBUtils& CABMSForm::Link() const {
    return link_ != nullptr ? *link_ : *CHUSBUtils::GetInstance();
}

void CABMSForm::SetGridSize(int rows, int columns) {
    grid_->SetGridSize(rows, columns);
}

void CABMSForm::UpdateModeTable() {
    ModeTables().UpdateFromColors(
        CurrentChipType(),
        [this](int row, int column) -> std::uint32_t {
            if (row >= grid_->RowCount() || column >= grid_->ColumnCount())
                return 0;
            return grid_->GetRow(row).GetCell(column).GetColor();
        },
        kAbmInitialColors);
}

void CABMSForm::SendModeTable() {
    CHUSBUtils& link = Link();
    for (const std::string& text : BuildDataCommands(CMD_ABM_MODE_DATA)) {
        link.WaitWhileBusy(kWriteWaitLimit);
        link.SendCommand(text, true, true, true);
        PauseMs(10);
    }
}

}  // namespace qmx
