/*
 * Shows the chip's settings as text and its received commands as a scrolling list. The constructor
 * builds the labels and the list; ShowChip then rewrites each label from the chip it is given and
 * ends in AppendCommands, which adds only the reports applied since the previous call. That
 * difference comes from the chip's running count, remembered in commandsShown_. The followNewest_
 * flag is shared by the scroll bar handlers and AppendCommands and decides whether the list moves
 * to new lines.
 */
#include "board_state_panel.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "chip_table.h"

namespace qmx::vboard {

QString PulldownText(int index) {
    static const std::array<const char*, 8> kItems{"None",   "0.5 KO", "1.0 KO", "2.0 KO",
                                                   "4.0 KO", "8.0 KO", "16 KO",  "32 KO"};
    // The chip keeps the received byte unchecked, so values up to 255 can arrive here; 8 is shown
    // as "code 8".
    if (index < 0 || index >= static_cast<int>(kItems.size()))
        return QStringLiteral("code %1").arg(index);
    return QString::fromLatin1(kItems[index]);
}

QString EvbModeText(int index) {
    static const std::array<const char*, 4> kItems{"GUI", "mode 1", "mode 2", "mode 3"};
    if (index < 0 || index >= static_cast<int>(kItems.size()))
        return QStringLiteral("code %1").arg(index);
    return QString::fromLatin1(kItems[index]);
}

QString AbmStateText(AbmState state) {
    switch (state) {
        case AbmState::Started:
            return QStringLiteral("started");
        case AbmState::Cleared:
            return QStringLiteral("cleared");
        case AbmState::Reset:
            return QStringLiteral("reset");
        case AbmState::Idle:
            // Leaves the switch for the common return, which also covers a value outside the
            // enumerators.
            break;
    }
    return QStringLiteral("idle");
}

BoardStatePanel::BoardStatePanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* board = new QGroupBox(tr("Board"), this);
    auto* form = new QFormLayout(board);
    form->setLabelAlignment(Qt::AlignRight);
    layout->addWidget(board);
    // Adds one form row and records its label in fields_ under the name without the colon.
    // FieldText searches for exactly that name, which is the translated text.
    auto add = [this, form](const QString& name) {
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(name + QLatin1Char(':'), value);
        fields_.append({name, value});
        return value;
    };
    connected_ = add(tr("Connected"));
    arrangement_ = add(tr("Arrangement"));
    evbMode_ = add(tr("EVB mode"));
    swxPulldown_ = add(tr("SWx pull-down"));
    csxPulldown_ = add(tr("CSx pull-down"));
    globalCurrent_ = add(tr("Global current"));
    autoBreath_ = add(tr("Auto breath"));
    audioSwitch_ = add(tr("Audio switch"));
    gain_ = add(tr("Audio gain"));
    sampleTime_ = add(tr("Sample time"));

    auto* received = new QGroupBox(tr("Received commands"), this);
    auto* receivedLayout = new QVBoxLayout(received);
    commands_ = new QListWidget(received);
    // Lets the view assume one height for all lines; every entry is a single line in the same
    // font.
    commands_->setUniformItemSizes(true);
    commands_->setSelectionMode(QAbstractItemView::NoSelection);
    // The fixed-width font keeps the padded times in AppendCommands aligned in a column.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    commands_->setFont(mono);
    receivedLayout->addWidget(commands_);
    // The stretch factor gives spare height to the command list, while the form keeps its own
    // size.
    layout->addWidget(received, 1);

    // Whether the list follows is the user's choice, read from where the scroll bar stands
    // whenever it moves: scrolled up, it stays; at the bottom, it follows. The range grows later
    // than the lines are added (the list lays itself out afterwards, and a horizontal scroll bar
    // that appears for a long line takes height), so a following list is put back at the bottom
    // whenever the range changes, not only when lines are added.
    QScrollBar* bar = commands_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { followNewest_ = value == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followNewest_)
            bar->setValue(maximum);
    });
}

QString BoardStatePanel::FieldText(const QString& field) const {
    for (const auto& [name, label] : fields_) {
        if (name == field)
            return label->text();
    }
    // An unknown field name gives a null string, which also compares as empty.
    return {};
}

void BoardStatePanel::ShowChip(const ChipState& chip) {
    const ChipInfo& info = Chip(ChipTypeFromArrangement(chip.arrangement()));
    connected_->setText(chip.connected() ? tr("yes") : tr("no"));
    // The model name is passed with its length, so it does not depend on a terminating zero.
    arrangement_->setText(QStringLiteral("%1 (code %2, %3 \u00d7 %4)")
                              .arg(QString::fromLatin1(info.model.data(), info.model.size()))
                              .arg(chip.arrangement())
                              .arg(chip.rows())
                              .arg(chip.columns()));
    evbMode_->setText(EvbModeText(chip.evbMode()));
    swxPulldown_->setText(PulldownText(chip.swxPulldown()));
    csxPulldown_->setText(PulldownText(chip.csxPulldown()));
    globalCurrent_->setText(QStringLiteral("%1 / 255").arg(chip.globalCurrent()));
    // A chip without auto-breath shows "none" even if an ABM command has changed its state.
    autoBreath_->setText(chip.hasAutoBreath() ? AbmStateText(chip.abmState()) : tr("none"));
    audioSwitch_->setText(chip.audioSwitch() != 0 ? tr("on") : tr("off"));
    gain_->setText(QStringLiteral("%1 dB").arg(chip.gainDb()));
    // Shows the factor, not the product: a sample time of 5 reads as 5 times 77 µs.
    sampleTime_->setText(QStringLiteral("%1 \u00d7 77 \u00b5s").arg(chip.sampleTime()));
    AppendCommands(chip);
}

void BoardStatePanel::AppendCommands(const ChipState& chip) {
    const auto& history = chip.history();
    // The minimum keeps the unsigned subtraction from wrapping when the chip's count is below the
    // one remembered; such a call adds nothing and takes over the lower count. With 10 shown and
    // 13 applied, 3 are fresh.
    const std::uint64_t fresh = chip.appliedCount() - std::min(commandsShown_, chip.appliedCount());
    commandsShown_ = chip.appliedCount();
    if (fresh == 0)
        return;
    // Saved before lines are added and removed, because those changes can move the scroll bar and
    // make its handler overwrite followNewest_.
    const bool follow = followNewest_;
    // The history is bounded, so after a long gap there can be more fresh reports than entries;
    // the oldest of them are then left out of the list.
    const std::size_t count = std::min<std::size_t>(fresh, history.size());
    for (std::size_t i = history.size() - count; i < history.size(); ++i) {
        const CommandEntry& entry = history[i];
        // Time in seconds, right-aligned in 9 characters with 3 decimals: 1234567 microseconds
        // become "1.235" after four blanks.
        QString text = QStringLiteral("%1  %2")
                           .arg(static_cast<double>(entry.timeUs) / 1e6, 9, 'f', 3)
                           .arg(QString::fromStdString(entry.name));
        if (!entry.note.empty())
            text += QStringLiteral("  (%1)").arg(QString::fromStdString(entry.note));
        // Constructing the item with the list as its parent appends it and gives the list
        // ownership.
        auto* item = new QListWidgetItem(text, commands_);
        item->setToolTip(text);
    }
    while (commands_->count() > kCommandListLimit)
        delete commands_->takeItem(0);
    if (follow) {
        commands_->scrollToBottom();
        // Set again after scrolling, so that a scroll bar signal raised during the update cannot
        // end the following. Later range changes then still move the list to the bottom.
        followNewest_ = true;
    }
}

}  // namespace qmx::vboard
