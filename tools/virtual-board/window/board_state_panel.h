// The side panel of the virtual board's window: the board settings the chip has received, as a
// form, and a scrolling list of the last received commands by name that keeps its newest line in
// view while the user has not scrolled up.
#pragma once

#include <QWidget>
#include <cstdint>

#include "chip_state.h"

class QLabel;
class QListWidget;

namespace qmx::vboard {

class BoardStatePanel : public QWidget {
    Q_OBJECT
public:
    // The command list keeps at most this many entries, the newest at the bottom.
    static constexpr int kCommandListLimit = 200;

    explicit BoardStatePanel(QWidget* parent = nullptr);

    void ShowChip(const ChipState& chip);

    QListWidget* commandList() const { return commands_; }
    // The list shows its newest line as lines come, until the user scrolls up; scrolled back to
    // the bottom it follows again.
    bool followsNewest() const { return followNewest_; }
    // The text the form shows for a field ("Connected", "Global current", ...); empty if none.
    QString FieldText(const QString& field) const;

private:
    void AppendCommands(const ChipState& chip);

    QList<QPair<QString, QLabel*>> fields_;
    QLabel* connected_;
    QLabel* arrangement_;
    QLabel* evbMode_;
    QLabel* swxPulldown_;
    QLabel* csxPulldown_;
    QLabel* globalCurrent_;
    QLabel* autoBreath_;
    QLabel* audioSwitch_;
    QLabel* gain_;
    QLabel* sampleTime_;
    QListWidget* commands_;
    std::uint64_t commandsShown_ = 0;  // the chip's appliedCount() at the last update
    bool followNewest_ = true;
};

// Texts of the settings the panel shows.
QString PulldownText(int index);
QString EvbModeText(int index);
QString AbmStateText(AbmState state);

}  // namespace qmx::vboard
