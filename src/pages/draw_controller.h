// The drawing tools of the PWM page: turns the grid's cell presses, moves and releases into
// drawing on the current frame. Select leaves the grid to its rectangle selection and the LED
// Setting dialog; Marquee selects a rectangle of LEDs for the clipboard (see cell_marquee.h). The
// left button draws the current brightness, the right button 0.
//
// Every stroke is one edit of the page (one undo step) from press to release. Pencil strokes go
// to the board as they are drawn, shapes show a preview on the grid while dragged and are stored
// and sent on release. Uploads are spaced at least UploadSpacing apart; the last state is always
// sent.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "drawing.h"

namespace qmx {

class CBrightnessForm;
class CCellMarquee;
class CColorGrid;

// Which neighbours of the current frame the onion skin shows.
enum class OnionFrames { Previous, Next, Both };

enum class DrawTool {
    Select,
    Marquee,
    Pencil,
    Line,
    Rectangle,
    FilledRectangle,
    Ellipse,
    FilledEllipse,
    Fill,
    Gradient,
    Eyedropper,
};

class CDrawController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kUploadSpacing{40};

    CDrawController(CBrightnessForm* page, CColorGrid* grid, QObject* parent = nullptr);

    void SetTool(DrawTool tool);
    DrawTool Tool() const { return tool_; }
    // The PWM value the left button draws, 0..255.
    void SetBrightness(int pwm);
    int Brightness() const { return brightness_; }
    // The previous frame, the next or both shown faintly in the dark cells of the current one,
    // at a strength of kOnionMin..kOnionMax percent; never while the page plays (it would muddy
    // the preview). With both, a cell shows the brighter of its two neighbours.
    static constexpr int kOnionMin = 10;
    static constexpr int kOnionMax = 90;
    void SetOnionSkin(bool on);
    bool OnionSkin() const { return onionSkin_; }
    void SetOnionFrames(OnionFrames frames);
    OnionFrames OnionFramesShown() const { return onionFrames_; }
    void SetOnionStrength(int percent);
    int OnionStrength() const { return onionStrength_; }
    // Shows or hides the onion skin for the frame and the playing state now.
    void UpdateOnionSkin();
    // The drawing tools change only the cells of the marquee's selection while there is one.

    // Shortest time between two uploads of a stroke; tests and figures may change it.
    void SetUploadSpacing(std::chrono::milliseconds spacing) { spacing_ = spacing; }

    // The page showed another frame or other content: the onion skin follows.
    void OnFrameShown();

    // The Marquee tool's selection and floating block.
    CCellMarquee& Marquee() const { return *marquee_; }

signals:
    void ToolChanged(DrawTool tool);
    void BrightnessChanged(int pwm);
    // A stroke queued an upload of the current frame.
    void UploadQueued();

private:
    struct Stroke {
        DrawShape shape = DrawShape::Point;
        std::uint8_t value = 0;
        GridPoint anchor;
        GridPoint last;
        int chipType = 0;
        int frame = 0;
        std::vector<std::uint8_t> before;  // the frame at the press
    };

    void OnPressed(int column, int row, Qt::MouseButton button);
    void OnMoved(int column, int row);
    void OnReleased(int column, int row);
    // The operation a shape stroke draws from its anchor to `to`.
    DrawOperation ShapeOperation(const Stroke& stroke, GridPoint to) const;
    // The stroke's frame is still the one shown; false ends the stroke as it stands.
    bool StrokeStillShown();
    void FinishStroke();
    void ShowValues(const std::vector<std::uint8_t>& values);
    std::vector<std::uint8_t> CurrentValues() const;
    void WriteCurrent(const std::vector<std::uint8_t>& values);
    DrawTarget Target(std::vector<std::uint8_t>& values) const;
    void RequestUpload();
    void OnUploadDue();

    CBrightnessForm* page_;
    CColorGrid* grid_;
    DrawTool tool_ = DrawTool::Select;
    int brightness_ = 255;
    bool onionSkin_ = false;
    OnionFrames onionFrames_ = OnionFrames::Previous;
    int onionStrength_ = 45;
    std::optional<Stroke> stroke_;
    CCellMarquee* marquee_ = nullptr;

    std::chrono::milliseconds spacing_ = kUploadSpacing;
    QElapsedTimer sinceUpload_;
    QTimer uploadTimer_;
    int uploadFrame_ = 0;  // the frame a delayed upload is for
};

}  // namespace qmx
