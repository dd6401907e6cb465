// The main window fixture with helpers for the Edit menu: frames with a recognisable pattern,
// the upload expected for the current frame, and the history's stack.
#pragma once

#include <QAction>
#include <QMenu>
#include <QSlider>
#include <QUndoStack>

#include "app_fixture.h"
#include "data_commands.h"
#include "edit_menu.h"
#include "frame_undo.h"
#include "search_bar.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace qmx::test {

using Values = std::vector<std::uint8_t>;

class EditorTest : public AppTest {
protected:
    CEditMenu& Edit() const { return *form->EditMenu(); }
    QUndoStack& Stack() const { return Edit().History().Stack(); }

    // Frame `frame` of chip type `chipType` gets value (r * 16 + c + seed) at LED (r, c).
    static void FillPattern(int chipType, int frame, int seed) {
        const ChipInfo& chip = Chip(chipType);
        auto values = FrameStore().Frame(chipType, frame);
        for (int r = 0; r < chip.rows; ++r) {
            for (int c = 0; c < chip.columns; ++c) {
                values[static_cast<std::size_t>(r * chip.columns + c)] =
                    static_cast<std::uint8_t>(r * 16 + c + seed);
            }
        }
    }

    static Values FrameValues(int frame) {
        const auto values = FrameStore().Frame(CurrentChipType(), frame);
        return {values.begin(), values.end()};
    }

    Values GridValues() const {
        const ChipInfo& chip = Chip(CurrentChipType());
        Values values;
        for (int r = 0; r < chip.rows; ++r) {
            for (int c = 0; c < chip.columns; ++c)
                values.push_back(static_cast<std::uint8_t>(PwmValue(r, c)));
        }
        return values;
    }

    // The reports of one upload of the current frame (or of another data command), in the form
    // WrittenTexts gives.
    static QStringList ExpectedUpload(int code = DATA_CODE_PWM_FRAME) {
        QStringList texts;
        for (const std::string& text : BuildDataCommands(code)) {
            QStringList tokens = QString::fromStdString(text).toLower().split(QLatin1Char(' '));
            while (tokens.size() > 2 && tokens.last() == QLatin1String("00"))
                tokens.removeLast();
            texts << tokens.join(QLatin1Char(' '));
        }
        return texts;
    }

    // Shows frame `frame` as the page does after navigation, then forgets what was sent.
    void ShowFrame(int frame) {
        Pwm().GoToFrame(frame);
        Settle();
        ForgetWritten();
    }

    // The current frame is `frame`, the grid shows its values and exactly its upload was sent.
    void ExpectShownAndUploaded(int frame) {
        EXPECT_EQ(FrameStore().CurrentFrame(), frame);
        EXPECT_EQ(Pwm().FrameSlider()->value(), frame);
        EXPECT_EQ(Pwm().Bar()->GetItem(0).Text(), QStringLiteral("Frame# %1").arg(frame + 1));
        EXPECT_EQ(GridValues(), FrameValues(frame));
        Settle();
        EXPECT_EQ(WrittenTexts(), ExpectedUpload());
        ForgetWritten();
    }
};

}  // namespace qmx::test
