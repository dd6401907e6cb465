// The generate sub-command: scrolling text, fade, tween or shift written into a pattern file from a
// start frame on, by the same generators as the tool's generator dialogs.
#include <QGuiApplication>
#include <QString>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chip_table.h"
#include "cli_args.h"
#include "commands.h"
#include "frame_store.h"
#include "generators.h"
#include "standard_streams.h"
#include "table_io.h"
#include "text_raster.h"
#include "text_strip.h"

namespace qmxctl {

namespace {

// Both the default of --font and the name that selects PixelFontStrip. RunGenerate compares the
// font with it as a string, so an installed family of exactly this name cannot be reached.
constexpr const char* kPixelFont = "pixel5x7";
constexpr long kMaxStep = 1000;

// One parsed command line. Options left out keep the defaults here; size, frames and to are
// optional because "not given" has to be told apart from a number.
struct GenerateArgs {
    std::string kind;
    int chipType = -1;
    int frame = 0;
    std::string text;
    std::string font = kPixelFont;
    std::optional<int> size;
    bool antialias = false;
    qmx::MoveDirection direction = qmx::MoveDirection::Left;
    int value = 255;
    int step = 1;
    std::optional<int> frames;
    std::optional<int> to;
    bool fromBlack = false;
    // The options seen so far. It lets a repeated value option be refused and later shows whether
    // the option a kind requires was given.
    std::set<std::string> given;
    std::vector<std::string> files;
};

// Every option, whether it takes a value, and the kinds it goes with (empty: all).
struct OptionSyntax {
    bool takesValue;
    std::set<std::string> kinds;
};

// The syntax table, built on the first call and shared afterwards. An option that takes a value
// needs a branch in SetOption as well: without one, SetOption returns false with status still
// kExitOk, and the command would end without a message.
const std::map<std::string, OptionSyntax>& Options() {
    static const std::map<std::string, OptionSyntax> options{
        {"--chip", {true, {}}},
        {"--frame", {true, {}}},
        {"--text", {true, {"text"}}},
        {"--font", {true, {"text"}}},
        {"--size", {true, {"text"}}},
        {"--antialias", {false, {"text"}}},
        {"--value", {true, {"text"}}},
        {"--step", {true, {"text"}}},
        {"--direction", {true, {"text", "shift"}}},
        {"--frames", {true, {"fade", "shift"}}},
        {"--from-black", {false, {"fade"}}},
        {"--to", {true, {"tween"}}},
    };
    return options;
}

// A whole number in low..high, or a usage error naming the option.
std::optional<int> Bounded(const std::string& option, const std::string& text, long low, long high,
                           int& status) {
    const auto n = ParseNumber(text);
    // The range is tested before the cast to int, so a number too large for an int is refused
    // instead of changing its value. For example, --value 256 gives "--value must be 0..255, not
    // '256'".
    if (!n || *n < low || *n > high) {
        status = Usage(option + " must be " + std::to_string(low) + ".." + std::to_string(high) +
                       ", not '" + text + "'");
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

// Stores the value of one option in parsed. On false the caller stops and returns status, so each
// refusal has to set it. parsed.kind must be set already, because the lower bound of --frames
// depends on it.
bool SetOption(GenerateArgs& parsed, const std::string& option, const std::string& text,
               int& status) {
    std::optional<int> n;
    if (option == "--chip") {
        parsed.chipType = ParseChipOption(text, status);
        return parsed.chipType >= 0;
    }
    if (option == "--text") {
        parsed.text = text;
        // The later check for required options only asks whether --text was named, so an empty
        // text has to be refused here.
        if (text.empty())
            status = Usage("--text must not be empty");
        return !text.empty();
    }
    if (option == "--font") {
        parsed.font = text;
        return true;
    }
    if (option == "--direction") {
        static const std::map<std::string, qmx::MoveDirection> directions{
            {"left", qmx::MoveDirection::Left},
            {"right", qmx::MoveDirection::Right},
            {"up", qmx::MoveDirection::Up},
            {"down", qmx::MoveDirection::Down}};
        const auto found = directions.find(text);
        if (found == directions.end()) {
            status = Usage("--direction must be left, right, up or down, not '" + text + "'");
            return false;
        }
        parsed.direction = found->second;
        return true;
    }
    // In each condition the name is tested before Bounded runs, so just the matching option is
    // parsed and can set status. A value out of range makes its condition false too, but no later
    // name matches, so n stays empty. A fade needs at least 2 frames, a shift 1.
    if (option == "--frame" && (n = Bounded(option, text, 0, qmx::FRAME_COUNT - 1, status)))
        parsed.frame = *n;
    else if (option == "--size" &&
             (n = Bounded(option, text, qmx::kMinTextPixelSize, qmx::kMaxTextPixelSize, status)))
        parsed.size = n;
    else if (option == "--value" && (n = Bounded(option, text, 0, 255, status)))
        parsed.value = *n;
    else if (option == "--step" && (n = Bounded(option, text, 1, kMaxStep, status)))
        parsed.step = *n;
    else if (option == "--frames" &&
             (n = Bounded(option, text, parsed.kind == "fade" ? 2 : 1, qmx::FRAME_COUNT, status)))
        parsed.frames = n;
    else if (option == "--to" && (n = Bounded(option, text, 0, qmx::FRAME_COUNT - 1, status)))
        parsed.to = n;
    return n.has_value();
}

// Options and files may come in any order. Checks that involve more than one option wait until the
// loop is done, since --to may stand before the --frame it is compared with. args[1] has been
// checked by RunGenerate.
std::optional<GenerateArgs> ParseGenerateArgs(const std::vector<std::string>& args, int& status) {
    GenerateArgs parsed;
    parsed.kind = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single "-" counts as a file argument, which is how IN can ask for all zeros. A bare
        // "--" is taken as a file name too and does not end the options.
        if (!arg.starts_with("--") || arg == "--") {
            parsed.files.push_back(arg);
            continue;
        }
        const auto found = Options().find(arg);
        if (found == Options().end()) {
            status = Usage("unknown option '" + arg + "' for generate");
            return std::nullopt;
        }
        const OptionSyntax& syntax = found->second;
        // An option of another kind is refused rather than ignored: generate fade --step 2 ends
        // with a usage error.
        if (!syntax.kinds.empty() && !syntax.kinds.contains(parsed.kind)) {
            status = Usage(arg + " does not go with generate " + parsed.kind);
            return std::nullopt;
        }
        // Flags skip FirstTime, so giving one twice does no harm. The choice below knows two
        // flags: whatever is not --antialias sets fromBlack, so a third flag needs its own case.
        if (!syntax.takesValue) {
            parsed.given.insert(arg);
            (arg == "--antialias" ? parsed.antialias : parsed.fromBlack) = true;
            continue;
        }
        if (!FirstTime(parsed.given, arg, status))
            return std::nullopt;
        if (i + 1 >= args.size()) {
            status = Usage(arg + " needs a value");
            return std::nullopt;
        }
        // The next argument is the value whatever it looks like, so --text --step scrolls the word
        // "--step". The increment keeps the loop from reading the value again as an option or a
        // file.
        if (!SetOption(parsed, arg, args[++i], status))
            return std::nullopt;
    }
    if (parsed.chipType < 0 || parsed.files.size() != 2) {
        status = Usage("generate " + parsed.kind + " needs --chip MODEL, IN and OUT");
        return std::nullopt;
    }
    // The one option each kind cannot do without. at() below relies on RunGenerate letting through
    // just these four kinds, so a new kind has to be added in both places.
    const std::map<std::string, std::string> required{
        {"text", "--text"}, {"fade", "--frames"}, {"tween", "--to"}, {"shift", "--frames"}};
    const std::string& option = required.at(parsed.kind);
    if (!parsed.given.contains(option)) {
        status = Usage("generate " + parsed.kind + " needs " + option);
        return std::nullopt;
    }
    // The check above has made sure that --to was given, so it can be dereferenced. The end must
    // lie strictly after the start: --frame 10 --to 10 is refused.
    if (parsed.kind == "tween" && *parsed.to <= parsed.frame) {
        status = Usage("--to must be after the start frame " + std::to_string(parsed.frame));
        return std::nullopt;
    }
    return parsed;
}

// Qt's remark that XDG_RUNTIME_DIR is unset (as in a plain root shell) says nothing about the
// command's result; everything else Qt says passes on.
void QuietRuntimeDirRemark(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QStringLiteral("QStandardPaths:")))
        return;
    // An installed handler replaces Qt's own printing, so messages that pass on have to be
    // formatted and written here.
    std::cerr << qPrintable(qFormatLogMessage(type, context, text)) << "\n";
}

// The text in an installed font. Drawing text needs a Qt Gui application; an offscreen one does
// without a display.
std::optional<qmx::TextStrip> InstalledFontText(const GenerateArgs& args, int rows, int& status) {
    // Installed before the application is created, so that remarks made during its construction
    // already go through the handler.
    qInstallMessageHandler(QuietRuntimeDirRemark);
    // Qt keeps references to argc and argv for as long as the application lives and may change
    // them, hence static, writable arrays. argc is 3 because the closing nullptr is not counted.
    static char name[] = "qmxctl";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    static int argc = 3;
    const QGuiApplication app(argc, argv);
    const QString family = QString::fromUtf8(args.font);
    // Qt silently substitutes another font for an unknown family, so a misspelt name has to be
    // caught before drawing.
    if (!qmx::FontFamilyInstalled(family)) {
        status =
            Usage("no installed font family '" + args.font + "' (or --font " + kPixelFont + ")");
        return std::nullopt;
    }
    // Without --size the pixel size is the number of rows of the chip's matrix: 12 rows give size
    // 12.
    qmx::TextStrip strip = qmx::InstalledFontStrip(QString::fromUtf8(args.text), family,
                                                   args.size.value_or(rows), args.antialias);
    // The options were valid but the drawing came out empty, so this is a failed check and not a
    // usage error. The command ends before a file is read or written.
    if (strip.coverage.empty()) {
        std::cerr << "qmxctl: the text shows nothing in '" << args.font << "'\n";
        status = kExitCheckFailed;
        return std::nullopt;
    }
    return strip;
}

// The output file is written by now, so the command has done its work whatever becomes of
// standard output: a report that cannot go there (closed, its reader gone, a full disk) goes to
// standard error instead, and the exit status stays 0.
void ReportWritten(const std::string& line) {
    if (!StandardOutputWasClosed()) {
        // A reader that went away is a failed write here, not the end of the process.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        // The flush makes the write happen while SIGPIPE is ignored. Left in the buffer, the line
        // would fail later, when the signal has its earlier handling back and may end the process.
        std::cout << line << std::flush;
        std::signal(SIGPIPE, previous);
        if (std::cout.good())
            return;
        // The failed flush dropped what was buffered; nothing is left for the final check.
        std::cout.clear();
        // main's final check looks at the state of std::cout and at the error flag of stdout. Both
        // have to be cleared, or the exit status would become a failure although the file was
        // written.
        std::clearerr(stdout);
    }
    std::cerr << line;
}

// Works in a fixed order: arguments, text strip, input table, generator, output file, report. The
// output is written by SaveTable near the end, so an error before that leaves OUT as it was.
int RunGenerate(const std::vector<std::string>& args) {
    static const std::set<std::string> kinds{"text", "fade", "tween", "shift"};
    if (args.size() < 2 || !kinds.contains(args[1]))
        return Usage("generate needs text, fade, tween or shift");
    int status = kExitOk;
    const auto parsed = ParseGenerateArgs(args, status);
    if (!parsed)
        return status;
    if (parsed->kind == "text" && parsed->font == kPixelFont &&
        (parsed->size || parsed->antialias)) {
        return Usage("--size and --antialias go with an installed font, not " +
                     std::string(kPixelFont));
    }
    // Taken before the text is drawn, because the number of rows is the default size of an
    // installed font.
    const qmx::FrameShape shape = qmx::CFrameStore::Shape(parsed->chipType);
    std::optional<qmx::TextStrip> strip;
    if (parsed->kind == "text") {
        strip = parsed->font == kPixelFont ? qmx::PixelFontStrip(parsed->text)
                                           : InstalledFontText(*parsed, shape.rows, status);
        if (!strip)
            return status;
    }

    qmx::CFrameStore store;
    if (!LoadTable(parsed->files[0], store, parsed->chipType))
        return kExitCheckFailed;
    // A view into the store's own data: what the generators write through it is what SaveTable
    // finds in the store.
    const auto table = store.Table(parsed->chipType);
    const int start = parsed->frame;
    int written = 0;
    // It stays 0 for a tween, which cannot be cut because --to is limited to the last frame.
    int wanted = 0;  // the frames the generator makes before the bound of frame 399
    if (parsed->kind == "text") {
        const qmx::ScrollingTextOptions options{
            parsed->direction, static_cast<std::uint8_t>(parsed->value), parsed->step};
        written = qmx::GenerateScrollingText(table, shape, start, *strip, options);
        wanted = qmx::ScrollingTextLength(shape, *strip, options);
    } else if (parsed->kind == "fade") {
        written = qmx::GenerateFade(
            table, shape, start, *parsed->frames,
            parsed->fromBlack ? qmx::FadeDirection::FromBlack : qmx::FadeDirection::ToBlack);
    } else if (parsed->kind == "tween") {
        written = qmx::GenerateTween(table, shape, start, *parsed->to);
    } else {
        written = qmx::GenerateShift(table, shape, start, *parsed->frames, parsed->direction);
    }
    if (parsed->kind == "fade" || parsed->kind == "shift")
        wanted = *parsed->frames;
    if (!SaveTable(parsed->files[1], store, parsed->chipType))
        return kExitCheckFailed;
    // A tween leaves its start frame alone, so its first written frame is the one after it. With
    // --frame 10 and 9 frames written the report reads "frames 11..19".
    const int first = parsed->kind == "tween" ? start + 1 : start;
    ReportWritten(written > 0 ? "frames " + std::to_string(first) + ".." +
                                    std::to_string(first + written - 1) + "\n"
                              : "no frames\n");
    // The table ends at frame 399: a run that does not fit is cut there, which the user must
    // hear of (a fade cut short never reaches black).
    if (written < wanted) {
        // A shift of 20 frames from frame 390 has room for 10 (390..399), so the message says "10
        // of its 20". It goes to standard error, which leaves the report on standard output
        // unchanged, and the exit status stays kExitOk.
        std::cerr << "qmxctl: generate " << parsed->kind << " was cut at frame "
                  << qmx::FRAME_COUNT - 1 << ": " << written << " of its " << wanted
                  << " frames written\n";
    }
    return kExitOk;
}

}  // namespace

// False means the sub-command is another one; exitStatus is then untouched and the caller can try
// the next group. args must not be empty, as at(0) would throw.
bool RunGenerateCommand(const std::vector<std::string>& args, int& exitStatus) {
    if (args.at(0) != "generate")
        return false;
    exitStatus = RunGenerate(args);
    return true;
}

// This text is written by hand and not derived from Options(), so a new option has to be entered
// in both.
std::string GenerateUsage() {
    return "  generate text|fade|tween|shift --chip MODEL IN OUT [--frame N] [--text TEXT]\n"
           "           [--font pixel5x7|FAMILY] [--size PX] [--antialias] [--direction D]\n"
           "           [--value V] [--step PX] [--frames N] [--from-black] [--to K]\n"
           "                              write generated frames from frame N (default 0) on\n"
           "                              (IN - for all zeros) and print the frames written:\n"
           "                              text --text T (D left|right|up|down), fade --frames N,\n"
           "                              tween --to K, shift --frames N\n";
}

}  // namespace qmxctl
