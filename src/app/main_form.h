// The main window: chip selector, connect status, board settings, the two tabs with the PWM page
// and the ABM or audio page, and the log pane. It hands itself to the board link as notify window
// and log target, searches for the board when first shown and on hot-plug events, and follows the
// board's report of its chip.
#pragma once

#include <QMainWindow>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QStackedWidget;
class QTabWidget;

namespace qmx {

class CABMSForm;
class CBoardMenu;
class CAudioControl;
class CBrightnessForm;
class CEditMenu;
class CFileMenu;
class CFrameKeys;
class CKeyFocusGuard;
class CHUSBUtils;
class HotplugMonitor;
class JobRunner;
enum class ConnectStatus;
struct PatternRead;

class CMainForm : public QMainWindow {
    Q_OBJECT

public:
    // The board the tool looks for.
    static constexpr const char* kVendorIdText = "0483";
    static constexpr const char* kProductIdText = "5750";
    static constexpr const char* kVersionText = "0200";

    // link: the process-wide link unless a test gives another.
    explicit CMainForm(CHUSBUtils* link = nullptr, QWidget* parent = nullptr);
    ~CMainForm() override;

    // Chip selection: the selector's item becomes the current chip type (grids, tab caption,
    // first tab, upload, loop end).
    void OnChipChanged();
    // The board answered with its LED arrangement code.
    int OnLedArrangeChange(int arrangementCode);
    // Shows the page of the selected tab and sends what that page owes the board.
    void ShowPageForTab();
    // Re-reads the link state: status picture and chip selector lock.
    void OnStatusChange();
    void OnDeviceArrival();
    void OnDeviceRemoval();
    // Fills the hidden identification edits and reads them back.
    void ReadDeviceIds();
    // Menu commands.
    void OnLoadData();
    // Load Data of a file already chosen (the recent list).
    void LoadDataFrom(const QString& path);
    void OnSaveData();
    void OnHelp();
    void OnAbout();
    // Help > Keyboard shortcuts: every key of the window.
    void OnKeyboardShortcuts();
    // F12: flips the link's debug mode and says so in the log.
    void ToggleDebugMode();
    // A line of the tool's own in the log pane, with the time.
    void LogLine(const QString& text);
    // A lasting note in the status area below the log (unsaved frames that are not being kept);
    // the area shows only while there is a note, and an empty text takes it away.
    void SetStatusNote(const QString& text);
    QString StatusNote() const;

    ConnectStatus Status() const { return status_; }
    int VendorId() const { return vendorId_; }
    int ProductId() const { return productId_; }
    int VersionNumber() const { return versionNumber_; }

    QComboBox* ChipSelector() const { return chipSelector_; }
    QComboBox* SwxList() const { return swxList_; }
    QComboBox* CsxList() const { return csxList_; }
    QComboBox* EvbList() const { return evbList_; }
    QSlider* GccSlider() const { return gccSlider_; }
    QLineEdit* GccValue() const { return gccValue_; }
    QTabWidget* Tabs() const { return tabs_; }
    QPlainTextEdit* LogPane() const { return logPane_; }
    QLabel* StatusPicture() const { return statusPicture_; }
    CBrightnessForm* PwmPage() const { return pwmPage_; }
    CABMSForm* AbmPage() const { return abmPage_; }
    CAudioControl* AudioPage() const { return audioPage_; }
    CEditMenu* EditMenu() const { return editMenu_; }
    CFileMenu* FileMenu() const { return fileMenu_; }
    CBoardMenu* BoardMenu() const { return boardMenu_; }
    CFrameKeys* FrameKeys() const { return frameKeys_; }
    HotplugMonitor* Hotplug() const { return hotplug_; }
    // Runs the long work of the menus (loading, exports, import) off this thread.
    JobRunner& Jobs() const { return *jobs_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    QWidget* BuildTopRow();
    void OnPullDownChanged(int code, int index);
    void OnEvbModeChanged(int index);
    void OnGccChanged(int position);
    void SetStatusPicture(ConnectStatus status);
    // The caption names the board in use, else the one chosen.
    void UpdateTitle();
    // Load Data after the file has been read: the values or the message, then the rewind.
    void ApplyLoadedData(const PatternRead& read, int chipType, const QString& path);
    // What the board's connect answer owes it: ALL ON, or the frame shown.
    void GreetBoard();
    void FinishLoadData();
    CHUSBUtils& Link() const;

    CHUSBUtils* link_ = nullptr;
    HotplugMonitor* hotplug_ = nullptr;
    bool hotplugStarted_ = false;

    QLabel* statusPicture_ = nullptr;
    QComboBox* chipSelector_ = nullptr;
    QComboBox* swxList_ = nullptr;
    QComboBox* csxList_ = nullptr;
    QComboBox* evbList_ = nullptr;
    QSlider* gccSlider_ = nullptr;
    QLineEdit* gccValue_ = nullptr;
    QLineEdit* vendorIdEdit_ = nullptr;
    QLineEdit* productIdEdit_ = nullptr;
    QLineEdit* versionEdit_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* secondTab_ = nullptr;
    QPlainTextEdit* logPane_ = nullptr;
    QLabel* statusNote_ = nullptr;
    CBrightnessForm* pwmPage_ = nullptr;
    CABMSForm* abmPage_ = nullptr;
    CAudioControl* audioPage_ = nullptr;
    CEditMenu* editMenu_ = nullptr;
    CFileMenu* fileMenu_ = nullptr;
    CBoardMenu* boardMenu_ = nullptr;
    CFrameKeys* frameKeys_ = nullptr;
    CKeyFocusGuard* keyGuard_ = nullptr;
    JobRunner* jobs_ = nullptr;

    ConnectStatus status_;
    int vendorId_ = 0;
    int productId_ = 0;
    int versionNumber_ = 0;
};

}  // namespace qmx

using qmx::CMainForm;
