#include "help_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qmx {

namespace {

constexpr const char* kHelpText = R"(Kovi QMX40XX evaluation tool

The tool drives a QMX40XX LED-matrix driver chip on a USB evaluation board. Every change goes to the board at once. Without a board, start the virtual board (qmx40xx-virtual-board) and the tool finds it.

Board and chip
- Connect Status shows whether a board answers. A board reports its chip and the tool selects it; without a board, pick the chip under LED Arragement.
- SWx and CSx Pull-down, GCC (global current, 0 to 255) and EVB Mode are sent to the board when changed. EVB Mode other than GUI lets the board run on its own.
- The Board menu picks which board to use when several are attached. Identify makes the board in use blink. Play on all boards of this chip plays the animation in step on every free board of the current chip; Stop stops them all.

Brightness Level (PWM Value)
- The grid shows the current frame. Click an LED to set its PWM value (0 to 255); the drawing tools above the grid draw LED by LED, lines, rectangles, ellipses and fills, with the brightness chosen beside them.
- ALL ON sets every LED of the frame to 255, ALL OFF to 0. Reset darkens the board and the grid; the frame keeps its values.
- Move shifts the frame by one LED.
- 400 frames are kept. The navigation bar and the slider step through them; Copy and Paste copy a frame onto another; the timeline below shows the frames.
- Play shows the frames from the current one on, each for Display Interval x 30 ms, up to Loop at frame, in the Playback order (Loop, or Ping-pong back and forth).

ABMS Control and Audio Control
- For chips with auto-breath modes, assign LEDs to modes and set each mode's timing. Chips with audio input get the audio page instead.

Files
- File > Load Data (Ctrl+O) reads a pattern file (.kovi) of the selected chip; Save (Ctrl+S) writes to the same file again; Save Data (Ctrl+Shift+S) asks for a file. Open Recent lists the files used lately.
- The title shows the file name; a * marks frames changed since they were last saved or loaded. Load Data and closing the tool ask before changed frames are lost.
- Unsaved frames are also kept in a recovery file a few seconds after each change; after a crash the next start offers them back (the newest five in one question; Restore, Discard or Later). When they cannot be kept, the log says why and a note shows below the log.
- The Edit menu undoes and redoes changes of frames, fills and clears ranges of frames, generates animations, exports frames as a C header, pictures or an animated GIF, and imports a picture.

Log
- The pane at the bottom logs what was sent and what the tool did. Shift+C clears it; F12 turns the debug trace on and off.

The command-line companion qmxctl converts pattern files and talks to the board from scripts (see its manual page).)";

}  // namespace

QDialog* ShowHelpWindow(QWidget* owner) {
    auto* window = owner->findChild<QDialog*>(QLatin1String(kHelpWindowName));
    if (window == nullptr) {
        window = new QDialog(owner);
        window->setObjectName(QLatin1String(kHelpWindowName));
        window->setWindowTitle(QStringLiteral("QMX40XX Help"));
        window->setModal(false);
        auto* text = new QTextBrowser(window);
        text->setPlainText(QString::fromUtf8(kHelpText));
        text->setAccessibleName(QStringLiteral("Help text"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
        QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(text);
        layout->addWidget(buttons);
        window->resize(640, 520);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace qmx
