#pragma once
// The program's diagnostic log: one text file in the per-user state folder, rotated at
// every opening, with time-stamped lines filtered by level.
//
// Levels: 0 and 1 errors, 2 inconsistencies ("****GLITCH: "), 3 warnings, 4 milestones,
// 5 protocol traffic, 6 detail, 7 and 8 trace. Unusual but tolerated situations are marked
// "****PECULIARITY: ". Callers never pass passwords, keys or session texts.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_errors.h"

namespace QM_Misc {

// Names the log "<folder>/<baseName><n>.txt" after rotating the earlier logs, and closes
// the current file; the new one opens with the first written line.
void OpenLog(const std::string& baseName);

// Writes "%m/%d/%y %H:%M:%S  " + text as one line when level is at most the log level
// (opening the file first if needed) and, whatever the level, sends text + "\n" to the
// debugger output (standard error when ORVALIS_DEBUG_OUTPUT=1). False only when the file
// was needed and could not be opened; then nothing is written anywhere. Never throws.
bool Log(std::string_view text, int level);

// The highest level written to the file (1 until start-up sets it).
void SetLogLevel(int level);
int GetLogLevel();

// Full path of the log file, and whether it is open now.
std::string GetLogName();
bool IsLogOpen();

// The folder that holds the log and the trace files. Until set, the per-user state
// folder; an empty path means the current directory.
void SetLogFolder(const std::filesystem::path& folder);
std::filesystem::path GetLogFolder();

// Logs the string resource `id`; a missing one is logged as a GLITCH line instead.
void LogResourceString(int id, int level);

// Logs "<class> thrown: <message>" with the message cut to 255 characters.
void LogException(const CInternetException& e, int level);
void LogException(const CFileException& e, int level);

// The rotation shared by the log and the trace files. Files are "<base><n>.txt". With n
// consecutive files numbered from 0: n = 0 gives 0, n = 1 gives 1; otherwise 0 .. n-2 are
// deleted, n-1 becomes 0 and the result is 1. A failed delete or rename stops the
// rotation there and gives n.
std::string ChooseLogName(const std::string& basePath);

// Network diagnostic after a broken lobby connection: writes the time and the output of
// the route-trace program (run directly, never through a shell) for the installation's
// host (machine value "TraceHost") into a rotated "<product>_trace_log<n>.txt" next to the
// log, and tells the user where both files are. Without a host, or without the program,
// the file holds only the time (logged why) and the user is told all the same. False,
// with a log line and no box, only when the trace file cannot be written.
inline constexpr const char* kTraceHostValue = "TraceHost";
struct TraceSettings {
    std::string program = "traceroute"; // looked up in PATH
};
void SetTraceSettings(const TraceSettings& settings);
bool WriteTraceLog();

}  // namespace QM_Misc
