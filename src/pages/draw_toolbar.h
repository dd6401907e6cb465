// The PWM page's drawing tool bar: one checkable button per tool with its key, the current
// brightness as a swatch with its PWM value, a spin box and a palette that set it, and the
// "Perceived %" and "Onion skin" options (with the frames and strength the skin shows). It only
// shows and sets the drawing controller's state.
#pragma once

#include <QWidget>
#include <map>
#include <vector>

#include "draw_controller.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QToolButton;

namespace qmx {

// The current brightness as a filled square with its value written on it.
class CBrightnessSwatch : public QWidget {
    Q_OBJECT

public:
    explicit CBrightnessSwatch(QWidget* parent = nullptr);
    void Show(int pwm, const QString& text);
    int Pwm() const { return pwm_; }
    QString Text() const { return text_; }
    QSize sizeHint() const override { return {56, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int pwm_ = 0;
    QString text_;
};

class CDrawToolBar : public QWidget {
    Q_OBJECT

public:
    // The palette: 0 and the nine values of the LED Setting dialog's "8 Steps" scale (which end
    // at 255).
    static const std::vector<int>& PaletteValues();

    CDrawToolBar(CDrawController* controller, QWidget* parent = nullptr);

    QAction* ToolAction(DrawTool tool) const { return actions_.at(tool); }
    QToolButton* ToolButton(DrawTool tool) const { return buttons_.at(tool); }
    CBrightnessSwatch* Swatch() const { return swatch_; }
    QSpinBox* BrightnessSpin() const { return spin_; }
    const std::vector<QToolButton*>& PaletteButtons() const { return palette_; }
    QCheckBox* PerceivedCheck() const { return perceived_; }
    QCheckBox* OnionSkinCheck() const { return onionSkin_; }
    QComboBox* OnionFramesBox() const { return onionFrames_; }
    QSpinBox* OnionStrengthSpin() const { return onionStrength_; }

private:
    void ShowBrightness(int pwm);
    void OnPerceivedToggled(bool on);
    void OnSpinChanged(int value);
    QString BrightnessText(int pwm) const;

    CDrawController* controller_;
    QActionGroup* group_ = nullptr;
    std::map<DrawTool, QAction*> actions_;
    std::map<DrawTool, QToolButton*> buttons_;
    CBrightnessSwatch* swatch_ = nullptr;
    QSpinBox* spin_ = nullptr;
    std::vector<QToolButton*> palette_;
    QCheckBox* perceived_ = nullptr;
    QCheckBox* onionSkin_ = nullptr;
    QComboBox* onionFrames_ = nullptr;
    QSpinBox* onionStrength_ = nullptr;
};

}  // namespace qmx
