/*
 * Records edits of the page as pairs of states and puts them back on undo and redo.
 * ModeEditStarting stores the state before the edit in pending_, and ModesEdited captures the
 * state after it and pushes both as one command, so the page has to emit the two signals around
 * the change. Restore writes a state to the widgets and sends the mode table.
 */
#include "abm_undo.h"

#include <QComboBox>
#include <QUndoCommand>
#include <algorithm>

#include "abm_loop_time_box.h"
#include "abms_form.h"
#include "color_grid.h"

namespace qmx {

namespace {

class AbmPageCommand : public QUndoCommand {
public:
    AbmPageCommand(const QString& name, CABMSForm* page, AbmPageState before, AbmPageState after)
        : QUndoCommand(name), page_(page), before_(std::move(before)), after_(std::move(after)) {}

    // The parameters are put back only by a step that changed them (Reset), so that undoing a
    // mode assignment keeps the parameters the user has set since.
    void undo() override {
        CAbmHistory::Restore(*page_, before_, before_.parameters != after_.parameters);
    }
    void redo() override {
        // The first redo is the edit the page has just made.
        if (done_)
            CAbmHistory::Restore(*page_, after_, before_.parameters != after_.parameters);
        done_ = true;
    }

private:
    // Not owned; the page must outlive the commands on the stack.
    CABMSForm* page_;
    AbmPageState before_;
    AbmPageState after_;
    bool done_ = false;
};

}  // namespace

CAbmHistory::CAbmHistory(CABMSForm* page, QObject* parent) : QObject(parent), page_(page) {
    // Qt accepts a limit only while the stack is empty.
    stack_.setUndoLimit(kUndoLimit);
    connect(page_, &CABMSForm::ModeEditStarting, this,
            [this](const QString& name) { pending_.emplace(name, Capture(*page_)); });
    connect(page_, &CABMSForm::ModesEdited, this, [this] {
        if (!pending_)
            return;
        auto [name, before] = std::move(*pending_);
        pending_.reset();
        AbmPageState after = Capture(*page_);
        // An edit that changed nothing leaves no step to undo.
        if (after != before)
            stack_.push(new AbmPageCommand(name, page_, std::move(before), std::move(after)));
    });
}

void CAbmHistory::Clear() {
    pending_.reset();
    stack_.clear();
}

AbmPageState CAbmHistory::Capture(const CABMSForm& page) {
    AbmPageState state;
    const CColorGrid& grid = *page.Grid();
    const auto colors = page.AbmColors();
    for (int r = 0; r < grid.RowCount(); ++r) {
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            const ColorRef color = grid.GetRow(r).GetCell(c).GetColor();
            const auto abm = std::find(colors.begin(), colors.end(), color);
            // Stores a mode number instead of the colour, so a step stays valid when the colours
            // change later: the second colour gives 2, a colour of no mode gives 0.
            state.modes.push_back(abm == colors.end() ? 0
                                                      : static_cast<int>(abm - colors.begin()) + 1);
        }
    }
    state.parameters = page.Parameters();
    return state;
}

void CAbmHistory::Restore(CABMSForm& page, const AbmPageState& state, bool withParameters) {
    CColorGrid& grid = *page.Grid();
    const auto colors = page.AbmColors();
    std::size_t i = 0;
    for (int r = 0; r < grid.RowCount(); ++r) {
        for (int c = 0; c < grid.ColumnCount() && i < state.modes.size(); ++c, ++i) {
            const int mode = state.modes[i];
            grid.GetRow(r).GetCell(c).SetColor(
                mode >= 1 && mode <= 3 ? colors[static_cast<std::size_t>(mode - 1)] : 0);
        }
    }
    grid.update();
    std::size_t n = 0;
    // The order must match CABMSForm::Parameters: for each mode its lists, then its loop time.
    for (int abm = 0; abm < CABMSForm::ABM_COUNT && withParameters; ++abm) {
        for (int column = 0; column < CABMSForm::LIST_COLUMNS; ++column)
            page.ParameterList(abm, column)->setCurrentIndex(state.parameters[n++]);
        page.LoopTimeBox(abm)->setValue(state.parameters[n++]);
    }
    // The upload takes the rebuilt table, so the order of these two calls matters.
    page.UpdateModeTable();
    page.SendModeTable();
}

}  // namespace qmx
