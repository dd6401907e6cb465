/*
 * Shows the options of one generator and keeps a preview, a summary line and the Apply button in
 * step with them. BuildOptions creates the fields for the dialog's kind and connects each to
 * Recompute, which copies the store's table, lets Generate write into the copy and keeps the
 * resulting frames in frames_. The caller reads frames_ and written_ after the dialog is accepted;
 * both match the last option change.
 */
#include "generator_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "frame_preview.h"
#include "frame_store.h"
#include "text_raster.h"
#include "text_strip.h"

namespace qmx {

namespace {

// Upper limit of the scrolling text's "Pixels per frame" field.
constexpr int kMaxStep = 64;

}  // namespace

QString CGeneratorDialog::Name(GeneratorKind kind) {
    switch (kind) {
        case GeneratorKind::ScrollingText:
            return QStringLiteral("Scrolling text");
        case GeneratorKind::Fade:
            return QStringLiteral("Fade");
        case GeneratorKind::Tween:
            return QStringLiteral("Tween");
        case GeneratorKind::Shift:
            return QStringLiteral("Shift sequence");
    }
    return {};
}

QString CGeneratorDialog::PixelFontName() {
    return QStringLiteral("Built-in 5x7 pixel font");
}

// A start outside the table is pulled to its nearest end, so at least one frame is left from
// start_ on. start_ and shape_ must be set before BuildOptions, which derives limits and defaults
// from them.
CGeneratorDialog::CGeneratorDialog(GeneratorKind kind, int chipType, int start, int intervalMs,
                                   QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      chipType_(chipType),
      start_(std::clamp(start, 0, FRAME_COUNT - 1)),
      shape_(CFrameStore::Shape(chipType)) {
    setWindowTitle(Name(kind));
    auto* form = new QFormLayout;
    // Each field gets its first value before its signal is connected. No Recompute can therefore
    // run while preview_, summary_ and buttons_ are still null.
    BuildOptions(form);

    preview_ = new CFramePreview(this);
    preview_->SetInterval(intervalMs);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(tr("&Apply"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 1);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(new QLabel(tr("Preview:"), this));
    previewColumn->addWidget(preview_);
    previewColumn->addStretch(1);
    body->addLayout(previewColumn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(summary_);
    layout->addWidget(buttons_);
    // The first run comes last, when all widgets exist, and decides whether Apply starts out
    // enabled.
    Recompute();
}

// Fields of the other kinds stay null, so code that reads a field must first know that kind_ has
// it.
void CGeneratorDialog::BuildOptions(QFormLayout* form) {
    // Captures only the dialog, so the copies held by the connections stay valid after this method
    // returns.
    const auto recompute = [this] { Recompute(); };
    const auto addSpin = [&](const QString& label, int low, int high, int value) {
        auto* spin = new QSpinBox(this);
        spin->setRange(low, high);
        spin->setValue(value);
        spin->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        connect(spin, &QSpinBox::valueChanged, this, recompute);
        form->addRow(label, spin);
        return spin;
    };
    const auto addDirections = [&] {
        direction_ = new QComboBox(this);
        direction_->addItems({tr("Left"), tr("Right"), tr("Up"), tr("Down")});
        connect(direction_, &QComboBox::currentIndexChanged, this, recompute);
        form->addRow(tr("&Direction:"), direction_);
    };
    // Frames left from the start to the end of the table: a start index of 395 in 400 frames
    // leaves 5.
    const int room = FRAME_COUNT - start_;
    switch (kind_) {
        case GeneratorKind::ScrollingText: {
            text_ = new QLineEdit(QStringLiteral("HELLO"), this);
            text_->setAccessibleName(tr("Text"));
            connect(text_, &QLineEdit::textChanged, this, recompute);
            form->addRow(tr("&Text:"), text_);
            font_ = new QComboBox(this);
            // The pixel font must stay at index 0: Generate and Recompute recognise it by
            // position, not by name.
            font_->addItem(PixelFontName());
            font_->addItems(InstalledFontFamilies());
            connect(font_, &QComboBox::currentIndexChanged, this, recompute);
            form->addRow(tr("&Font:"), font_);
            // The default size is the height of the LED matrix, raised to the smallest allowed
            // size when the matrix is lower.
            size_ = addSpin(tr("Font si&ze (pixels):"), kMinTextPixelSize, kMaxTextPixelSize,
                            std::max(shape_.rows, kMinTextPixelSize));
            addDirections();
            value_ = addSpin(tr("&Brightness (PWM):"), 0, 255, 255);
            step_ = addSpin(tr("&Pixels per frame:"), 1, kMaxStep, 1);
            break;
        }
        case GeneratorKind::Fade:
            fromBlack_ = new QCheckBox(tr("From &black (otherwise to black)"), this);
            fromBlack_->setAccessibleName(tr("From black"));
            connect(fromBlack_, &QCheckBox::toggled, this, recompute);
            form->addRow(QString(), fromBlack_);
            // A start index of 397 leaves 3 frames, giving limits of 2 to 3 and a default of 3. At
            // index 399 just one is left, and max() keeps the limits in order as 2 to 2.
            count_ =
                addSpin(tr("&Frames (N):"), 2, std::max(room, 2), std::min(10, std::max(room, 2)));
            break;
        // From start index 0, shown as Frame# 1, K begins at 2, the next frame, and defaults to
        // 10. Close to the end of the table both are held at the last frame.
        case GeneratorKind::Tween:
            // Frame numbers as the label shows them: the index + 1.
            to_ = addSpin(tr("&To Frame# (K):"), std::min(start_ + 2, FRAME_COUNT), FRAME_COUNT,
                          std::min(start_ + 10, FRAME_COUNT));
            break;
        case GeneratorKind::Shift:
            addDirections();
            // The default is one frame per matrix column, or fewer when the table ends sooner.
            count_ = addSpin(tr("&Frames (N):"), 1, room, std::min(shape_.columns, room));
            break;
    }
}

MoveDirection CGeneratorDialog::Direction() const {
    static constexpr MoveDirection kDirections[] = {MoveDirection::Left, MoveDirection::Right,
                                                    MoveDirection::Up, MoveDirection::Down};
    // The order has to match the items added in BuildOptions. The clamp turns an index of -1,
    // which a combo box has when nothing is selected, into Left.
    return kDirections[std::clamp(direction_->currentIndex(), 0, 3)];
}

// Writes into the given table and returns the number of frames written, where 0 means that nothing
// was.
int CGeneratorDialog::Generate(std::span<std::uint8_t> table) const {
    switch (kind_) {
        case GeneratorKind::ScrollingText: {
            const QString family = font_->currentText();
            const bool pixelFont = font_->currentIndex() == 0;
            // The built-in font takes no size, which is why Recompute disables the size field for
            // it. It gets the text as UTF-8 bytes, the installed fonts as a QString.
            const TextStrip strip = pixelFont
                                        ? PixelFontStrip(text_->text().toUtf8().toStdString())
                                        : InstalledFontStrip(text_->text(), family, size_->value());
            return GenerateScrollingText(
                table, shape_, start_, strip,
                {Direction(), static_cast<std::uint8_t>(value_->value()), step_->value()});
        }
        case GeneratorKind::Fade:
            return GenerateFade(
                table, shape_, start_, count_->value(),
                fromBlack_->isChecked() ? FadeDirection::FromBlack : FadeDirection::ToBlack);
        case GeneratorKind::Tween:
            // K is a frame number counted from 1, the generator takes an index: Frame# 10 is index
            // 9.
            return GenerateTween(table, shape_, start_, to_->value() - 1);
        case GeneratorKind::Shift:
            return GenerateShift(table, shape_, start_, count_->value(), Direction());
    }
    return 0;
}

void CGeneratorDialog::Recompute() {
    // A copy of the table as it is now: the store itself is never written here.
    const auto table = FrameStore().Table(chipType_);
    std::vector<std::uint8_t> copy(table.begin(), table.end());
    // size_ exists just for scrolling text, and font_ is created together with it, so this one
    // check covers both.
    if (size_ != nullptr)
        size_->setEnabled(font_->currentIndex() != 0);
    written_ = Generate(copy);
    // Tween leaves its start frame and writes the frames after it, up to frame K.
    const int first = kind_ == GeneratorKind::Tween ? start_ + 1 : start_;
    // end is the index after the last frame kept. A fade from index 4 that writes 10 frames gives
    // 14, so indexes 4 to 13 are kept; with nothing written it equals start_ and frames_ becomes
    // empty.
    int end = written_ > 0 ? first + written_ : start_;
    // K counted from 1 is already the index after frame K, so no 1 is added: K = 10 keeps frames
    // up to index 9.
    if (kind_ == GeneratorKind::Tween && written_ > 0)
        end = to_->value();  // the preview runs up to frame K itself
    const auto perFrame = static_cast<std::size_t>(shape_.valuesPerFrame);
    // The copy begins at start_ for each kind, so the caller can write it from there. For a tween
    // it therefore includes the untouched start frame.
    frames_.assign(copy.begin() + static_cast<std::ptrdiff_t>(start_ * perFrame),
                   copy.begin() + static_cast<std::ptrdiff_t>(end * perFrame));
    preview_->SetFrames(frames_, shape_.rows, shape_.columns);
    // The label counts from 1: with first = 4 and 10 frames written it names Frame# 5 to Frame#
    // 14.
    if (written_ > 0) {
        summary_->setText(written_ == 1 ? tr("Writes Frame# %1.").arg(first + 1)
                                        : tr("Writes Frame# %1 to Frame# %2 (%3 frames).")
                                              .arg(first + 1)
                                              .arg(first + written_)
                                              .arg(written_));
    } else {
        summary_->setText(tr("Nothing to write with these options."));
    }
    // Apply is off while there is nothing to write, so an empty result can't be accepted with the
    // button.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(written_ > 0);
}

}  // namespace qmx
