// Sub-commands of qmxctl. Each group tells whether it knows the sub-command; if it does, it runs
// it and sets the exit status: 0 success, 1 the input failed a check, 2 a usage error.
#pragma once

#include <string>
#include <vector>

namespace qmxctl {

inline constexpr int kExitOk = 0;
inline constexpr int kExitCheckFailed = 1;
inline constexpr int kExitUsage = 2;

// Offline sub-commands: command, report, encode-frame, normalize, abm-start, export-*.
bool RunOfflineCommand(const std::vector<std::string>& args, int& exitStatus);

// Sub-commands that talk to a board: list, send, upload, play, identify.
bool RunBoardCommand(const std::vector<std::string>& args, int& exitStatus);

// Export sub-commands: export-c, export-png, export-gif.
bool RunExportCommand(const std::vector<std::string>& args, int& exitStatus);

// The draw sub-command: a shape on one frame of a pattern file.
bool RunDrawCommand(const std::vector<std::string>& args, int& exitStatus);

// The generate sub-command: generated frames written into a pattern file.
bool RunGenerateCommand(const std::vector<std::string>& args, int& exitStatus);

// The frames sub-command: insert, duplicate, delete or move a frame of a pattern file.
bool RunFramesCommand(const std::vector<std::string>& args, int& exitStatus);

// The doctor sub-command: a report on the boards present and why one may not work.
bool RunDoctorCommand(const std::vector<std::string>& args, int& exitStatus);

// One line per sub-command for the usage text.
std::string OfflineUsage();
std::string BoardUsage();
std::string ExportUsage();
std::string DrawUsage();
std::string GenerateUsage();
std::string FramesUsage();
std::string DoctorUsage();

}  // namespace qmxctl
