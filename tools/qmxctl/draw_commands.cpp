// The draw sub-command: one shape drawn on one frame of a pattern file, by the same drawing
// functions as the tool's drawing tools.
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chip_table.h"
#include "cli_args.h"
#include "commands.h"
#include "drawing.h"
#include "frame_store.h"
#include "pattern_file.h"
#include "table_io.h"

namespace qmxctl {

namespace {

// Draws one shape on one frame of a pattern file. The command line is first sorted into DrawArgs,
// then checked against a table of shapes and turned into a DrawOperation; only then is IN loaded,
// drawn on in memory and saved as OUT. A parser that fails returns an empty optional with status
// already set, and that status becomes the exit status. A usage error therefore leaves both files
// unread and unwritten.
struct ShapeSyntax {
    qmx::DrawShape shape;
    // The same value as shape means that the shape has no filled form; ParseOperation refuses
    // --filled by this equality.
    qmx::DrawShape filledShape;
    std::size_t points;  // corner or end points given as X Y pairs
};

// The map is built on the first call and lives until the program ends. ParseOperation compares an
// iterator from one call with end() from another, which is valid only because both calls return
// the same map.
const std::map<std::string, ShapeSyntax>& Shapes() {
    using qmx::DrawShape;
    static const std::map<std::string, ShapeSyntax> shapes{
        {"point", {DrawShape::Point, DrawShape::Point, 1}},
        {"line", {DrawShape::Line, DrawShape::Line, 2}},
        {"rect", {DrawShape::Rectangle, DrawShape::FilledRectangle, 2}},
        {"ellipse", {DrawShape::Ellipse, DrawShape::FilledEllipse, 2}},
        {"fill", {DrawShape::Fill, DrawShape::Fill, 1}},
        {"gradient", {DrawShape::Gradient, DrawShape::Gradient, 2}},
    };
    return shapes;
}

struct DrawArgs {
    // -1 stands for not given; ParseDrawArgs refuses it once all words are read, as there is no
    // default chip.
    int chipType = -1;
    int frame = 0;
    bool filled = false;
    // These three hold PWM values, with a percentage already converted. They are optional because
    // 0 is a valid brightness and must differ from not given.
    std::optional<int> value;
    std::optional<int> from;
    std::optional<int> to;
    std::string brightnessOption;    // --value or --percent, whichever was given
    std::vector<std::string> words;  // IN OUT SHAPE X Y ...
};

// A brightness given as --value V (PWM 0..255) or --percent P (perceived 0..100).
std::optional<int> ParseBrightness(const std::string& option, const std::string& text,
                                   int& status) {
    const auto n = ParseNumber(text);
    // --from and --to come through here too and get the 255 limit, as only --percent counts to
    // 100.
    const long top = option == "--percent" ? 100 : 255;
    if (!n || *n < 0 || *n > top) {
        status = Usage(option + " must be 0.." + std::to_string(top) + ", not '" + text + "'");
        return std::nullopt;
    }
    // --value 100 stays 100, while --percent 100 goes through the perceived scale. The range check
    // above comes first, so the cast to int loses nothing.
    return option == "--percent" ? qmx::PercentToPwm(static_cast<int>(*n)) : static_cast<int>(*n);
}

std::optional<DrawArgs> ParseDrawArgs(const std::vector<std::string>& args, int& status) {
    DrawArgs parsed;
    std::set<std::string> seen;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This flag takes no value and is not noted in seen, so giving it twice does no harm.
        if (arg == "--filled") {
            parsed.filled = true;
        } else if (arg == "--chip" || arg == "--frame" || arg == "--value" || arg == "--percent" ||
                   arg == "--from" || arg == "--to") {
            if (!FirstTime(seen, arg, status))
                return std::nullopt;
            if (i + 1 >= args.size()) {
                status = Usage(arg + " needs a value");
                return std::nullopt;
            }
            // The next word is taken as the value whatever it looks like, so "--frame --filled"
            // fails as a bad frame number and does not set the flag.
            const std::string& text = args[++i];
            if (arg == "--chip") {
                parsed.chipType = ParseChipOption(text, status);
                if (parsed.chipType < 0)
                    return std::nullopt;
            } else if (arg == "--frame") {
                const auto frame =
                    ParseBoundedOption("--frame", text, 0, qmx::FRAME_COUNT - 1, status);
                if (!frame)
                    return std::nullopt;
                parsed.frame = *frame;
            } else {
                // FirstTime catches only the same word twice. --value and --percent set the same
                // field, so the pair needs this check of its own.
                if ((arg == "--value" || arg == "--percent") &&
                    !NoConflict(parsed.brightnessOption, arg, status))
                    return std::nullopt;
                const auto brightness = ParseBrightness(arg, text, status);
                if (!brightness)
                    return std::nullopt;
                (arg == "--from" ? parsed.from
                 : arg == "--to" ? parsed.to
                                 : parsed.value) = brightness;
            }
        } else if (arg.starts_with("--")) {
            status = Usage("unknown option '" + arg + "' for draw");
            return std::nullopt;
        } else {
            // Only two dashes mark an option, so a negative coordinate such as -3 and the lone -
            // for IN both arrive here as plain words.
            parsed.words.push_back(arg);
        }
    }
    if (parsed.chipType < 0) {
        status = Usage("draw needs --chip MODEL");
        return std::nullopt;
    }
    return parsed;
}

// The shape and its points from the words after IN and OUT.
std::optional<qmx::DrawOperation> ParseOperation(const DrawArgs& args, int& status) {
    // RunDraw reads words[0] and words[1] without a check of its own and relies on this one.
    if (args.words.size() < 3) {
        status =
            Usage("draw needs IN OUT and a shape (point, line, rect, ellipse, fill, gradient)");
        return std::nullopt;
    }
    const auto found = Shapes().find(args.words[2]);
    if (found == Shapes().end()) {
        status = Usage("unknown shape '" + args.words[2] +
                       "' (point, line, rect, ellipse, fill or gradient)");
        return std::nullopt;
    }
    const ShapeSyntax& syntax = found->second;
    const std::string& name = found->first;
    // The count must match exactly: point needs 3 + 2 = 5 words and rect 3 + 4 = 7. This also
    // keeps the index 3 + i below within the words.
    if (args.words.size() != 3 + 2 * syntax.points) {
        status = Usage(name + (syntax.points == 1 ? " needs X Y" : " needs X0 Y0 X1 Y1"));
        return std::nullopt;
    }
    // Four slots are enough as long as no shape in the table has more than two points.
    int coordinates[4] = {};
    for (std::size_t i = 0; i < 2 * syntax.points; ++i) {
        const std::string& text = args.words[3 + i];
        const auto n = ParseNumber(text);
        // The bounds are tested on the parsed number before it is narrowed to int. Points off the
        // grid are accepted here as long as they stay within the limit on either side of zero.
        if (!n || *n < -qmx::kDrawLimit || *n > qmx::kDrawLimit) {
            status = Usage("coordinates must be whole numbers " + std::to_string(-qmx::kDrawLimit) +
                           ".." + std::to_string(qmx::kDrawLimit) + ", not '" + text + "'");
            return std::nullopt;
        }
        coordinates[i] = static_cast<int>(*n);
    }
    if (args.filled && syntax.shape == syntax.filledShape) {
        status = Usage("--filled goes with rect and ellipse only");
        return std::nullopt;
    }
    qmx::DrawOperation op;
    op.shape = args.filled ? syntax.filledShape : syntax.shape;
    op.a = {coordinates[0], coordinates[1]};
    // A shape with one point gets it as both ends, so b never carries the unused zeros of the
    // array.
    op.b = syntax.points == 2 ? qmx::GridPoint{coordinates[2], coordinates[3]} : op.a;
    // A gradient takes its two end values and nothing else, and every other shape takes exactly
    // one value. The options that do not belong are refused, not ignored.
    if (op.shape == qmx::DrawShape::Gradient) {
        if (!args.from || !args.to || args.value) {
            status = Usage("gradient needs --from V and --to V (not --value)");
            return std::nullopt;
        }
        // ParseBrightness has held both numbers to 0..255, so they fit in a byte.
        op.value = static_cast<std::uint8_t>(*args.from);
        op.toValue = static_cast<std::uint8_t>(*args.to);
    } else {
        if (!args.value || args.from || args.to) {
            status = Usage(name + " needs --value V or --percent P (not --from or --to)");
            return std::nullopt;
        }
        op.value = static_cast<std::uint8_t>(*args.value);
    }
    return op;
}

int RunDraw(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseDrawArgs(args, status);
    if (!parsed)
        return status;
    const auto op = ParseOperation(*parsed, status);
    if (!op)
        return status;
    qmx::CFrameStore store;
    if (!LoadTable(parsed->words[0], store, parsed->chipType))
        return kExitCheckFailed;
    const qmx::FrameShape shape = qmx::CFrameStore::Shape(parsed->chipType);
    // The drawing changes the frame inside the store, and SaveTable below then writes the table
    // with that change and the other frames as loaded. Rows and columns come from the chip, as the
    // grid size depends on it.
    qmx::ApplyDrawing({store.Frame(parsed->chipType, parsed->frame), shape.rows, shape.columns},
                      *op);
    return SaveTable(parsed->words[1], store, parsed->chipType) ? kExitOk : kExitCheckFailed;
}

}  // namespace

// False means that the word is not draw, and exitStatus is then left as it was.
bool RunDrawCommand(const std::vector<std::string>& args, int& exitStatus) {
    if (args.at(0) != "draw")
        return false;
    exitStatus = RunDraw(args);
    return true;
}

std::string DrawUsage() {
    return "  draw --chip MODEL IN OUT [--frame N] SHAPE X0 Y0 [X1 Y1] --value V|--percent P\n"
           "                              draw on frame N (default 0) of a pattern file (IN - for\n"
           "                              all zeros): point X Y, line, rect [--filled], ellipse\n"
           "                              [--filled] X0 Y0 X1 Y1, fill X Y (4-connected), "
           "gradient\n"
           "                              X0 Y0 X1 Y1 --from V --to V; X is the column, Y the "
           "row\n";
}

}  // namespace qmxctl
