/*
 * Builds the main window and connects its pages, menus and log pane with the board link. Device
 * arrival, removal and showing the window make the link search; its signals come back through
 * OnStatusChange and OnLedArrangeChange. A chip choice, by the user or by the board, runs through
 * OnChipChanged, which resizes both grids, sets the current chip type and ends in ShowPageForTab,
 * where the page shown sends its data. Loading a file reads on a worker thread and applies the
 * values on this one. The menu helpers are built in a fixed order, since later steps use them.
 */
#include "main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "abms_form.h"
#include "accessible_interfaces.h"
#include "audio_control.h"
#include "board_menu.h"
#include "brightness_form.h"
#include "chip_table.h"
#include "chusb_utils.h"
#include "color_grid.h"
#include "command_protocol.h"
#include "document_state.h"
#include "edit_menu.h"
#include "file_menu.h"
#include "frame_keys.h"
#include "frame_store.h"
#include "frame_undo.h"
#include "help_window.h"
#include "hotplug_monitor.h"
#include "job_runner.h"
#include "key_focus_guard.h"
#include "log_pane.h"
#include "pacing.h"
#include "page_keys.h"
#include "pattern_file.h"
#include "qmx_version.h"
#include "scroll_notifications.h"
#include "shortcuts_dialog.h"
#include "status_light.h"
#include "user_prompts.h"
#include "view_zoom.h"

namespace qmx {

namespace {

// The position in the list is the value sent: "2.0 KO" is item 3 and goes out as "03". Reordering
// the texts would change what each choice sets.
const QStringList kPullDownItems{"None",   "0.5 KO", "1.0 KO", "2.0 KO",
                                 "4.0 KO", "8.0 KO", "16 KO",  "32 KO"};

// Two lower-case digits of the low byte: 7 gives "07", 255 gives "ff", and 256 wraps to "00".
std::string Hex2(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value & 0xFF));
    return text;
}

// The edit's text with "0x" in front, read as a hexadecimal number (no digits give 0).
int HexFromEdit(const QLineEdit* edit) {
    const std::string text = "0x" + edit->text().toStdString();
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 16));
}

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

CMainForm::CMainForm(CHUSBUtils* link, QWidget* parent)
    : QMainWindow(parent), link_(link), status_(ConnectStatus::NoDevice) {
    InstallAccessibleInterfaces();
    setWindowTitle(QStringLiteral("Kovi QMX40XX"));
    setWindowIcon(ApplicationIcon());
    // Creates fileMenu_, which the constructor uses further down without a null test.
    BuildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildTopRow());

    tabs_ = new QTabWidget(central);
    tabs_->setAccessibleName(tr("Pages"));
    pwmPage_ = new CBrightnessForm(tabs_);
    // The second tab holds two pages on top of each other; ShowPageForTab picks the one that suits
    // the chip.
    secondTab_ = new QStackedWidget(tabs_);
    abmPage_ = new CABMSForm(secondTab_);
    audioPage_ = new CAudioControl(secondTab_);
    secondTab_->addWidget(abmPage_);
    secondTab_->addWidget(audioPage_);
    pwmPage_->SetLink(link_);
    abmPage_->SetLink(link_);
    audioPage_->SetLink(link_);
    pwmPage_->SetMainWindow(this);
    layout->addWidget(tabs_, 1);

    logPane_ = new QPlainTextEdit(central);
    logPane_->setReadOnly(true);
    logPane_->setAccessibleName(tr("Log"));
    // 0 means no limit, so the pane itself drops no lines.
    logPane_->setMaximumBlockCount(0);
    logPane_->setMinimumHeight(logPane_->fontMetrics().lineSpacing() * 5);
    layout->addWidget(logPane_);

    // Hidden identification edits; refilled with the fixed identity before every search.
    vendorIdEdit_ = new QLineEdit(central);
    productIdEdit_ = new QLineEdit(central);
    versionEdit_ = new QLineEdit(central);
    for (QLineEdit* edit : {vendorIdEdit_, productIdEdit_, versionEdit_})
        edit->hide();

    setCentralWidget(central);

    CHUSBUtils& linkRef = Link();
    linkRef.SetNotifyWindow(this);
    connect(&linkRef, &CHUSBUtils::WM_HUSB_STATUSCHANGE, this, &CMainForm::OnStatusChange);
    connect(&linkRef, &CHUSBUtils::WM_HUSB_LEDARRANGECHANGE, this, &CMainForm::OnLedArrangeChange);
    linkRef.SetLogTarget(std::make_shared<LogPaneTarget>(logPane_));

    tabs_->addTab(pwmPage_, QStringLiteral("Brightness &Level (PWM Value)"));
    tabs_->addTab(secondTab_, QStringLiteral("AB&MS Control"));
    tabs_->setCurrentIndex(0);
    // Connected after the tabs are in place: adding the first tab already changes the current
    // index, and that would send a page's data before the members made below exist.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { ShowPageForTab(); });
    jobs_ = new JobRunner(this);
    // Has to come before OnChipChanged is called at the end, and before the file menu can watch
    // its undo stack.
    editMenu_ = new CEditMenu(this);
    fileMenu_->Watch(editMenu_->History().Stack());
    connect(&fileMenu_->Document(), &CDocumentState::Changed, this, &CMainForm::UpdateTitle);
    new CViewZoom(this);  // the View menu, owned by the window
    boardMenu_ = new CBoardMenu(this, linkRef);
    frameKeys_ = new CFrameKeys(this, tabs_, pwmPage_);
    // Enter or Escape in a value box come back to the grid of the page shown.
    keyGuard_ = new CKeyFocusGuard(this, [this]() -> QWidget* {
        if (tabs_->currentWidget() == pwmPage_)
            return pwmPage_->Grid();
        if (secondTab_->currentWidget() == abmPage_)
            return abmPage_->Grid();
        return tabs_;
    });
    connect(boardMenu_, &CBoardMenu::BoardsListed, this, &CMainForm::UpdateTitle);

    hotplug_ = new HotplugMonitor(QString(), std::chrono::seconds(1), this);
    connect(hotplug_, &HotplugMonitor::DeviceArrived, this, &CMainForm::OnDeviceArrival);
    connect(hotplug_, &HotplugMonitor::DeviceRemoved, this, &CMainForm::OnDeviceRemoval);

    // Qt calls the filter installed last first, so this window sees a key before keyGuard_ can
    // swallow it. F1, F12 and Shift+C therefore work in controls whose other keys the guard
    // redirects.
    qApp->installEventFilter(this);

    // Chip type 0: both grids 12 x 16, PWM page shown and its frame uploaded (refused in the log
    // while no device is open).
    OnChipChanged();
    UpdateTitle();
    // After OnChipChanged, so that the size hint takes in the grids at their real dimensions.
    resize(sizeHint());
}

CMainForm::~CMainForm() {
    // A job still running is stopped before anything it would report to goes.
    delete jobs_;
    jobs_ = nullptr;
    // The Edit menu watches the tabs and reads this window; it goes first, before the widgets
    // it watches send their last events while this window is already half destroyed.
    delete editMenu_;
    editMenu_ = nullptr;
    delete keyGuard_;
    keyGuard_ = nullptr;
    // The child widgets are destroyed after this body, by the base classes; their last events must
    // not reach a window that is no longer whole.
    qApp->removeEventFilter(this);
    // The link is not owned by the window and can go on after it, so it must stop writing to the
    // pane and notifying this object.
    Link().SetLogTarget(nullptr);
    Link().SetNotifyWindow(nullptr);
}

// Falls back to the shared instance when the window was made without a link, so callers need no
// null test.
CHUSBUtils& CMainForm::Link() const {
    return link_ != nullptr ? *link_ : *CHUSBUtils::GetInstance();
}

void CMainForm::LogLine(const QString& text) {
    Link().Log(text, true, true);
}

// The label, and with it the status bar, is made for the first text that is not empty. Until then
// an empty note changes nothing; afterwards an empty note hides the whole bar, and the next text
// shows it again.
void CMainForm::SetStatusNote(const QString& text) {
    if (statusNote_ == nullptr) {
        if (text.isEmpty())
            return;
        statusNote_ = new QLabel(statusBar());
        statusNote_->setAccessibleName(tr("Status"));
        statusBar()->addWidget(statusNote_, 1);
    }
    statusNote_->setText(text);
    statusNote_->setToolTip(text);
    statusBar()->setVisible(!text.isEmpty());
}

QString CMainForm::StatusNote() const {
    return statusNote_ != nullptr ? statusNote_->text() : QString();
}

void CMainForm::BuildMenus() {
    // Help is added first because the file menu, made at the end, places itself before it.
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* helpItem = help->addAction(QStringLiteral("&Help"));
    QAction* keys = help->addAction(QStringLiteral("&Keyboard shortcuts"));
    connect(keys, &QAction::triggered, this, &CMainForm::OnKeyboardShortcuts);
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("&About QMX40XX..."));
    connect(helpItem, &QAction::triggered, this, &CMainForm::OnHelp);
    connect(about, &QAction::triggered, this, &CMainForm::OnAbout);
    // Load Data, Save, Save Data, the recent files and Exit, put before Help.
    fileMenu_ = new CFileMenu(this);
}

QWidget* CMainForm::BuildTopRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto addLabelled = [&](const QString& text, QWidget* control) {
        auto* label = new QLabel(text, row);
        // The buddy link lets assistive tools name the control by its label.
        label->setBuddy(control);
        layout->addWidget(label);
        layout->addWidget(control);
    };

    statusPicture_ = new QLabel(row);
    statusPicture_->setFixedSize(16, 16);
    statusPicture_->setAccessibleName(tr("Connect Status"));
    SetStatusPicture(ConnectStatus::NoDevice);
    addLabelled(QStringLiteral("Connect Status :"), statusPicture_);

    chipSelector_ = new QComboBox(row);
    // Items are added in the table's order, and OnChipChanged takes the item's index as the chip
    // type. Sorting or filtering this list would break that.
    for (const ChipInfo& chip : kChipTable) {
        chipSelector_->addItem(
            QString::fromLatin1(chip.model.data(), static_cast<int>(chip.model.size())));
    }
    addLabelled(QStringLiteral("LED Arragement :"), chipSelector_);
    // activated is sent for a choice by the user, not for setCurrentIndex. Code that selects a
    // chip itself, such as OnLedArrangeChange, has to call OnChipChanged on its own.
    connect(chipSelector_, &QComboBox::activated, this, [this](int) { OnChipChanged(); });

    swxList_ = new QComboBox(row);
    swxList_->addItems(kPullDownItems);
    addLabelled(QStringLiteral("SWx Pull-down :"), swxList_);
    connect(swxList_, &QComboBox::activated, this,
            [this](int index) { OnPullDownChanged(CMD_SWX_PULLDOWN, index); });

    csxList_ = new QComboBox(row);
    csxList_->addItems(kPullDownItems);
    addLabelled(QStringLiteral("CSx Pull-down :"), csxList_);
    connect(csxList_, &QComboBox::activated, this,
            [this](int index) { OnPullDownChanged(CMD_CSX_PULLDOWN, index); });

    gccSlider_ = new QSlider(Qt::Horizontal, row);
    gccSlider_->setRange(0, 255);
    gccSlider_->setValue(255);
    gccSlider_->setTickPosition(QSlider::NoTicks);
    gccSlider_->setMinimumWidth(140);
    addLabelled(QStringLiteral("GCC(Global Current) :"), gccSlider_);
    gccSlider_->setToolTip(
        tr("Global current of the chip, 0 to 255: scales every LED's brightness"));
    gccValue_ = new QLineEdit(QStringLiteral("255"), row);
    gccValue_->setReadOnly(true);
    // Room for four digits, one more than the largest value 255 needs, plus a margin for the
    // frame.
    gccValue_->setMaximumWidth(gccValue_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                               12);
    gccValue_->setAccessibleName(tr("Global current value"));
    layout->addWidget(gccValue_);
    // Connected after the slider has its start value, so building the row sends no global current
    // command.
    ConnectScrollNotifications(gccSlider_, this, [this](int position) { OnGccChanged(position); });

    evbList_ = new QComboBox(row);
    QStringList evbItems{"GUI", "mode 1", "mode 2", "mode 3"};
    // Capitals sort before small letters, so "GUI" stays item 0. OnEvbModeChanged depends on that:
    // index 0 unlocks the pages, and "mode 2" goes out as "02".
    evbItems.sort();  // the list is sorted
    evbList_->addItems(evbItems);
    addLabelled(QStringLiteral("EVB Mode :"), evbList_);
    evbList_->setToolTip(
        tr("GUI: the board shows what this tool sends; a mode lets the board run a pattern of its "
           "own (the pages are locked meanwhile)"));
    connect(evbList_, &QComboBox::activated, this, &CMainForm::OnEvbModeChanged);

    layout->addStretch(1);
    return row;
}

// --- Board settings --------------------------------------------------------------------------

void CMainForm::OnPullDownChanged(int code, int index) {
    // The item index goes out as the setting, in two hexadecimal digits; code tells the SWx list
    // from the CSx list.
    Link().SendCommand(BuildCommand(code, Hex2(index)), true, true, false);
}

void CMainForm::OnEvbModeChanged(int index) {
    Link().SendCommand(BuildCommand(CMD_EVB_MODE, Hex2(index)), true, true, false);
    // Only GUI mode, item 0, leaves the pages usable. Playback is stopped for each choice, GUI
    // included, so frames do not go on being sent by a page the user can no longer reach. With the
    // tabs disabled the grids are disabled too, and the key guard then leaves the focus where it
    // is.
    tabs_->setEnabled(index == 0);
    pwmPage_->StopPlayback();
}

void CMainForm::OnGccChanged(int position) {
    // The field follows the slider at once, whatever becomes of the command: position 128 shows as
    // "128" and is sent as "80".
    gccValue_->setText(QString::number(position));
    // Queued behind what the link is writing, with its own pause before it.
    Link().SendSeries(SendJobKind::Command,
                      {{BuildCommand(CMD_GLOBAL_CURRENT, Hex2(position)), kGlobalCurrentLeadPause,
                        std::chrono::milliseconds(0)}},
                      true, true);
}

// --- Chip selection ---------------------------------------------------------------------------

void CMainForm::OnChipChanged() {
    // An empty selection has index -1 and is treated as chip type 0, so the table lookup stays in
    // range.
    const int chipType = std::clamp(chipSelector_->currentIndex(), 0, CHIP_TYPE_COUNT - 1);
    const ChipInfo& chip = Chip(chipType);
    pwmPage_->SetGridSize(chip.rows, chip.columns);
    abmPage_->SetGridSize(chip.rows, chip.columns);
    // From here on CurrentChipType answers with the new type. A file load still running compares
    // it with the type it started with and refuses to apply its values when they differ.
    SetCurrentChipType(chipType);
    tabs_->setTabText(1, chip.secondTab == SecondTab::Audio ? QStringLiteral("A&udio Control")
                                                            : QStringLiteral("AB&MS Control"));
    {
        // The page change is carried out below, once.
        const QSignalBlocker block(tabs_);
        // With the signal let through, leaving the second tab would run ShowPageForTab here and
        // again below, and so upload the frame twice.
        tabs_->setCurrentIndex(0);
    }
    editMenu_->OnChipChanged();
    fileMenu_->OnChipChanged();
    tabs_->repaint();
    // Called directly rather than left to the signal: when tab 0 was already current there is no
    // index change, yet the new chip's frame still has to go out.
    ShowPageForTab();
    fileMenu_->ShowTableTiming();
}

int CMainForm::OnLedArrangeChange(int arrangementCode) {
    // Arrangement codes count from 1 and list items from 0: code 3 selects item 2. Code 0 is held
    // at the first item and a code past the end at the last.
    const int item = std::clamp(arrangementCode - 1, 0, chipSelector_->count() - 1);
    // A board that reports the chip already selected leaves the table, the grids and the page
    // shown as they are.
    if (item != chipSelector_->currentIndex()) {
        chipSelector_->setCurrentIndex(item);
        OnChipChanged();
        // Another chip's table has taken the place of the one shown: said, not done silently.
        LogLine(boardMenu_->ChipReportText(item));
    }
    // Nothing lights up while the user still decides about frames left by a crash.
    fileMenu_->AfterRecoveryOffer([this] { GreetBoard(); });
    return 0;
}

void CMainForm::GreetBoard() {
    // The board's connect answer is no edit of the user's: frames with nothing to lose before it
    // have nothing to lose after it.
    const bool hadNothingToLose = !fileMenu_->Document().IsModified(CurrentChipType());
    // Has to stand between the question above and KeepUnmodified: asked afterwards, IsModified
    // would count what the connect answer itself changed. Frames with real edits keep their
    // modified mark.
    pwmPage_->OnBoardConnected();
    if (hadNothingToLose)
        fileMenu_->Document().KeepUnmodified();
}

// Showing a page also sends its data, so this runs for a tab change as well as for a new chip. The
// PWM page uploads its frame and the ABMS page its mode table; for the audio page nothing is sent
// from here.
void CMainForm::ShowPageForTab() {
    if (tabs_->currentIndex() == 0) {
        pwmPage_->repaint();
        pwmPage_->UploadFrame();
        return;
    }
    const int chipType = chipSelector_->currentIndex();
    if (Chip(chipType).secondTab == SecondTab::Audio) {
        secondTab_->setCurrentWidget(audioPage_);
        audioPage_->repaint();
    } else {
        secondTab_->setCurrentWidget(abmPage_);
        // Updated before it is sent, so that the refreshed table is what goes out.
        abmPage_->UpdateModeTable();
        abmPage_->SendModeTable();
        abmPage_->repaint();
    }
}

// --- Device presence --------------------------------------------------------------------------

void CMainForm::ReadDeviceIds() {
    // The identity goes through the hidden edits as text and comes back as numbers. HexFromEdit
    // puts "0x" in front itself, so the constants must be bare hexadecimal digits: a text that
    // began with "0x" would be read as 0.
    vendorIdEdit_->setText(QLatin1String(kVendorIdText));
    productIdEdit_->setText(QLatin1String(kProductIdText));
    versionEdit_->setText(QLatin1String(kVersionText));
    vendorId_ = HexFromEdit(vendorIdEdit_);
    productId_ = HexFromEdit(productIdEdit_);
    versionNumber_ = HexFromEdit(versionEdit_);
}

void CMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored; it is no reason to search for the board again.
    if (event->spontaneous())
        return;
    if (!hotplugStarted_) {
        // Registered once; later shows search again without registering twice.
        hotplug_->Start();
        hotplugStarted_ = true;
    }
    ReadDeviceIds();
    // The three numbers must reach the link before Open, which looks for the board by them.
    Link().SetProductId(productId_);
    Link().SetVendorId(vendorId_);
    Link().SetVersionNumber(versionNumber_);
    Link().Open();
    boardMenu_->Refresh();
}

// Arrival and removal call Open on opposite conditions. A newly plugged device starts a search
// only while no board is present, so a second board does not disturb the one in use. The menu is
// refreshed either way, since the set of boards may have changed.
void CMainForm::OnDeviceArrival() {
    if (!Link().present.load())
        Link().Open();
    boardMenu_->Refresh();
}

// With a board present the link looks again, because that board may be the one that went; with
// none present there is nothing to look after.
void CMainForm::OnDeviceRemoval() {
    if (Link().present.load())
        Link().Open();
    boardMenu_->Refresh();
}

void CMainForm::SetStatusPicture(ConnectStatus status) {
    status_ = status;
    const qreal ratio = statusPicture_->devicePixelRatioF();
    // The size is in logical pixels: at a ratio of 2 the pixmap is 32 by 32 real ones, which keeps
    // the icon sharp in its 16 by 16 label.
    statusPicture_->setPixmap(StatusIcon(status).pixmap(QSize(16, 16), ratio));
    statusPicture_->setToolTip(status == ConnectStatus::Connected       ? tr("Connected")
                               : status == ConnectStatus::DevicePresent ? tr("Board found")
                                                                        : tr("No device"));
}

void CMainForm::OnStatusChange() {
    const bool ready = Link().boardReady.load();
    // Ready outranks present: a board that is found but has not become ready shows as "Board
    // found".
    SetStatusPicture(ready                   ? ConnectStatus::Connected
                     : Link().present.load() ? ConnectStatus::DevicePresent
                                             : ConnectStatus::NoDevice);
    // While a board is ready its own report decides the chip, so the user cannot pick another one.
    // OnLedArrangeChange can still change the selection, as disabling stops only user input.
    chipSelector_->setEnabled(!ready);
    UpdateTitle();
    // The link's signals are connected before the constructor makes the board menu, so a status
    // change may find none yet.
    if (boardMenu_ != nullptr)
        boardMenu_->MarkInUse();
}

// Copes with either menu still being null while the window is being built. Without a board menu
// the name comes from the board choice held by the link.
void CMainForm::UpdateTitle() {
    const std::string board =
        boardMenu_ != nullptr ? boardMenu_->TitleName() : Link().BoardChoice();
    // The document first, then the board, then the program, as window lists show them (which
    // also keeps the window system from adding the program's name a second time).
    if (fileMenu_ == nullptr)
        return;
    setWindowTitle(ComposeWindowTitle(fileMenu_->Document().DisplayName(), board));
    // Qt shows the modified mark only where the title has a "[*]" placeholder, so the composed
    // title has to carry one.
    setWindowModified(fileMenu_->Document().IsModified());
}

void CMainForm::ToggleDebugMode() {
    const bool on = !Link().traceEnabled.load();
    Link().traceEnabled = on;
    Link().Log(on ? "\r\n============= Debug mode is enable now =============\r\n"
                  : "\r\n============= Debug mode is disable now =============\r\n",
               false, true);
}

// --- Keyboard ---------------------------------------------------------------------------------

bool CMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter is installed on the application, so it also sees keys meant for dialogs and the
    // help window; those pass untouched.
    if (widget == nullptr || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_C:
            if (key->modifiers() & Qt::ShiftModifier)
                logPane_->clear();
            break;  // the key goes on
        case Qt::Key_F1:
            OnHelp();
            break;
        case Qt::Key_F12:
            // A held key repeats, and toggling on each repeat would leave the mode to chance. The
            // repeats are swallowed all the same.
            if (!key->isAutoRepeat())
                ToggleDebugMode();
            return true;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainForm::keyPressEvent(QKeyEvent* event) {
    if (SwallowEnterAndEscape(event))
        return;
    QMainWindow::keyPressEvent(event);
}

// --- Pattern files and the rest of the menu ----------------------------------------------------

void CMainForm::OnLoadData() {
    // Asked in this order so that a running job ends the matter before the user is bothered with a
    // question about unsaved changes. That question comes before the file dialog.
    if (jobs_->Busy() ||
        !fileMenu_->MayDiscardChanges(QStringLiteral("loading another file"), true))
        return;
    Link().Log("Loading data...", true, true);
    LoadDataFrom(CurrentPrompts().GetOpenFileName(PatternFileRequest()));
}

void CMainForm::LoadDataFrom(const QString& path) {
    // Tested before the cursor is set: a refusal here must not leave a wait cursor, as
    // FinishLoadData is what takes it off.
    if (jobs_->Busy())
        return;
    // The wait cursor belongs to the load, not to the file dialog the user works in.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a path nothing is read, but the way still leads through FinishLoadData. Qt stacks
    // override cursors, so each one set needs exactly one restore.
    if (path.isEmpty()) {
        FinishLoadData();
        return;
    }
    // The file is read on a worker thread; its values reach the table here, as one step of the
    // undo history.
    const int chipType = CurrentChipType();
    // Shared by both steps below: the worker fills it, and the done step reads it after the worker
    // has ended, so no lock is needed. The path and the chip type are copied for the same reason,
    // since the user may change the selection meanwhile.
    auto read = std::make_shared<PatternRead>();
    jobs_->Start(
        QStringLiteral("Loading data..."),
        [read, file = ToPath(path), chipType](JobProgress& progress) {
            *read = ReadPatternPath(file, chipType, &progress);
        },
        [this, read, chipType, path](bool) {
            // The cancel flag is ignored on purpose: a cancel that comes too late to stop the read
            // still leaves a complete result, so the status inside read decides.
            ApplyLoadedData(*read, chipType, path);
            FinishLoadData();
        });
}

// Either applies the whole read or leaves the table alone. A cancelled read returns without a
// message, and an empty message is what stands for success from here on.
void CMainForm::ApplyLoadedData(const PatternRead& read, int chipType, const QString& path) {
    if (read.result.status == PatternStatus::Cancelled)
        return;
    std::string_view message = read.result.message;
    // Another chip type selected while the file was read: the file is not one of its files.
    if (read.result.ok() && chipType != CurrentChipType())
        message = kMsgChipTypeDoesNotMatch;
    if (message.empty()) {
        editMenu_->History().BeginEdit(QStringLiteral("Load Data"), 0, FRAME_COUNT, 0);
        ApplyPatternRead(read, FrameStore(), chipType);
        editMenu_->History().EndEdit();
        // The lower bound of 1 keeps the division below from dividing by zero.
        const auto perFrame =
            static_cast<std::size_t>(std::max(1, CFrameStore::Shape(chipType).valuesPerFrame));
        // Rounded up, so a partly filled last frame counts: if a frame held 192 values, 200 values
        // would make (200 + 191) / 192 = 2 frames. The number passed on is capped at FRAME_COUNT.
        const auto frames = (read.values.size() + perFrame - 1) / perFrame;
        fileMenu_->Loaded(path, chipType,
                          static_cast<int>(std::min<std::size_t>(frames, FRAME_COUNT)));
        return;
    }
    // The message box should not sit under a wait cursor. The cursor is set again afterwards so
    // that the restore in FinishLoadData finds its counterpart.
    QApplication::restoreOverrideCursor();
    CurrentPrompts().ShowMessage(
        QString::fromLatin1(message.data(), static_cast<int>(message.size())),
        QString::fromLatin1(kPatternLoadCaption.data(),
                            static_cast<int>(kPatternLoadCaption.size())),
        PromptIcon::None, PromptButtons::Ok);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CMainForm::FinishLoadData() {
    pwmPage_->RewindFrames();
    Link().Log("Data loaded.", true, true);
    QApplication::restoreOverrideCursor();
}

void CMainForm::OnSaveData() {
    fileMenu_->SaveAs();
}

void CMainForm::OnHelp() {
    ShowHelpWindow(this);
}

void CMainForm::OnAbout() {
    QDialog about(this);
    about.setWindowTitle(QStringLiteral("About QMX40XX"));
    auto* picture = new QLabel(&about);
    picture->setPixmap(ApplicationIcon().pixmap(QSize(48, 48), devicePixelRatioF()));
    auto* text =
        new QLabel(QStringLiteral("QMX40XX Version %1").arg(QLatin1String(kVersion)), &about);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    auto* layout = new QGridLayout(&about);
    layout->addWidget(picture, 0, 0);
    layout->addWidget(text, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    // The dialog lives on the stack, so RunModal must not return before it is closed.
    CurrentPrompts().RunModal(about);
}

void CMainForm::OnKeyboardShortcuts() {
    CShortcutsDialog dialog(*this, this);
    CurrentPrompts().RunModal(dialog);
}

void CMainForm::closeEvent(QCloseEvent* event) {
    // The question comes first: when the user declines, the close is ignored and neither the
    // recovery state, playback nor the link has been touched.
    if (!fileMenu_->MayDiscardChanges(QStringLiteral("closing"))) {
        event->ignore();
        return;
    }
    fileMenu_->EndCleanly();
    // Playback ends before the link is left, so that it does not hand new frames to a link that is
    // closing down.
    pwmPage_->StopPlayback();
    // The board is left in one step: an answer still on its way counts for nothing, the link
    // takes nothing new for it, and a board that has answered gets CMD_DISCONNECT behind what is
    // queued. The application lets the queue reach the board before the link stops.
    Link().Leave();
    event->accept();
}

}  // namespace qmx
