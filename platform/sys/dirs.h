#pragma once
// Where the programs find their installed data and keep their per-user files.
//
// Installed data is read-only; per-user data lives in the XDG directories, or all in one
// folder named by ORVALIS_HOME (tests). The per-user folders are created on demand with
// mode 0700; when one cannot be created the failure is reported through sysLog and the
// path is still returned, so the caller's own open or write reports the error in context.
#include <filesystem>

namespace plat {

// Folder of the running program file (absolute, no trailing separator).
std::filesystem::path programDirectory();

// A relative ORVALIS_HOME or ORVALIS_DATA_ROOT names a folder from the working directory the
// program started in, wherever it works later.
inline constexpr const char* kFolderVariables[] = {"ORVALIS_HOME", "ORVALIS_DATA_ROOT"};
// The folder one of them names, absolute; empty when it is unset or empty.
std::filesystem::path folderVariable(const char* name);

// Installed read-only data: $ORVALIS_DATA_ROOT, else <programDirectory>/../share/orvalis.
// Holds the installation tree (bin/, bin/bitmaps/, help texts, ...).
std::filesystem::path dataRoot();

// Per-user writable roots. All equal $ORVALIS_HOME when it is set; otherwise:
//   userDataDir  $XDG_DATA_HOME/orvalis   (~/.local/share/orvalis)  caches, decks
//   stateDir     $XDG_STATE_HOME/orvalis  (~/.local/state/orvalis)  the log
//   configDir    $XDG_CONFIG_HOME/orvalis (~/.config/orvalis)       the settings store
//   runtimeDir   $XDG_RUNTIME_DIR/orvalis (/tmp/orvalis-<uid>)      locks
// runtimeDir returns an empty path when the /tmp fallback exists but is not a private
// folder of this user (someone else may have planted it).
std::filesystem::path userDataDir();
std::filesystem::path stateDir();
std::filesystem::path configDir();
std::filesystem::path runtimeDir();
// The user's runtime folder whatever ORVALIS_HOME says, for what the programs of all the
// user's per-user folders share on one desktop (the places of their windows); empty as
// runtimeDir's fallback can be.
std::filesystem::path desktopRuntimeDir();

// Creates `dir` and any missing parents with mode 0700. True when it exists as a folder.
bool ensurePrivateDirectory(const std::filesystem::path& dir);

}  // namespace plat
