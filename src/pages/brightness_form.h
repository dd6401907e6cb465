// The PWM page: shows the current frame of the frame store on the LED grid, lets the user give
// selected LEDs a PWM value, switch all LEDs on or off, shift the pattern by one row or column,
// step through the 400 frames, copy a frame onto another and play the frames in a loop. After
// every change of the pattern or of the current frame it uploads the frame to the board. The page
// builds and shows; the drawing tools and playback each have their own controller.
#pragma once

#include <QPoint>
#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QSlider;
class QSpinBox;

namespace qmx {

class CColorGrid;
class CGridView;
class CDrawController;
class CDrawToolBar;
class CFrameTimeline;
class CHUSBUtils;
class CPlaybackController;
class CSearchBar;

class CBrightnessForm : public QWidget {
    Q_OBJECT

public:
    // Navigation bar items.
    static constexpr int ITEM_LABEL = 0;
    static constexpr int ITEM_FIRST = 2;
    static constexpr int ITEM_PREVIOUS = 3;
    static constexpr int ITEM_PLAY = 4;
    static constexpr int ITEM_NEXT = 5;
    static constexpr int ITEM_LAST = 6;
    static constexpr int ITEM_COPY = 8;
    static constexpr int ITEM_PASTE = 9;
    static constexpr int DEFAULT_INTERVAL = 6;
    static constexpr int LAST_FRAME = 399;
    // Playback orders of the order box: on to the loop end and back to frame 0, or forth and back.
    static constexpr int ORDER_LOOP = 0;
    static constexpr int ORDER_PING_PONG = 1;

    explicit CBrightnessForm(QWidget* parent = nullptr);

    // The main window that hosts the page.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // The link the page sends through (the process-wide one unless a test gives another).
    void SetLink(CHUSBUtils* link);

    // Rebuilds the grid with the chip's matrix; every cell goes dark.
    void SetGridSize(int rows, int columns);
    // "Loop at frame:" back to 399.
    void ResetLoopEnd();
    // Queues the current frame of the current chip type as one upload and returns at once: the
    // link writes its segments with a 5 ms pause after each, after a lead pause. An upload that
    // has not started yet when the next one is queued is replaced by it (the newest frame wins).
    // Returns the frame's link job (0 when refused).
    std::uint64_t UploadFrame(std::chrono::milliseconds leadPause = std::chrono::milliseconds(0));
    // Frame index 0, shown and uploaded (after every Load Data).
    void RewindFrames();
    void OnAllOn();
    // The board answered its connect: it lights every LED (CMD_ALL_ON). A current frame that is
    // all dark takes full brightness as ALL ON gives it; any other frame is kept, shown and
    // uploaded after the command, so that the board ends showing the drawing.
    void OnBoardConnected();
    void OnAllOff();
    void OnReset();
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    // Stops a running playback without moving the frame or uploading.
    void StopPlayback();
    bool IsPlaying() const;

    // Makes a frame the current one, moves the slider and label quietly, shows and uploads it.
    void GoToFrame(int frame) { Refresh(frame); }

    // Grid cells into the current frame, and the current frame onto the grid (then uploaded).
    void StoreGridToFrame();
    void ShowCurrentFrame(std::chrono::milliseconds leadPause = std::chrono::milliseconds(0));
    void UpdateFrameLabel();

    // Playback period unit (30 ms); tests shorten it.
    void SetPeriodUnit(std::chrono::milliseconds unit);
    int PlaybackPeriodMs() const;
    // Playback's timing and order.
    CPlaybackController* Playback() const { return playback_; }

    CColorGrid* Grid() const { return grid_; }
    // The scroll area the grid is shown in.
    CGridView* GridView() const { return gridView_; }
    // The drawing tools above the grid and what they draw with.
    CDrawController* Drawing() const { return drawing_; }
    CDrawToolBar* DrawTools() const { return drawTools_; }
    // An edit of the current frame made outside the page's own handlers (the drawing tools):
    // announced before it changes the frame, and ended once the frame holds the result.
    void BeginFrameEdit(const QString& name) { emit FrameEditStarting(name); }
    void EndFrameEdit() { emit FrameStored(); }
    CFrameTimeline* Timeline() const { return timeline_; }
    // The row beside the timeline where the window puts its frame actions.
    QHBoxLayout* FrameActionRow() const { return frameActionRow_; }
    QComboBox* PlaybackOrderBox() const { return orderBox_; }
    // Playing while no board is attached: the frames are shown on the grid and nothing is sent.
    bool IsPreviewing() const;
    CSearchBar* Bar() const { return bar_; }
    QSlider* FrameSlider() const { return frameSlider_; }
    QSpinBox* IntervalSpin() const { return intervalSpin_; }
    QSpinBox* LoopEndSpin() const { return loopEndSpin_; }
    QPushButton* AllOnButton() const { return allOnButton_; }
    QPushButton* AllOffButton() const { return allOffButton_; }
    QPushButton* ResetButton() const { return resetButton_; }

    // Handlers of the navigation bar and the playback timer, public so that tests and
    // the main window can drive them like the controls do.
    void OnNavigation(int item);
    void OnPlayStop();
    void OnTick();

signals:
    // An edit of the current frame is about to change it; name says which ("Move up" ...).
    // FrameStored follows once the frame holds the result.
    void FrameEditStarting(const QString& name);
    // The current frame was changed by an edit of the page: the grid's content stored into it,
    // or a Paste.
    void FrameStored();
    // The grid now shows the current frame (another frame or new content).
    void FrameShown();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void SetupBar();
    void OnGridSelected();
    void OnSliderMoved(int position);
    void Refresh(int frame);
    void SetSliderQuietly(int position);
    void SetNavigationEnabled(bool enabled);
    // Shifts the cell colours by one row or column (steps -1, 0 or 1).
    void ShiftGrid(int rowStep, int columnStep, const QString& editName);
    void AfterMove();
    // The current frame on the grid and the timeline, without an upload.
    void ShowFrameOnGrid();
    // A frame playback made current: slider, label and grid follow; sent when upload is set.
    void ShowPlaybackFrame(int frame, std::chrono::milliseconds leadPause, bool upload);
    void OnPlayingChanged(bool playing);
    CHUSBUtils& Link() const;

    QWidget* mainWindow_ = nullptr;
    CHUSBUtils* link_ = nullptr;
    CColorGrid* grid_ = nullptr;
    CGridView* gridView_ = nullptr;
    CDrawController* drawing_ = nullptr;
    CPlaybackController* playback_ = nullptr;
    CDrawToolBar* drawTools_ = nullptr;
    CFrameTimeline* timeline_ = nullptr;
    QHBoxLayout* frameActionRow_ = nullptr;
    QComboBox* orderBox_ = nullptr;
    CSearchBar* bar_ = nullptr;
    QSlider* frameSlider_ = nullptr;
    QSpinBox* intervalSpin_ = nullptr;
    QSpinBox* loopEndSpin_ = nullptr;
    QPushButton* allOnButton_ = nullptr;
    QPushButton* allOffButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
};

}  // namespace qmx

using qmx::CBrightnessForm;
