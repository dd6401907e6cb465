// The audio page: the four audio switches, the gain and the ADC sample time. Every change goes to
// the board at once as one command; nothing is read back.
#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QSlider;

namespace qmx {

class AudioSampleTimeBox;
class GainScale;
class CHUSBUtils;

class CAudioControl : public QWidget {
    Q_OBJECT

public:
    // The four check boxes, top to bottom.
    static constexpr int AUDIO_ENABLE = 0;
    static constexpr int FRAME_AUDIO_ENABLE = 1;
    static constexpr int AGC_ENABLE = 2;
    static constexpr int AGC_FAST_MODE = 3;

    explicit CAudioControl(QWidget* parent = nullptr);

    // The link the page sends through (the process-wide one unless a test gives another).
    void SetLink(CHUSBUtils* link) { link_ = link; }

    // A check box was clicked: CMD_AUDIO_SWITCH with its new state.
    void OnSwitchClicked(int box);
    // The gain trackbar moved: snap to a multiple of 3 towards zero, send CMD_AUDIO_GAIN.
    void OnGainScroll();
    // Enter in the sample time field: validate, clamp, show and send.
    void OnSampleTimeEntered();
    // An up-down step to the given (already clamped) position: send it.
    void OnSampleTimeStep(int newPosition);

    int SampleTime() const { return sampleTime_; }

    QCheckBox* SwitchBox(int box) const { return switches_[box]; }
    QSlider* GainSlider() const { return gain_; }
    GainScale* Scale() const { return scale_; }
    AudioSampleTimeBox* SampleTimeBox() const { return sampleBox_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CHUSBUtils& Link() const;
    void Send(int code, const std::string& argument);

    CHUSBUtils* link_ = nullptr;
    std::array<QCheckBox*, 4> switches_{};
    QSlider* gain_ = nullptr;
    GainScale* scale_ = nullptr;
    AudioSampleTimeBox* sampleBox_ = nullptr;
    int sampleTime_ = 0;
};

}  // namespace qmx

using qmx::CAudioControl;
