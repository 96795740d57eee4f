#pragma once
// Start-up steps both programs share.
#include <string>

namespace QM_Misc {

// Sends the layer's own error lines (platform/sys) to the log at level 1. A line that
// arrives while the log itself is reporting goes to standard error instead, so a log
// that cannot find its folder never loops.
void ConnectSysLog();

// The log of a starting program: its folder is the per-user state folder, the layer's
// error lines go into it, and a fresh, rotated log named after baseName is opened.
void StartLogging(const std::string& baseName);

// "--help" or "-h" among the arguments: prints the program's own usage lines and the
// environment both programs read to standard output, before any window or log is made;
// true when it did (the program then ends with 0).
bool PrintUsageIfAsked(int argc, char** argv, const std::string& programUsage);

}  // namespace QM_Misc
