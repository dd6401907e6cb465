// Undo history of the ABM page: mode assignments and Reset. A step holds the page's state before
// and after: the mode of every LED (PWM or ABM-1 to ABM-3) and the 21 parameter values. Undoing
// or redoing puts that state back on the page, in the ABM colours chosen at that time, and sends
// the rebuilt mode table as an assignment does. Commands such as the ABM reset are not repeated.
//
// The page's grid goes back to all-PWM whenever a chip is selected, so the history is emptied
// then, even when the same chip is chosen again.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <optional>
#include <vector>

#include "abm_encoding.h"

namespace qmx {

class CABMSForm;

struct AbmPageState {
    std::vector<int> modes;  // row-major LED mode codes of the page's grid
    AbmParameters parameters{};
    bool operator==(const AbmPageState&) const = default;
};

class CAbmHistory : public QObject {
    Q_OBJECT

public:
    static constexpr int kUndoLimit = 100;

    explicit CAbmHistory(CABMSForm* page, QObject* parent = nullptr);

    QUndoStack& Stack() { return stack_; }

    // A chip was selected: the history is emptied.
    void Clear();

    // The page's state now, and the page set to a state: grid, parameters when withParameters,
    // mode table rebuilt and sent.
    static AbmPageState Capture(const CABMSForm& page);
    static void Restore(CABMSForm& page, const AbmPageState& state, bool withParameters);

private:
    CABMSForm* page_;
    QUndoStack stack_;
    std::optional<std::pair<QString, AbmPageState>> pending_;
};

}  // namespace qmx
