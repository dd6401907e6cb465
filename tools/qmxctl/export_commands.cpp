// Export sub-commands: the frames of a pattern file as a C header or as PNG pictures, made by
// the same code as the tool's "Export as C header..." and "Export pictures...".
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
#include "pattern_file.h"

namespace qmxctl {

namespace {

struct ExportArgs {
    int chipType = -1;
    int frames = qmx::FRAME_COUNT;
    std::string input;
    std::string output;  // empty: standard output (C header only)
};

std::optional<ExportArgs> ParseExportArgs(const std::vector<std::string>& args, int& status) {
    ExportArgs parsed;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--chip" || arg == "--frames" || arg == "--out") {
            if (i + 1 >= args.size()) {
                status = Usage(arg + " needs a value");
                return std::nullopt;
            }
            const std::string& value = args[++i];
            if (arg == "--chip") {
                parsed.chipType = qmx::ChipTypeFromModel(value);
                if (parsed.chipType < 0) {
                    status = UnknownChipModel(value);
                    return std::nullopt;
                }
            } else if (arg == "--frames") {
                const auto n = ParseNumber(value);
                if (!n || *n < 1 || *n > qmx::FRAME_COUNT) {
                    status = Usage("--frames must be 1..400, not '" + value + "'");
                    return std::nullopt;
                }
                parsed.frames = static_cast<int>(*n);
            } else {
                parsed.output = value;
            }
        } else if (arg.starts_with("--")) {
            status = Usage("unknown option '" + arg + "' for " + args[0]);
            return std::nullopt;
        } else {
            files.push_back(arg);
        }
    }
    if (parsed.chipType < 0) {
        status = Usage(args[0] + " needs --chip MODEL");
        return std::nullopt;
    }
    if (files.size() != 1) {
        status = Usage(args[0] + " needs one pattern file");
        return std::nullopt;
    }
    parsed.input = files[0];
    return parsed;
}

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
    const std::string text = qmx::FormatCHeader(store, parsed->chipType, parsed->frames);
    if (parsed->output.empty()) {
        std::cout << text;
        return std::cout.good() ? kExitOk : kExitCheckFailed;
    }
    const qmx::SaveResult saved = qmx::SaveFile(parsed->output, text);
    if (!saved.ok) {
        std::cerr << "qmxctl: cannot write " << parsed->output << ": " << saved.error << "\n";
        return kExitCheckFailed;
    }
    if (const std::string note = qmx::InPlaceNote(parsed->output, saved.inPlace); !note.empty())
        std::cerr << "qmxctl: " << note << "\n";
    return kExitOk;
}

int RunExportPng(const std::vector<std::string>& args) {
    int status = kExitOk;
    const auto parsed = ParseExportArgs(args, status);
    if (!parsed)
        return status;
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
    QString error;
    if (!qmx::WriteFramePictures(store, parsed->chipType, parsed->frames, sheet, error)) {
        std::cerr << "qmxctl: " << error.toStdString() << "\n";
        return kExitCheckFailed;
    }
    return kExitOk;
}

}  // namespace

bool RunExportCommand(const std::vector<std::string>& args, int& exitStatus) {
    const std::string& name = args.at(0);
    if (name == "export-c")
        exitStatus = RunExportC(args);
    else if (name == "export-png")
        exitStatus = RunExportPng(args);
    else
        return false;
    return true;
}

std::string ExportUsage() {
    return "  export-c --chip MODEL FILE [--frames N] [--out OUT.h]\n"
           "                              frames 0..N-1 (default all 400) as a C header\n"
           "  export-png --chip MODEL FILE --out SHEET.png [--frames N]\n"
           "                              frames 0..N-1 as SHEET-000.png ... and an overview\n"
           "                              SHEET.png with all of them in rows\n";
}

}  // namespace qmxctl
