/*
 * Edits, shows and sends the PWM frames of the current chip. The values live in the shared frame
 * store; an edit on the grid is copied back by StoreGridToFrame(), and a command or a frame upload
 * then brings the board into step. Navigation goes the other way: the store's current frame number
 * is set, then the grid is filled from the store and the frame uploaded. FrameEditStarting comes
 * before a change and FrameStored after it, so listeners can see both states. The playback
 * controller decides when a frame is due, and this page displays it.
 */
#include "brightness_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "bar_pictures.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "command_protocol.h"
#include "data_commands.h"
#include "draw_controller.h"
#include "draw_toolbar.h"
#include "eight_step_pwm.h"
#include "frame_store.h"
#include "frame_timeline.h"
#include "grid_view.h"
#include "led_setting_dialog.h"
#include "pacing.h"
#include "page_keys.h"
#include "playback_controller.h"
#include "search_bar.h"
#include "updown_spin_box.h"

namespace qmx {

namespace {

ColorRef PaletteColorRef(const QWidget* widget, QPalette::ColorRole role) {
    return FromQColor(widget->palette().color(role));
}

}  // namespace

CBrightnessForm::CBrightnessForm(QWidget* parent) : QWidget(parent) {
    // The PWM value travels in the blue byte of a grid cell's colour word.
    SetColorChannel(2);
    // BuildControls() creates the bar and the loop end field that the next two calls use. It also
    // connects that field, so ResetLoopEnd() reaches the timeline and the player through
    // valueChanged.
    BuildControls();
    SetupBar();
    ResetLoopEnd();
}

void CBrightnessForm::SetLink(CHUSBUtils* link) {
    link_ = link;
    // The player is given the link separately; both have to change together, or playback and edits
    // could go to different links.
    playback_->SetLink(link);
}

CHUSBUtils& CBrightnessForm::Link() const {
    return link_ != nullptr ? *link_ : *CHUSBUtils::GetInstance();
}

void CBrightnessForm::BuildControls() {
    grid_ = new CColorGrid(this);
    grid_->SetNotifyWindow(this);
    grid_->setAccessibleName(tr("LED grid"));
    // The keyboard's home on the page: a click takes the focus out of a value box.
    grid_->setFocusPolicy(Qt::StrongFocus);
    // A cell reads as its PWM value.
    grid_->SetCellDescriber([](ColorRef color) { return QString::number(ColorToValue(color)); });
    connect(grid_, &CColorGrid::WM_COLORGRID_ONSELECTED, this, &CBrightnessForm::OnGridSelected);
    drawing_ = new CDrawController(this, grid_, this);
    drawTools_ = new CDrawToolBar(drawing_, this);
    connect(this, &CBrightnessForm::FrameShown, drawing_, &CDrawController::OnFrameShown);

    bar_ = new CSearchBar(this);
    bar_->setAccessibleName(tr("Frame navigation"));
    connect(bar_, &CSearchBar::WM_SEARCHBAR_ONITEMCLICK, this,
            [this](int index, QPoint) { OnNavigation(index); });

    timeline_ = new CFrameTimeline(this);
    connect(timeline_, &CFrameTimeline::FrameActivated, this, &CBrightnessForm::GoToFrame);
    // Every edit of the page and of the drawing tools ends with FrameStored.
    connect(this, &CBrightnessForm::FrameStored, timeline_, qOverload<>(&QWidget::update));
    frameActionRow_ = new QHBoxLayout;

    frameSlider_ = new QSlider(Qt::Horizontal, this);
    frameSlider_->setRange(0, LAST_FRAME);
    frameSlider_->setAccessibleName(tr("Frame"));
    connect(frameSlider_, &QSlider::valueChanged, this, &CBrightnessForm::OnSliderMoved);

    auto* simple = new QGroupBox(tr("Simple Control"), this);
    allOnButton_ = new QPushButton(tr("ALL &ON"), simple);
    allOffButton_ = new QPushButton(tr("&ALL OFF"), simple);
    resetButton_ = new QPushButton(tr("&Reset"), simple);
    auto* simpleLayout = new QVBoxLayout(simple);
    for (QPushButton* b : {allOnButton_, allOffButton_, resetButton_}) {
        b->setAutoDefault(false);
        simpleLayout->addWidget(b);
    }
    connect(allOnButton_, &QPushButton::clicked, this, &CBrightnessForm::OnAllOn);
    connect(allOffButton_, &QPushButton::clicked, this, &CBrightnessForm::OnAllOff);
    connect(resetButton_, &QPushButton::clicked, this, &CBrightnessForm::OnReset);
    allOnButton_->setToolTip(tr("Set every LED of this frame to 255 and light the whole board"));
    resetButton_->setToolTip(
        tr("Darken the board and the grid; the frame keeps its values for the next show"));

    auto* moves = new QGroupBox(tr("Move"), this);
    auto* up = new QPushButton(tr("Move up"), moves);
    auto* down = new QPushButton(tr("Move down"), moves);
    auto* left = new QPushButton(tr("Move Left"), moves);
    auto* right = new QPushButton(tr("Move Right"), moves);
    auto* moveLayout = new QGridLayout(moves);
    moveLayout->addWidget(up, 0, 0, 1, 2);
    moveLayout->addWidget(left, 1, 0);
    moveLayout->addWidget(right, 1, 1);
    moveLayout->addWidget(down, 2, 0, 1, 2);
    for (QPushButton* b : {up, down, left, right})
        b->setAutoDefault(false);
    connect(up, &QPushButton::clicked, this, &CBrightnessForm::MoveUp);
    connect(down, &QPushButton::clicked, this, &CBrightnessForm::MoveDown);
    connect(left, &QPushButton::clicked, this, &CBrightnessForm::MoveLeft);
    connect(right, &QPushButton::clicked, this, &CBrightnessForm::MoveRight);

    intervalSpin_ = new UpDownSpinBox(this);
    intervalSpin_->setRange(0, 63);
    intervalSpin_->setValue(DEFAULT_INTERVAL);
    intervalSpin_->setAccessibleName(tr("Display Interval"));
    intervalSpin_->setToolTip(tr("How long playback shows each frame, in steps of 30 ms"));
    loopEndSpin_ = new UpDownSpinBox(this);
    loopEndSpin_->setRange(0, LAST_FRAME);
    loopEndSpin_->setAccessibleName(tr("Loop at frame:"));
    loopEndSpin_->setToolTip(tr("Playback starts again after this frame"));
    connect(loopEndSpin_, &QSpinBox::valueChanged, timeline_, &CFrameTimeline::SetLoopEnd);
    orderBox_ = new QComboBox(this);
    // The handler below compares the item's position with ORDER_PING_PONG, so a new entry must not
    // shift these two.
    orderBox_->addItem(tr("Loop"));
    orderBox_->addItem(tr("Ping-pong"));
    orderBox_->setToolTip(
        tr("Loop: first to last frame, then again from the first; Ping-pong: forward, then back"));

    playback_ = new CPlaybackController(this);
    // The connection below reports changes only, so the player is given the starting value by
    // hand.
    playback_->SetLoopEnd(loopEndSpin_->value());
    connect(loopEndSpin_, &QSpinBox::valueChanged, playback_, &CPlaybackController::SetLoopEnd);
    connect(orderBox_, &QComboBox::currentIndexChanged, playback_, [this](int index) {
        playback_->SetOrder(index == ORDER_PING_PONG ? PlaybackOrder::PingPong
                                                     : PlaybackOrder::Loop);
    });
    connect(playback_, &CPlaybackController::PlayingChanged, this,
            &CBrightnessForm::OnPlayingChanged);
    // The onion skin hides while playing and comes back at the stop, where the frame may stay.
    connect(playback_, &CPlaybackController::PlayingChanged, drawing_,
            &CDrawController::UpdateOnionSkin);
    connect(playback_, &CPlaybackController::FrameDue, this, &CBrightnessForm::ShowPlaybackFrame);

    auto* timing = new QGridLayout;
    auto* intervalLabel = new QLabel(tr("Display &Interval"), this);
    intervalLabel->setBuddy(intervalSpin_);
    timing->addWidget(intervalLabel, 0, 0);
    timing->addWidget(intervalSpin_, 0, 1);
    timing->addWidget(new QLabel(tr("(1 ~ 63) * 30ms"), this), 0, 2);
    auto* loopLabel = new QLabel(tr("Loop a&t frame:"), this);
    loopLabel->setBuddy(loopEndSpin_);
    timing->addWidget(loopLabel, 1, 0);
    timing->addWidget(loopEndSpin_, 1, 1);
    auto* orderLabel = new QLabel(tr("Playback or&der:"), this);
    orderLabel->setBuddy(orderBox_);
    timing->addWidget(orderLabel, 2, 0);
    timing->addWidget(orderBox_, 2, 1, 1, 2);

    auto* side = new QVBoxLayout;
    side->addWidget(simple);
    side->addWidget(moves);
    side->addLayout(timing);
    side->addStretch(1);

    auto* editor = new QVBoxLayout;
    editor->addWidget(drawTools_);
    gridView_ = new CGridView(grid_, this);
    editor->addWidget(gridView_, 0, Qt::AlignLeft | Qt::AlignTop);
    editor->addWidget(bar_);
    editor->addWidget(frameSlider_);
    editor->addWidget(timeline_);
    editor->addLayout(frameActionRow_);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(editor);
    layout->addLayout(side);
}

void CBrightnessForm::SetupBar() {
    bar_->SetItemCount(10);
    bar_->SetNotifyWindow(this);
    bar_->SetBackColor(PaletteColorRef(this, QPalette::Button));
    bar_->SetMargins(5, 20, 1, 5);
    bar_->GetItem(ITEM_LABEL).SetText(QStringLiteral("Frame# 1"));
    bar_->GetItem(ITEM_LABEL).SetWidth(65);
    bar_->GetItem(1).SetType(CSearchBarItem::TYPE_SEPARATOR);
    struct ButtonSetup {
        int item;
        int bitmap;
        int disabledBitmap;
        const char* tip;
    };
    static constexpr ButtonSetup kButtons[] = {
        {ITEM_FIRST, BAR_PICTURE_FIRST, BAR_PICTURE_FIRST_DISABLED, "First"},
        {ITEM_PREVIOUS, BAR_PICTURE_PREVIOUS, BAR_PICTURE_PREVIOUS_DISABLED, "Previous"},
        {ITEM_PLAY, BAR_PICTURE_PLAY, BAR_PICTURE_NONE, "Play/Stop"},
        {ITEM_NEXT, BAR_PICTURE_NEXT, BAR_PICTURE_NEXT_DISABLED, "Next"},
        {ITEM_LAST, BAR_PICTURE_LAST, BAR_PICTURE_LAST_DISABLED, "Last"},
        {ITEM_COPY, BAR_PICTURE_COPY, BAR_PICTURE_NONE, "Copy"},
        {ITEM_PASTE, BAR_PICTURE_PASTE, BAR_PICTURE_PASTE_DISABLED, "Paste"},
    };
    bar_->GetItem(7).SetType(CSearchBarItem::TYPE_SEPARATOR);
    for (const ButtonSetup& b : kButtons) {
        CSearchBarItem& item = bar_->GetItem(b.item);
        item.SetBitmap(b.bitmap);
        // Play and Copy have no disabled picture; this page does not disable them. The four
        // navigation buttons are switched off during playback, and Paste until something is
        // copied.
        if (b.disabledBitmap != BAR_PICTURE_NONE)
            item.SetDisabledBitmap(b.disabledBitmap);
        item.SetToolTip(QString::fromLatin1(b.tip));
    }
    bar_->GetItem(ITEM_PASTE).Enable(false);
    bar_->SetBottomLineColor(PaletteColorRef(this, QPalette::Button));
}

void CBrightnessForm::SetGridSize(int rows, int columns) {
    grid_->SetGridSize(rows, columns);
}

void CBrightnessForm::ResetLoopEnd() {
    // The text "399", as the original formatted it into the edit.
    loopEndSpin_->setValue(LAST_FRAME);
}

// Copies the grid into the store's current frame. The smaller of the chip's and the grid's size
// limits the loops, so neither is accessed outside its range when they differ. Frame values with
// no grid cell stay as they were.
void CBrightnessForm::StoreGridToFrame() {
    const ChipInfo& chip = Chip(CurrentChipType());
    CFrameStore& store = FrameStore();
    auto frame = store.Frame(CurrentChipType(), store.CurrentFrame());
    const int rows = std::min(chip.rows, grid_->RowCount());
    const int columns = std::min(chip.columns, grid_->ColumnCount());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // A frame is laid out row by row in the chip's width, not the grid's: with 16 chip
            // columns, row 2, column 3 is at 2 * 16 + 3 = 35.
            frame[static_cast<std::size_t>(r * chip.columns + c)] =
                static_cast<std::uint8_t>(ColorToValue(grid_->GetRow(r).GetCell(c).GetColor()));
        }
    }
    emit FrameStored();
}

void CBrightnessForm::ShowCurrentFrame(std::chrono::milliseconds leadPause) {
    ShowFrameOnGrid();
    UploadFrame(leadPause);
}

// The frame argument only moves the slider and so the caption; the grid is filled from the store's
// current frame, so that number must already be set when this is called. The quiet slider move
// keeps OnSliderMoved() from uploading the frame by itself.
void CBrightnessForm::ShowPlaybackFrame(int frame, std::chrono::milliseconds leadPause,
                                        bool upload) {
    SetSliderQuietly(frame);
    UpdateFrameLabel();
    ShowFrameOnGrid();
    if (upload)
        playback_->FrameQueued(UploadFrame(leadPause));
}

// Fills the grid only; nothing is sent to the board. FrameShown follows once the cells hold the
// new colours, so the drawing tools work from the finished grid.
void CBrightnessForm::ShowFrameOnGrid() {
    const ChipInfo& chip = Chip(CurrentChipType());
    CFrameStore& store = FrameStore();
    auto frame = store.Frame(CurrentChipType(), store.CurrentFrame());
    const int rows = std::min(chip.rows, grid_->RowCount());
    const int columns = std::min(chip.columns, grid_->ColumnCount());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            grid_->GetRow(r).GetCell(c).SetColor(
                ValueToColor(frame[static_cast<std::size_t>(r * chip.columns + c)]));
        }
    }
    grid_->update();
    emit FrameShown();
    // The strip repaints every time: the frame shown may have changed as well as the current one.
    timeline_->SetCurrentFrame(store.CurrentFrame());
    timeline_->update();
}

void CBrightnessForm::UpdateFrameLabel() {
    // The number comes from the slider, so the slider has to move first. Position 0 reads Frame# 1
    // and the last one, 399, reads Frame# 400.
    bar_->GetItem(ITEM_LABEL).SetText(QStringLiteral("Frame# %1").arg(frameSlider_->value() + 1));
    bar_->CaptionChanged(ITEM_LABEL);
    bar_->update();
}

// Turns the frame into a series of data commands, each followed by kSegmentPause, and queues them
// as one job. BuildDataCommands() is given no frame, so the store's values and current frame
// number must be up to date before this call. The return value is the one the queue gave for the
// series.
std::uint64_t CBrightnessForm::UploadFrame(std::chrono::milliseconds leadPause) {
    std::vector<SendStep> steps;
    for (std::string& text : BuildDataCommands(CMD_PWM_FRAME_DATA))
        steps.push_back({std::move(text), std::chrono::milliseconds(0), kSegmentPause});
    // Only the first step waits beforehand; front() on an empty list would be undefined.
    if (!steps.empty())
        steps.front().pauseBefore = leadPause;
    return Link().QueueSeries(SendJobKind::FrameUpload, std::move(steps), true, true);
}

void CBrightnessForm::RewindFrames() {
    // The slider and the bar's frame number follow the grid back to the first frame.
    Refresh(0);
}

// FrameEditStarting goes out while the store still holds the old values, which is what an undo
// step needs. No frame upload follows, because the single CMD_ALL_ON lights the whole board.
void CBrightnessForm::OnAllOn() {
    emit FrameEditStarting(QStringLiteral("ALL ON"));
    grid_->SetAllColor(ValueToColor(255));
    StoreGridToFrame();
    Link().SendCommand(BuildCommand(CMD_ALL_ON, "00"), true, true, false);
}

// A frame of zeros is replaced by ALL ON as a normal edit. A frame with any lit LED is kept: the
// board is switched on first and receives the frame afterwards, so the drawn values are the last
// to arrive.
void CBrightnessForm::OnBoardConnected() {
    const auto frame = FrameStore().Frame(CurrentChipType(), FrameStore().CurrentFrame());
    if (std::ranges::all_of(frame, [](std::uint8_t value) { return value == 0; })) {
        OnAllOn();
        return;
    }
    // Not an edit: no undo step, the frame stays as drawn.
    Link().SendCommand(BuildCommand(CMD_ALL_ON, "00"), true, true, false);
    ShowCurrentFrame();
}

void CBrightnessForm::OnAllOff() {
    emit FrameEditStarting(QStringLiteral("ALL OFF"));
    grid_->SetAllColor(0);
    StoreGridToFrame();
    Link().SendCommand(BuildCommand(CMD_ALL_OFF, "00"), true, true, false);
}

// Neither FrameEditStarting nor FrameStored is emitted, since this is no edit: grid and frame may
// differ until the frame is shown again.
void CBrightnessForm::OnReset() {
    // Only the grid goes dark; the frame store keeps the frame for the next show.
    grid_->SetAllColor(0);
    Link().SendCommand(BuildCommand(CMD_PWM_RESET, ""), true, true, false);
}

// The selection has to last until SetSelectedColor() has used it and is cleared afterwards, on
// Cancel as well. Without OK nothing is stored or sent.
void CBrightnessForm::OnGridSelected() {
    CDlgSetting& dialog = CDlgSetting::Instance();
    if (dialog.DoModal(mainWindow_ != nullptr ? mainWindow_ : window()) == QDialog::Accepted) {
        int value = dialog.Value();
        if (dialog.Mode() == CDlgSetting::MODE_8_STEPS) {
            // In this mode the dialog's value is a step number, not a PWM value; clamping keeps it
            // inside the table, so 9 would be read as step 8.
            value = kEightStepPwm[static_cast<std::size_t>(std::clamp(value, 0, 8))];
        }
        emit FrameEditStarting(QStringLiteral("LED Setting"));
        grid_->SetSelectedColor(ValueToColor(value));
        StoreGridToFrame();
        UploadFrame(kSegmentPause);
    }
    grid_->ClearSelection();
}

void CBrightnessForm::MoveUp() {
    ShiftGrid(-1, 0, QStringLiteral("Move up"));
}
void CBrightnessForm::MoveDown() {
    ShiftGrid(1, 0, QStringLiteral("Move down"));
}
void CBrightnessForm::MoveLeft() {
    ShiftGrid(0, -1, QStringLiteral("Move Left"));
}
void CBrightnessForm::MoveRight() {
    ShiftGrid(0, 1, QStringLiteral("Move Right"));
}

// Gives each cell the colour of the cell one step back against the move. With rowStep -1 in a
// three-row grid, row 0 takes row 1, row 1 takes row 2, and row 2 looks for row 3, which is
// outside, and goes dark.
void CBrightnessForm::ShiftGrid(int rowStep, int columnStep, const QString& editName) {
    // Rows of the grid and cells of its row 0; an empty grid does nothing.
    const int rows = grid_->RowCount();
    const int columns = rows > 0 ? grid_->GetRow(0).CellCount() : 0;
    if (rows <= 0 || columns <= 0)
        return;
    // Announced only after the size check, so an empty grid starts no edit.
    emit FrameEditStarting(editName);
    // The copy is needed because the loop overwrites its own sources: moving down in place, row 1
    // would take row 0 and row 2 would then take that again, filling the grid with row 0.
    std::vector<ColorRef> before(static_cast<std::size_t>(rows * columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            before[static_cast<std::size_t>(r * columns + c)] =
                grid_->GetRow(r).GetCell(c).GetColor();
        }
    }
    // Without wrap-around: what is shifted out is lost, the vacated row or column goes dark.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int fromRow = r - rowStep;
            const int fromColumn = c - columnStep;
            const bool inside =
                fromRow >= 0 && fromRow < rows && fromColumn >= 0 && fromColumn < columns;
            grid_->GetRow(r).GetCell(c).SetColor(
                inside ? before[static_cast<std::size_t>(fromRow * columns + fromColumn)] : 0);
        }
    }
    AfterMove();
}

// The grid is stored before the upload because the upload takes its data from the store; the other
// way round the board would get the picture from before the move.
void CBrightnessForm::AfterMove() {
    grid_->update();
    StoreGridToFrame();
    UploadFrame(kSegmentPause);
}

// Moves the slider without valueChanged; otherwise OnSliderMoved() would run and upload the frame
// on top of the caller's own show.
void CBrightnessForm::SetSliderQuietly(int position) {
    const QSignalBlocker block(frameSlider_);
    frameSlider_->setValue(position);
}

// The order matters: the store's frame number comes first because the grid is filled from it, and
// the slider comes before the caption, which reads it. The frame is not checked here, so callers
// pass 0 to LAST_FRAME.
void CBrightnessForm::Refresh(int frame) {
    FrameStore().SetCurrentFrame(frame);
    SetSliderQuietly(frame);
    UpdateFrameLabel();
    ShowCurrentFrame();
}

void CBrightnessForm::OnNavigation(int item) {
    // Drops a disabled item whoever makes the call, for example Next during playback. An index
    // outside the bar passes this test and ends in the default case, which shows the current frame
    // again.
    if (item >= 0 && item < bar_->ItemCount() && !bar_->GetItem(item).IsEnabled())
        return;
    CFrameStore& store = FrameStore();
    const int index = store.CurrentFrame();
    switch (item) {
        case ITEM_FIRST:
            if (index != 0)
                Refresh(0);
            return;
        case ITEM_PREVIOUS:
            if (index != 0)
                Refresh(index - 1);
            return;
        case ITEM_NEXT:
            if (index != LAST_FRAME)
                Refresh(index + 1);
            return;
        case ITEM_LAST:
            if (index != LAST_FRAME)
                Refresh(LAST_FRAME);
            return;
        case ITEM_PLAY:
            OnPlayStop();
            return;
        case ITEM_COPY:
            // Copy gives the store the frame's number, not its values; Paste hands that number to
            // CopyFrame().
            store.SetCopySource(index);
            bar_->GetItem(ITEM_PASTE).Enable(true);
            bar_->update();
            return;
        case ITEM_PASTE:
            // Paste changes the store directly, past StoreGridToFrame(), so it emits FrameStored
            // itself and then fills the grid from the store.
            emit FrameEditStarting(QStringLiteral("Paste"));
            store.CopyFrame(CurrentChipType(), store.CopySource(), index);
            emit FrameStored();
            ShowCurrentFrame();
            return;
        default:
            Refresh(index);
            return;
    }
}

// The slider has already moved, so only the store, caption and grid have to follow. The lead pause
// comes before each upload, also while the slider is dragged through many positions.
void CBrightnessForm::OnSliderMoved(int position) {
    FrameStore().SetCurrentFrame(position);
    UpdateFrameLabel();
    ShowCurrentFrame(kSegmentPause);
}

// Play, Copy and Paste are left alone, so playback can still be stopped from the bar.
void CBrightnessForm::SetNavigationEnabled(bool enabled) {
    for (int item : {ITEM_FIRST, ITEM_PREVIOUS, ITEM_NEXT, ITEM_LAST}) {
        bar_->GetItem(item).Enable(enabled);
    }
    bar_->update();
}

void CBrightnessForm::OnPlayingChanged(bool playing) {
    bar_->GetItem(ITEM_PLAY).SetBitmap(playing ? BAR_PICTURE_STOP : BAR_PICTURE_PLAY);
    SetNavigationEnabled(!playing);
}

// The interval field is read at the press and handed to the player with this call.
void CBrightnessForm::OnPlayStop() {
    playback_->PlayStop(intervalSpin_->value());
}

void CBrightnessForm::StopPlayback() {
    playback_->Stop();
}

void CBrightnessForm::OnTick() {
    playback_->OnTick();
}

bool CBrightnessForm::IsPlaying() const {
    return playback_->IsPlaying();
}

bool CBrightnessForm::IsPreviewing() const {
    return playback_->IsPreviewing();
}

void CBrightnessForm::SetPeriodUnit(std::chrono::milliseconds unit) {
    playback_->SetPeriodUnit(unit);
}

int CBrightnessForm::PlaybackPeriodMs() const {
    return playback_->PeriodMs();
}

void CBrightnessForm::keyPressEvent(QKeyEvent* event) {
    // Keys the helper takes end here; the others go on to QWidget.
    if (SwallowEnterAndEscape(event))
        return;
    QWidget::keyPressEvent(event);
}

}  // namespace qmx
