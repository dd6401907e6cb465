/*
 * Builds the page for the LED modes and their parameters and turns its input into commands for the
 * link. The mode of an LED is kept as the colour of its grid cell, where 0 means PWM, so the three
 * label colours must differ from each other. UpdateModeTable translates cell colours into the mode
 * table and SendModeTable uploads that table, which fixes their order. Mode edits emit
 * ModeEditStarting before the change and ModesEdited after it, so that a listener can capture both
 * states.
 */
#include "abms_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "abm_loop_time_box.h"
#include "abms_setting.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "color_label.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "grid_view.h"
#include "page_keys.h"
#include "user_prompts.h"

namespace qmx {

namespace {

// The START and STOP lists are sorted lists: the index that is sent is the index in sorted order,
// which for STOP puts "End of T1" first.
static_assert(std::ranges::is_sorted(kAbmStartTexts));
static_assert(std::ranges::is_sorted(kAbmStopTexts));

// Settings after Clear, in block order: every time at its shortest, START "T1", STOP "End of T3",
// loop time 0.
constexpr std::array<int, ABM_FIELDS_PER_MODE> kAbmClearSettings{0, 0, 0, 0, 0, 1, 0};
// The loop time follows the six lists in a block of seven settings, so its index is 6.
constexpr int LOOP_TIME_FIELD = ABM_FIELDS_PER_MODE - 1;

// An item's index is the code sent for it. count may be less than the number of texts, which lets
// the T1 to T4 lists share one table with different lengths.
void AddItems(QComboBox* list, auto texts, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string_view text = texts[static_cast<std::size_t>(i)];
        list->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
}

QString AbmName(int abm) {
    return QStringLiteral("ABM %1").arg(abm + 1);
}

}  // namespace

CABMSForm::CABMSForm(QWidget* parent) : QWidget(parent) {
    grid_ = new CColorGrid(this);
    grid_->SetNotifyWindow(this);
    grid_->setAccessibleName(tr("LED grid"));
    grid_->setFocusPolicy(Qt::StrongFocus);
    grid_->SetCellDescriber([this](ColorRef color) { return DescribeMode(color); });
    connect(grid_, &CColorGrid::WM_COLORGRID_ONSELECTED, this, &CABMSForm::OnGridSelected);

    start_ = new QPushButton(QStringLiteral("&Start"), this);
    clear_ = new QPushButton(QStringLiteral("&Clear"), this);
    reset_ = new QPushButton(QStringLiteral("&Reset"), this);
    // In a dialog Qt makes push buttons auto-default, so that Enter in a field could press one.
    for (QPushButton* button : {start_, clear_, reset_}) {
        button->setAutoDefault(false);
    }
    connect(start_, &QPushButton::clicked, this, &CABMSForm::OnStart);
    connect(clear_, &QPushButton::clicked, this, &CABMSForm::OnClear);
    connect(reset_, &QPushButton::clicked, this, &CABMSForm::OnReset);

    auto* buttons = new QHBoxLayout;
    // The stretches share the free width one to three: of 80 spare pixels 20 go left of the
    // buttons and 60 right.
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(clear_);
    buttons->addWidget(reset_);
    buttons->addStretch(3);

    auto* right = new QVBoxLayout;
    right->addWidget(BuildColorGroup());
    right->addWidget(BuildParameterGroup());
    right->addLayout(buttons);
    right->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    gridView_ = new CGridView(grid_, this);
    layout->addWidget(gridView_, 0, Qt::AlignTop);
    layout->addLayout(right, 1);

    // The labels and lists exist only after the two Build functions have run, so colours and
    // parameters are set last.
    for (int abm = 0; abm < ABM_COUNT; ++abm) {
        labels_[abm]->SetColor(kAbmInitialColors[abm]);
    }
    LoadDefaultParameters();
}

QWidget* CABMSForm::BuildColorGroup() {
    auto* group = new QGroupBox(QStringLiteral("ABM Color"), this);
    auto* layout = new QHBoxLayout(group);
    for (int abm = 0; abm < ABM_COUNT; ++abm) {
        layout->addWidget(new QLabel(AbmName(abm), group));
        labels_[abm] = new CColorLabel(group);
        labels_[abm]->setAccessibleName(AbmName(abm) + QStringLiteral(" Color"));
        labels_[abm]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        labels_[abm]->setCursor(Qt::PointingHandCursor);
        labels_[abm]->setMinimumSize(60, 22);
        // The index is captured by value, so each label keeps its own after the loop has moved on.
        connect(labels_[abm], &CColorLabel::clicked, this, [this, abm] { ChangeAbmColor(abm); });
        layout->addWidget(labels_[abm]);
        layout->addSpacing(12);
    }
    layout->addStretch(1);
    return group;
}

QWidget* CABMSForm::BuildParameterGroup() {
    auto* group = new QGroupBox(QStringLiteral("ABM Parameters"), this);
    auto* layout = new QGridLayout(group);
    const char* captions[] = {"T1", "T2", "T3", "T4", "START", "STOP", "Loop Time"};
    for (int column = 0; column < ABM_FIELDS_PER_MODE; ++column) {
        layout->addWidget(new QLabel(QString::fromLatin1(captions[column]), group), 0, column + 1,
                          Qt::AlignHCenter);
    }
    // Row 0 holds the captions and column 0 the names, so a field sits one further down and right
    // than its indexes: abm 1, column 2 goes to row 2, column 3.
    for (int abm = 0; abm < ABM_COUNT; ++abm) {
        const int row = abm + 1;
        layout->addWidget(new QLabel(AbmName(abm), group), row, 0);
        for (int column = 0; column < LIST_COLUMNS; ++column) {
            auto* list = new QComboBox(group);
            switch (column) {
                case COLUMN_T4:
                    AddItems(list, kAbmTimeTexts, ABM_T4_CODE_COUNT);
                    break;
                case COLUMN_START:
                    AddItems(list, kAbmStartTexts, static_cast<int>(kAbmStartTexts.size()));
                    break;
                case COLUMN_STOP:
                    AddItems(list, kAbmStopTexts, static_cast<int>(kAbmStopTexts.size()));
                    break;
                default:
                    AddItems(list, kAbmTimeTexts, ABM_T123_CODE_COUNT);
                    break;
            }
            // The row and the column header name the list together; screen readers get that
            // name from a label of its own (not shown: the grid's headers show it), so that the
            // list's own name stays its current item.
            auto* name = new QLabel(
                AbmName(abm) + QLatin1Char(' ') + QString::fromLatin1(captions[column]), group);
            name->setBuddy(list);
            name->hide();
            lists_[abm][column] = list;
            layout->addWidget(list, row, column + 1);
        }
        loopTimes_[abm] = new AbmLoopTimeBox(group);
        loopTimes_[abm]->setAccessibleName(AbmName(abm) + QStringLiteral(" Loop Time"));
        layout->addWidget(loopTimes_[abm], row, LIST_COLUMNS + 1);
    }
    return group;
}

CHUSBUtils& CABMSForm::Link() const {
    return link_ != nullptr ? *link_ : *CHUSBUtils::GetInstance();
}

QString CABMSForm::DescribeMode(ColorRef color) const {
    for (int abm = 0; abm < ABM_COUNT; ++abm) {
        // The constructor gives the grid this function before BuildColorGroup has made the labels,
        // hence the null test.
        if (labels_[abm] != nullptr && labels_[abm]->GetColor() == color)
            return AbmName(abm);
    }
    return color == 0 ? QStringLiteral("PWM control") : ToQColor(color).name();
}

// The position in the array plus 1 is the mode number, which CAbmHistory relies on when it
// converts colours.
std::array<ColorRef, 3> CABMSForm::AbmColors() const {
    return {labels_[0]->GetColor(), labels_[1]->GetColor(), labels_[2]->GetColor()};
}

void CABMSForm::SetGridSize(int rows, int columns) {
    grid_->SetGridSize(rows, columns);
}

// --- Parameters --------------------------------------------------------------------------------

void CABMSForm::LoadParameters(const std::array<int, ABM_FIELDS_PER_MODE>& settings) {
    for (int abm = 0; abm < ABM_COUNT; ++abm) {
        for (int column = 0; column < LIST_COLUMNS; ++column) {
            lists_[abm][column]->setCurrentIndex(settings[column]);
        }
        loopTimes_[abm]->setValue(settings[LOOP_TIME_FIELD]);
    }
}

void CABMSForm::LoadDefaultParameters() {
    LoadParameters(kAbmDefaultSettings);
}

void CABMSForm::LoadClearParameters() {
    LoadParameters(kAbmClearSettings);
}

AbmParameters CABMSForm::Parameters() const {
    AbmParameters values{};
    std::size_t n = 0;
    for (int abm = 0; abm < ABM_COUNT; ++abm) {
        for (int column = 0; column < LIST_COLUMNS; ++column) {
            // currentIndex is -1 while a list has no selection, and 0 is used then. Values lie in
            // blocks of seven, so abm 1, column 2 is at index 9.
            values[n++] = std::max(lists_[abm][column]->currentIndex(), 0);
        }
        // Position also sees a number typed but not yet entered, which value() would miss because
        // keyboard tracking is off.
        values[n++] = loopTimes_[abm]->Position();
    }
    return values;
}

// --- Buttons -------------------------------------------------------------------------------------

void CABMSForm::OnStart() {
    Link().SendCommand(BuildCommand(CMD_ABM_START, BuildAbmParameters(Parameters())), true, true,
                       false);
}

void CABMSForm::OnClear() {
    // Clear changes the parameters and leaves the grid alone. It emits no edit signals, so it
    // makes no undo step.
    LoadClearParameters();
    Link().SendCommand(BuildCommand(CMD_ABM_CLEAR, ""), true, true, false);
}

void CABMSForm::OnReset() {
    // Emitted before anything changes; after LoadDefaultParameters the captured state would
    // already hold the defaults.
    emit ModeEditStarting(QStringLiteral("Reset"));
    LoadDefaultParameters();
    grid_->SetAllColor(0);
    emit ModesEdited();
    Link().SendCommand(BuildCommand(CMD_ABM_RESET, ""), true, true, false);
}

// --- Colours and modes ---------------------------------------------------------------------------

void CABMSForm::ChangeAbmColor(int abm) {
    const ColorRef old = labels_[abm]->GetColor();
    const std::optional<std::uint32_t> chosen = CurrentPrompts().ChooseColor(old);
    if (!chosen)
        return;
    const ColorRef color = *chosen;
    // Two modes of one colour could not be told apart in the grid, so a clash is refused before
    // the label or a cell is touched.
    for (int other = 0; other < ABM_COUNT; ++other) {
        if (other == abm || labels_[other]->GetColor() != color)
            continue;
        CurrentPrompts().ShowMessage(
            QStringLiteral("Color of ABMS%1 cannot be same as ABMS%2.").arg(abm + 1).arg(other + 1),
            QStringLiteral("Change ABMS%1 color").arg(abm + 1), PromptIcon::None,
            PromptButtons::Ok);
        return;
    }
    labels_[abm]->SetColor(color);
    // Cells of this mode must take the new colour before the table is rebuilt, or they would match
    // none of the three colours and lose their mode.
    grid_->ReplaceColor(old, color);
    UpdateModeTable();
}

void CABMSForm::OnGridSelected() {
    CABMSSetting dialog;
    if (CurrentPrompts().RunModal(dialog) == QDialog::Accepted) {
        const int mode = dialog.Result();
        // Comes after the dialog is accepted, so cancelling leaves no pending edit.
        emit ModeEditStarting(QStringLiteral("Assign mode"));
        // Mode numbers start at 1 and labels at 0, so mode 2 paints with labels_[1]. This needs
        // the selection, which is therefore cleared last.
        grid_->SetSelectedColor(mode == LED_MODE_PWM ? ColorRef{0} : labels_[mode - 1]->GetColor());
        emit ModesEdited();
        UpdateModeTable();
        SendModeTable();
    }
    grid_->ClearSelection();
}

void CABMSForm::UpdateModeTable() {
    ModeTables().UpdateFromColors(
        CurrentChipType(),
        [this](int row, int column) -> std::uint32_t {
            // A position asked for beyond the grid counts as PWM.
            if (row >= grid_->RowCount() || column >= grid_->ColumnCount())
                return 0;
            return grid_->GetRow(row).GetCell(column).GetColor();
        },
        AbmColors());
}

void CABMSForm::SendModeTable() {
    // One job: the link writes the segments in order with the pause after each; a table queued
    // and not yet started is replaced by this newer one.
    std::vector<SendStep> steps;
    // The loop keeps the temporary list alive, so its strings can be moved out. The segments come
    // from the stored table and not from the grid, so UpdateModeTable has to run first after a
    // change.
    for (std::string& text : BuildDataCommands(CMD_ABM_MODE_DATA))
        steps.push_back({std::move(text), std::chrono::milliseconds(0), segmentPause_});
    Link().SendSeries(SendJobKind::ModeTableUpload, std::move(steps), true, true);
}

void CABMSForm::keyPressEvent(QKeyEvent* event) {
    if (SwallowEnterAndEscape(event))
        return;
    QWidget::keyPressEvent(event);
}

}  // namespace qmx
