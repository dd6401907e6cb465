// Export sub-commands: the frames of a pattern file as a C header, as PNG pictures or as an
// animated GIF (either in the grid's look or the LED look, at a cell size or one pixel per LED),
// made by the same code as the tool's "Export as C header...", "Export pictures..." and "Export as
// animated GIF...".
#include <QFile>
#include <QString>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "c_header_export.h"
#include "chip_table.h"
#include "cli_args.h"
#include "commands.h"
#include "frame_picture.h"
#include "frame_store.h"
#include "gif_export.h"
#include "interrupt_guard.h"
#include "job_progress.h"
#include "pattern_file.h"

namespace qmxctl {

namespace {

// Writes the frames of a pattern file as a C header, PNG pictures or an animated GIF. One parser
// serves the three commands and uses the command name in args[0] to refuse options that do not
// fit. Each Run function then loads the file into a frame store of its own and hands it to the
// writer for its format. Usage errors keep the status set by the parser, while a failed load or
// write prints its reason to standard error and returns kExitCheckFailed.
struct ExportArgs {
    int chipType = -1;
    // Counts from frame 0, so the default takes every frame.
    int frames = qmx::FRAME_COUNT;
    std::string input;
    std::string output;  // empty: standard output (C header only)
    // The look, cell size and one-pixel setting in here are overwritten from style at the end of
    // the parse, and the count is filled in by RunExportGif.
    qmx::GifExportOptions gif;
    qmx::PictureStyle style;  // PNG and GIF: look, cell size, one pixel per LED
};

// "grid" or "led" for --look.
std::optional<qmx::PictureLook> ParseLook(const std::string& value) {
    // The match is exact, so "LED" is refused. The caller words the message, as this function sets
    // no status.
    if (value == "grid")
        return qmx::PictureLook::Grid;
    if (value == "led")
        return qmx::PictureLook::Led;
    return std::nullopt;
}

// A number option within bounds into result; false (with status set) when it is not one.
bool ParseBounded(const std::string& option, const std::string& value, int low, int high,
                  int& result, int& status) {
    // On failure result is not touched and keeps the default it had.
    const auto n = ParseBoundedOption(option, value, low, high, status);
    if (n)
        result = *n;
    return n.has_value();
}

std::optional<ExportArgs> ParseExportArgs(const std::vector<std::string>& args, int& status) {
    ExportArgs parsed;
    std::set<std::string> seen;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool gifOption = arg == "--interval";
        const bool pictureOption = arg == "--cell" || arg == "--look" || arg == "--pixel-per-led";
        // --interval fits only export-gif, and the picture options fit the two picture commands.
        // In the wrong command they get the same message as an option that does not exist.
        if ((gifOption && args[0] != "export-gif") || (pictureOption && args[0] == "export-c")) {
            status = Usage("unknown option '" + arg + "' for " + args[0]);
            return std::nullopt;
        }
        // This option has no value, yet it counts as a pictureOption. Without the continue it
        // would reach the branch below and swallow the next word, often the file name.
        if (arg == "--pixel-per-led") {
            if (!FirstTime(seen, arg, status))
                return std::nullopt;
            parsed.style.pixelPerLed = true;
            continue;
        }
        if (arg == "--chip" || arg == "--frames" || arg == "--out" || gifOption || pictureOption) {
            if (!FirstTime(seen, arg, status))
                return std::nullopt;
            if (i + 1 >= args.size()) {
                status = Usage(arg + " needs a value");
                return std::nullopt;
            }
            // The next word is taken as it stands, so an output name that begins with dashes can
            // be given after --out.
            const std::string& value = args[++i];
            if (arg == "--chip") {
                parsed.chipType = ParseChipOption(value, status);
                if (parsed.chipType < 0)
                    return std::nullopt;
            } else if (arg == "--frames") {
                // The lowest count is 1, which exports frame 0 alone.
                if (!ParseBounded(arg, value, 1, qmx::FRAME_COUNT, parsed.frames, status))
                    return std::nullopt;
            } else if (arg == "--interval") {
                // The number is in steps of 30 ms: 6 shows each frame for 180 ms, and 0 stands for
                // 64 steps, which is 1920 ms.
                if (!ParseBounded(arg, value, 0, 63, parsed.gif.interval, status))
                    return std::nullopt;
            } else if (arg == "--cell") {
                // The parser is shared, so the upper limit for GIF cells holds for PNG pictures as
                // well.
                if (!ParseBounded(arg, value, qmx::kMinPictureCell, qmx::kMaxGifCell,
                                  parsed.style.cell, status))
                    return std::nullopt;
            } else if (arg == "--look") {
                const auto look = ParseLook(value);
                if (!look) {
                    status = Usage("bad --look '" + value + "': use grid or led");
                    return std::nullopt;
                }
                parsed.style.look = *look;
            } else {
                // Only --out is left at this point. An option added to the condition above needs a
                // branch of its own before this one, or its value would become the output name.
                parsed.output = value;
            }
        } else if (arg.starts_with("--")) {
            status = Usage("unknown option '" + arg + "' for " + args[0]);
            return std::nullopt;
        } else {
            files.push_back(arg);
        }
    }
    // Checked after the loop because the options and the file name may come in any order.
    if (parsed.chipType < 0) {
        status = Usage(args[0] + " needs --chip MODEL");
        return std::nullopt;
    }
    if (files.size() != 1) {
        status = Usage(args[0] + " needs one pattern file");
        return std::nullopt;
    }
    parsed.input = files[0];
    // Copied after the loop and whether or not the options were given, so the defaults of
    // PictureStyle apply to the GIF too and both formats start from the same look.
    parsed.gif.cell = parsed.style.cell;
    parsed.gif.look = parsed.style.look;
    parsed.gif.pixelPerLed = parsed.style.pixelPerLed;
    return parsed;
}

// Prints the reason itself, so the callers only have to return the failing status.
bool Load(qmx::CFrameStore& store, const ExportArgs& args) {
    const qmx::PatternResult result = qmx::LoadPatternFile(args.input, store, args.chipType);
    if (!result.ok())
        std::cerr << result.message << "\n";
    return result.ok();
}

int RunExportC(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseExportArgs(args, status);
    if (!parsed)
        return status;
    qmx::CFrameStore store;
    if (!Load(store, *parsed))
        return kExitCheckFailed;
    // The whole text is made before any output is opened, so a file that fails to load leaves an
    // earlier header as it was.
    const std::string text = qmx::FormatCHeader(store, parsed->chipType, parsed->frames);
    // The header goes to standard output and every message to standard error, so the output can be
    // redirected into a file without stray lines in it.
    if (parsed->output.empty()) {
        std::cout << text;
        return std::cout.good() ? kExitOk : kExitCheckFailed;
    }
    const qmx::SaveResult saved = qmx::SaveFile(parsed->output, text);
    if (!saved.ok) {
        std::cerr << "qmxctl: cannot write " << parsed->output << ": " << saved.error << "\n";
        return kExitCheckFailed;
    }
    // The header is already saved here. The note only informs the user and leaves the exit status
    // at success.
    if (const std::string note = qmx::InPlaceNote(parsed->output, saved.inPlace); !note.empty())
        std::cerr << "qmxctl: " << note << "\n";
    return kExitOk;
}

int RunExportPng(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseExportArgs(args, status);
    if (!parsed)
        return status;
    // The parser accepts a missing --out because export-c then prints its text; pictures have no
    // such fallback and need a name.
    if (parsed->output.empty())
        return Usage("export-png needs --out SHEET.png");
    qmx::CFrameStore store;
    if (!Load(store, *parsed))
        return kExitCheckFailed;
    // Pictures are written through Qt, whose file names are Unicode text: a name that does not
    // survive the conversion would be written under another name, so it is refused.
    const QString sheet = QFile::decodeName(QByteArray::fromStdString(parsed->output));
    if (QFile::encodeName(sheet).toStdString() != parsed->output) {
        std::cerr << "qmxctl: cannot write pictures named " << parsed->output
                  << ": the name is not valid UTF-8\n";
        return kExitCheckFailed;
    }
    // Ctrl+C or SIGTERM stops the export between two pictures: the temporary files are removed
    // and the pictures of an earlier export stay as they were. Once the files are being given
    // their names the export finishes first. Either way the process then ends by the signal.
    qmx::JobProgress progress;
    // Declared after progress, so it is destroyed first and does not outlive the object it was
    // given.
    InterruptGuard guard(progress);
    QString error;
    const bool written = qmx::WriteFramePictures(store, parsed->chipType, parsed->frames, sheet,
                                                 error, &progress, parsed->style);
    // No error text together with a caught signal means that the export stopped because of the
    // signal. The line has to be printed before EndByCaughtSignal, since the process ends there.
    if (!written && guard.Caught() != 0 && error.isEmpty())
        std::cerr << "qmxctl: export-png interrupted; no picture was changed\n";
    // Comes back only when no signal was caught, so the code below deals with an export that ran
    // to its own end.
    guard.EndByCaughtSignal();
    if (!written) {
        std::cerr << "qmxctl: " << error.toStdString() << "\n";
        return kExitCheckFailed;
    }
    return kExitOk;
}

int RunExportGif(const std::vector<std::string>& args) {
    int status = kExitOk;
    // Not const, unlike in the other two commands, because the frame count is still to be copied
    // into the GIF options.
    auto parsed = ParseExportArgs(args, status);
    if (!parsed)
        return status;
    if (parsed->output.empty())
        return Usage("export-gif needs --out OUT.gif");
    parsed->gif.count = parsed->frames;
    qmx::CFrameStore store;
    if (!Load(store, *parsed))
        return kExitCheckFailed;
    // The name is converted to Unicode and back and must come out byte for byte the same, as for
    // the pictures; otherwise the GIF would land under another name.
    const QString path = QFile::decodeName(QByteArray::fromStdString(parsed->output));
    if (QFile::encodeName(path).toStdString() != parsed->output) {
        std::cerr << "qmxctl: cannot write " << parsed->output << ": the name is not valid UTF-8\n";
        return kExitCheckFailed;
    }
    QString error;
    QString note;
    // error is read only on failure and note only on success, where it is shown without changing
    // the exit status.
    if (!qmx::WriteAnimatedGif(store, parsed->chipType, parsed->gif, path, error, &note)) {
        std::cerr << "qmxctl: " << error.toStdString() << "\n";
        return kExitCheckFailed;
    }
    if (!note.isEmpty())
        std::cerr << "qmxctl: " << note.toStdString() << "\n";
    return kExitOk;
}

}  // namespace

// The first word picks the exporter. For any other word the result is false and exitStatus stays
// as it was.
bool RunExportCommand(const std::vector<std::string>& args, int& exitStatus) {
    const std::string& name = args.at(0);
    if (name == "export-c")
        exitStatus = RunExportC(args);
    else if (name == "export-png")
        exitStatus = RunExportPng(args);
    else if (name == "export-gif")
        exitStatus = RunExportGif(args);
    else
        return false;
    return true;
}

std::string ExportUsage() {
    return "  export-c --chip MODEL FILE [--frames N] [--out OUT.h]\n"
           "                              frames 0..N-1 (default all 400) as a C header\n"
           "  export-png --chip MODEL FILE --out SHEET.png [--frames N] [PICTURE OPTIONS]\n"
           "                              frames 0..N-1 as SHEET-000.png ... and an overview\n"
           "                              SHEET.png with all of them in rows\n"
           "  export-gif --chip MODEL FILE --out OUT.gif [--frames N] [--interval I]\n"
           "             [PICTURE OPTIONS]\n"
           "                              frames 0..N-1 as an animated GIF, each shown for the\n"
           "                              display interval I (0..63, default 6; 0 is 64) x 30 ms\n"
           "    PICTURE OPTIONS: [--look grid|led] [--cell PX] [--pixel-per-led]\n"
           "                              grid: as the editor draws it (default); led: lit LEDs\n"
           "                              on a dark board, as bright as the LEDs look; LED cells\n"
           "                              of PX pixels (3..64, default 25), or one pixel per LED\n";
}

}  // namespace qmxctl
