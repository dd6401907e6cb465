// The dialog of one frame generator (scrolling text, fade, tween or shift sequence): its options,
// a line that says which frames it writes, and a live preview of those frames. Every change of an
// option runs the generator again on a copy of the table, never on the store; Frames() hands the
// result to the caller, who writes it as one step.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "generators.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace qmx {

class CFramePreview;

enum class GeneratorKind { ScrollingText, Fade, Tween, Shift };

class CGeneratorDialog : public QDialog {
    Q_OBJECT

public:
    // The name of the step and of the dialog ("Scrolling text" ...).
    static QString Name(GeneratorKind kind);
    // The first entry of the font box: the built-in pixel font.
    static QString PixelFontName();

    // Generates into frames of chipType's table from `start` on; the preview shows each frame for
    // intervalMs.
    CGeneratorDialog(GeneratorKind kind, int chipType, int start, int intervalMs,
                     QWidget* parent = nullptr);

    GeneratorKind Kind() const { return kind_; }
    // The frames from the start frame on as the generator would leave them (whole frames back to
    // back; empty when it would write nothing).
    const std::vector<std::uint8_t>& Frames() const { return frames_; }
    int FramesWritten() const { return written_; }

    QLineEdit* TextEdit() const { return text_; }
    QComboBox* FontBox() const { return font_; }
    QSpinBox* SizeSpin() const { return size_; }
    QComboBox* DirectionBox() const { return direction_; }
    QSpinBox* ValueSpin() const { return value_; }
    QSpinBox* StepSpin() const { return step_; }
    QSpinBox* CountSpin() const { return count_; }
    QSpinBox* ToSpin() const { return to_; }
    QCheckBox* FromBlackBox() const { return fromBlack_; }
    CFramePreview* Preview() const { return preview_; }
    QLabel* Summary() const { return summary_; }

private:
    void BuildOptions(QFormLayout* form);
    // Runs the generator on a copy of the table and shows the result.
    void Recompute();
    int Generate(std::span<std::uint8_t> table) const;
    MoveDirection Direction() const;

    GeneratorKind kind_;
    int chipType_;
    int start_;
    FrameShape shape_;
    std::vector<std::uint8_t> frames_;
    int written_ = 0;

    QLineEdit* text_ = nullptr;
    QComboBox* font_ = nullptr;
    QSpinBox* size_ = nullptr;
    QComboBox* direction_ = nullptr;
    QSpinBox* value_ = nullptr;
    QSpinBox* step_ = nullptr;
    QSpinBox* count_ = nullptr;
    QSpinBox* to_ = nullptr;
    QCheckBox* fromBlack_ = nullptr;
    CFramePreview* preview_ = nullptr;
    QLabel* summary_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace qmx
