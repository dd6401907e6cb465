/*
 * Turns pointer events on the grid into changes of the current frame. stroke_ holds the drawing in
 * progress from press to release. Pencil and fill write to the frame store straight away inside an
 * edit that stays open, while the other shapes are redrawn from the copy taken at the press and
 * reach the store in FinishStroke. Marquee events go to marquee_, which shares the upload path
 * here. Uploads pass through RequestUpload, which sends at once or leaves the work to a single
 * timer.
 */
#include "draw_controller.h"

#include <QString>
#include <algorithm>

#include "brightness_form.h"
#include "cell_marquee.h"
#include "chip_table.h"
#include "color_grid.h"
#include "frame_store.h"

namespace qmx {

namespace {

// Gives the name that BeginFrameEdit receives for a stroke; Point goes by the name of its tool,
// Pencil.
QString EditName(DrawShape shape) {
    switch (shape) {
        case DrawShape::Point:
            return QStringLiteral("Pencil");
        case DrawShape::Line:
            return QStringLiteral("Line");
        case DrawShape::Rectangle:
            return QStringLiteral("Rectangle");
        case DrawShape::FilledRectangle:
            return QStringLiteral("Filled rectangle");
        case DrawShape::Ellipse:
            return QStringLiteral("Ellipse");
        case DrawShape::FilledEllipse:
            return QStringLiteral("Filled ellipse");
        case DrawShape::Fill:
            return QStringLiteral("Fill");
        case DrawShape::Gradient:
            return QStringLiteral("Gradient");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// The shape a stroke of the tool draws; Select and Eyedropper draw none.
std::optional<DrawShape> ShapeOf(DrawTool tool) {
    switch (tool) {
        case DrawTool::Pencil:
            return DrawShape::Point;
        case DrawTool::Line:
            return DrawShape::Line;
        case DrawTool::Rectangle:
            return DrawShape::Rectangle;
        case DrawTool::FilledRectangle:
            return DrawShape::FilledRectangle;
        case DrawTool::Ellipse:
            return DrawShape::Ellipse;
        case DrawTool::FilledEllipse:
            return DrawShape::FilledEllipse;
        case DrawTool::Fill:
            return DrawShape::Fill;
        case DrawTool::Gradient:
            return DrawShape::Gradient;
        case DrawTool::Select:
        // Marquee draws no shape either: the pointer handlers pass its events to marquee_ before a
        // shape is asked for.
        case DrawTool::Marquee:
        case DrawTool::Eyedropper:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

CDrawController::CDrawController(CBrightnessForm* page, CColorGrid* grid, QObject* parent)
    : QObject(parent), page_(page), grid_(grid) {
    connect(grid_, &CColorGrid::CellPressed, this, &CDrawController::OnPressed);
    connect(grid_, &CColorGrid::CellMoved, this, &CDrawController::OnMoved);
    connect(grid_, &CColorGrid::CellReleased, this, &CDrawController::OnReleased);
    // One shot is enough, as RequestUpload starts the timer again when it needs it. The precise
    // type matters because the waits are only tens of milliseconds.
    uploadTimer_.setSingleShot(true);
    uploadTimer_.setTimerType(Qt::PreciseTimer);
    connect(&uploadTimer_, &QTimer::timeout, this, &CDrawController::OnUploadDue);
    // The callback puts the marquee's uploads under the same spacing as those of the strokes.
    marquee_ = new CCellMarquee(
        page, grid, [this] { RequestUpload(); }, this);
}

void CDrawController::SetTool(DrawTool tool) {
    if (tool == tool_)
        return;
    // Finishing a shape reads the marquee's selection through Target, so the stroke must end
    // before the marquee is switched.
    FinishStroke();
    marquee_->SetActive(tool == DrawTool::Marquee);
    tool_ = tool;
    grid_->SetMouseMode(tool == DrawTool::Select ? GridMouseMode::Select : GridMouseMode::Cells);
    emit ToolChanged(tool);
}

void CDrawController::SetBrightness(int pwm) {
    // Clamped before the comparison, so that 300 with the brightness already at 255 emits nothing.
    // The early return also ends the round trip with listeners that set the brightness again.
    pwm = std::clamp(pwm, 0, 255);
    if (pwm == brightness_)
        return;
    brightness_ = pwm;
    emit BrightnessChanged(pwm);
}

void CDrawController::SetOnionSkin(bool on) {
    onionSkin_ = on;
    UpdateOnionSkin();
}

void CDrawController::SetOnionFrames(OnionFrames frames) {
    onionFrames_ = frames;
    UpdateOnionSkin();
}

void CDrawController::SetOnionStrength(int percent) {
    onionStrength_ = std::clamp(percent, kOnionMin, kOnionMax);
    UpdateOnionSkin();
}

void CDrawController::OnFrameShown() {
    marquee_->OnFrameShown();
    const int frame = FrameStore().CurrentFrame();
    // The stroke's own frame shown afresh means its content was replaced from elsewhere (an undo
    // or redo): what the stroke drew is gone with it, so the stroke ends without an edit. Another
    // frame shown ends it at the next pointer event, with its edit.
    if (stroke_ && stroke_->frame == frame && stroke_->chipType == CurrentChipType())
        stroke_.reset();
    UpdateOnionSkin();
}

void CDrawController::UpdateOnionSkin() {
    const int frame = FrameStore().CurrentFrame();
    const int chipType = CurrentChipType();
    // Frame 0 has no previous frame and the last one no next. With Previous chosen on frame 0 both
    // flags are false, and the underlay is removed instead of being built from zeros.
    const bool previous = onionFrames_ != OnionFrames::Next && frame > 0;
    const bool next = onionFrames_ != OnionFrames::Previous && frame + 1 < FRAME_COUNT;
    if (!onionSkin_ || page_->IsPlaying() || (!previous && !next)) {
        if (grid_->HasUnderlay())
            grid_->SetUnderlay({});
        return;
    }
    const ChipInfo& chip = Chip(chipType);
    std::vector<std::uint8_t> values(static_cast<std::size_t>(chip.rows * chip.columns), 0);
    // A neighbour of -1 stands for one not wanted or not there. The values start at 0 and keep the
    // maximum, so 40 in one frame and 200 in the other give 200.
    for (const int neighbour : {previous ? frame - 1 : -1, next ? frame + 1 : -1}) {
        if (neighbour < 0)
            continue;
        const auto shown = FrameStore().Frame(chipType, neighbour);
        for (std::size_t i = 0; i < values.size() && i < shown.size(); ++i)
            values[i] = std::max(values[i], shown[i]);
    }
    std::vector<ColorRef> colors(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        colors[i] = ValueToColor(values[i]);
    grid_->SetUnderlay(std::move(colors), onionStrength_ / 100.0);
}

// The target only refers to the caller's vector, so the vector must outlive it and must not be
// resized meanwhile. Its cells are laid out row by row for the current chip.
DrawTarget CDrawController::Target(std::vector<std::uint8_t>& values) const {
    const ChipInfo& chip = Chip(CurrentChipType());
    DrawTarget target{std::span(values), chip.rows, chip.columns};
    // A selection limits every tool to its cells, as in pixel editors.
    if (const std::optional<CellRect> selection = marquee_->Selection()) {
        // Right and bottom are one past the last cell: left 2 and width 3 cover columns 2 to 4 and
        // give 5.
        target.limit =
            DrawLimit{selection->left, selection->top, selection->left + selection->width,
                      selection->top + selection->height};
    }
    return target;
}

// Returns a copy, so that drawing into it leaves the store alone until WriteCurrent.
std::vector<std::uint8_t> CDrawController::CurrentValues() const {
    const auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
    return {frame.begin(), frame.end()};
}

void CDrawController::WriteCurrent(const std::vector<std::uint8_t>& values) {
    auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
    // The smaller size bounds the copy, so neither side is overrun if the two differ.
    std::copy_n(values.begin(), std::min(values.size(), frame.size()), frame.begin());
}

// Colours the grid cells only and stores nothing, which is what lets shapes use it for previews.
// The values must hold a full frame of the current chip.
void CDrawController::ShowValues(const std::vector<std::uint8_t>& values) {
    const ChipInfo& chip = Chip(CurrentChipType());
    const int rows = std::min(chip.rows, grid_->RowCount());
    const int columns = std::min(chip.columns, grid_->ColumnCount());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The index steps by the chip's columns even when the grid has fewer: with 16 chip
            // columns, row 2 and column 3 is value 35.
            grid_->GetRow(r).GetCell(c).SetColor(
                ValueToColor(values[static_cast<std::size_t>(r * chip.columns + c)]));
        }
    }
    grid_->update();
}

DrawOperation CDrawController::ShapeOperation(const Stroke& stroke, GridPoint to) const {
    DrawOperation op{stroke.shape, stroke.anchor, to, stroke.value, 0};
    if (stroke.shape == DrawShape::Gradient) {
        // The drawing value at the press, 0 at the release; the right button the other way.
        op.value = stroke.value;
        op.toValue = 0;
        // At a brightness of 200 the left button ramps from 200 to 0. The right button's stroke
        // value is 0, so it ramps from 0 to 200.
        if (stroke.value == 0) {
            op.value = 0;
            op.toValue = static_cast<std::uint8_t>(brightness_);
        }
    }
    return op;
}

void CDrawController::OnPressed(int column, int row, Qt::MouseButton button) {
    const GridPoint cell{column, row};
    const ChipInfo& chip = Chip(CurrentChipType());
    if (tool_ == DrawTool::Marquee) {
        if (button == Qt::LeftButton)
            marquee_->Press(cell);
        return;
    }
    if (tool_ == DrawTool::Eyedropper) {
        const auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
        // Both coordinates are checked, since a column past the end would otherwise give an index
        // in the next row.
        if (column >= 0 && row >= 0 && column < chip.columns && row < chip.rows)
            SetBrightness(frame[static_cast<std::size_t>(row * chip.columns + column)]);
        return;
    }
    const std::optional<DrawShape> shape = ShapeOf(tool_);
    // A second button pressed during a stroke is ignored; the first stroke keeps its anchor and
    // value.
    if (!shape || stroke_)
        return;
    Stroke stroke;
    stroke.shape = *shape;
    stroke.value = static_cast<std::uint8_t>(button == Qt::RightButton ? 0 : brightness_);
    stroke.anchor = stroke.last = cell;
    stroke.chipType = CurrentChipType();
    stroke.frame = FrameStore().CurrentFrame();
    stroke.before = CurrentValues();
    stroke_ = std::move(stroke);

    if (*shape == DrawShape::Point || *shape == DrawShape::Fill) {
        // Drawn into the frame at once: one edit from here to the release.
        page_->BeginFrameEdit(EditName(*shape));
        std::vector<std::uint8_t> values = stroke_->before;
        // Both ends are the pressed cell, so a click without a move already draws.
        ApplyDrawing(Target(values), {*shape, cell, cell, stroke_->value, 0});
        WriteCurrent(values);
        ShowValues(values);
        RequestUpload();
        return;
    }
    // Drawn into a copy: the store keeps the old content until the release.
    std::vector<std::uint8_t> preview = stroke_->before;
    ApplyDrawing(Target(preview), ShapeOperation(*stroke_, cell));
    ShowValues(preview);
}

// The current frame or chip can change between two pointer events, so moves and releases ask here
// first. On a change, a pencil or fill stroke has its edit closed and a shape's preview is
// dropped.
bool CDrawController::StrokeStillShown() {
    if (!stroke_)
        return false;
    if (stroke_->chipType == CurrentChipType() && stroke_->frame == FrameStore().CurrentFrame())
        return true;
    // Playback or a chip selection moved on: the stroke ends as it stands.
    FinishStroke();
    return false;
}

void CDrawController::OnMoved(int column, int row) {
    if (tool_ == DrawTool::Marquee) {
        marquee_->Move({column, row});
        return;
    }
    if (!StrokeStillShown())
        return;
    const GridPoint cell{column, row};
    if (stroke_->shape == DrawShape::Fill)
        return;
    if (stroke_->shape == DrawShape::Point) {
        // Starts from the stored frame, not from the copy of the press, because the earlier
        // segments are already in it.
        std::vector<std::uint8_t> values = CurrentValues();
        const std::vector<std::uint8_t> old = values;
        // Joins the last cell to this one, so a fast pointer leaves no gaps: events at columns 2
        // and 6 of a row also draw 3 to 5.
        DrawLine(Target(values), stroke_->last, cell, stroke_->value);
        // Set before the early return, so the next segment starts at the pointer even when this
        // one changed nothing.
        stroke_->last = cell;
        if (values == old)
            return;
        WriteCurrent(values);
        ShowValues(values);
        RequestUpload();
        return;
    }
    stroke_->last = cell;
    // Each preview starts from the frame at the press, which takes away the cells of the preview
    // before it.
    std::vector<std::uint8_t> preview = stroke_->before;
    ApplyDrawing(Target(preview), ShapeOperation(*stroke_, cell));
    ShowValues(preview);
}

void CDrawController::OnReleased(int column, int row) {
    if (tool_ == DrawTool::Marquee) {
        marquee_->Release({column, row});
        return;
    }
    if (!StrokeStillShown())
        return;
    if (stroke_->shape != DrawShape::Point && stroke_->shape != DrawShape::Fill)
        stroke_->last = GridPoint{column, row};
    FinishStroke();
}

void CDrawController::FinishStroke() {
    if (!stroke_)
        return;
    // Taken out of stroke_ first, so that a call below that leads back into the controller finds
    // no stroke to end twice.
    Stroke stroke = std::move(*stroke_);
    stroke_.reset();
    const bool shown =
        stroke.chipType == CurrentChipType() && stroke.frame == FrameStore().CurrentFrame();
    if (stroke.shape == DrawShape::Point || stroke.shape == DrawShape::Fill) {
        // Every change has been sent or has its upload due: the last state reaches the board.
        page_->EndFrameEdit();
        return;
    }
    if (!shown)
        return;  // the preview was never stored; the page shows another frame now
    std::vector<std::uint8_t> values = stroke.before;
    // The final shape is drawn afresh from the press copy and the last position, not read back
    // from the preview on the grid.
    ApplyDrawing(Target(values), ShapeOperation(stroke, stroke.last));
    page_->BeginFrameEdit(EditName(stroke.shape));
    WriteCurrent(values);
    ShowValues(values);
    page_->EndFrameEdit();
    RequestUpload();
}

void CDrawController::RequestUpload() {
    // Updated even while the timer runs, so that OnUploadDue compares with the frame of the latest
    // request.
    uploadFrame_ = FrameStore().CurrentFrame();
    if (uploadTimer_.isActive())
        return;  // the upload already due sends the frame as it is then
    // Before the first upload the clock is not valid, and the full spacing is assumed, so that
    // upload goes out at once. With a spacing of 40 ms and an upload at 0, a request at 15 starts
    // the timer for 25 ms, one at 30 changes nothing, and the upload at 40 carries both.
    const auto elapsed = std::chrono::milliseconds(sinceUpload_.isValid() ? sinceUpload_.elapsed()
                                                                          : spacing_.count());
    if (elapsed >= spacing_) {
        sinceUpload_.start();
        page_->UploadFrame();
        emit UploadQueued();
        return;
    }
    uploadTimer_.start(spacing_ - elapsed);
}

void CDrawController::OnUploadDue() {
    // A frame change in the meantime has sent the frame now shown.
    if (uploadFrame_ != FrameStore().CurrentFrame())
        return;
    // The clock restarts here too, so the spacing also counts from delayed uploads.
    sinceUpload_.start();
    page_->UploadFrame();
    emit UploadQueued();
}

}  // namespace qmx
