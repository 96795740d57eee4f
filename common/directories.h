#pragma once
// The home directory and the directory table of both programs.
//
// Two roots: the home directory holds the installed, read-only data (bin\, its pictures,
// the help texts, the maps); the per-user data folder holds what the programs write
// (decks). Each row of the table names its root, so the same id always lands in the same
// place. Paths are written Windows-style in the table and in the profile ("bin\",
// "groups\sprites\") and are found on disk without regard to letter case.
#include <span>
#include <string>
#include <string_view>

namespace QM_Misc {

enum DirectoryId {
    kNoDir = 0,
    kHomeDir = 1,
    kBinDir = 2,
    kBitmapDir = 3,
    kSpriteDir = 4,
    kSoundDir = 5,
    kDLLDir = 6,
    kDeckDir = 7,
    kMapDir = 8,
};

struct DirectoryRow {
    int id;
    int parent;              // 0: the row's root
    const char* subPath;     // below the parent
    const char* profileValue;  // a non-empty profile value of this name replaces the row
    bool perUser;            // rooted in the per-user data folder instead of the home directory
};

// Start-up: writes the profile's "binDir" and "deckDir", takes the installation's "Home"
// (the installed data root when the machine hive names none), makes it the current
// directory and applies "FontName". A "Home" that is "." or no folder is reported and
// the current directory is used instead; false when even that cannot be had.
bool InitHome();

// The home directory as InitHome established it (until then the installed data root),
// ending in "/".
std::string GetHomeDirectory();

// Records the folder of the running program file; ProgramDirectory() gives it, ending in
// "/" (empty until recorded).
void GetProgramDirectory();
std::string ProgramDirectory();

// The folder of a directory id, ending in "/"; empty for id 0 and unknown ids. A profile
// value that is absolute is taken as it is; a relative one lies below the row's root; one
// that cannot be used (".." or a drive letter) is ignored.
std::string GetDirectory(int id);

// The full path of `name` in the first listed folder that holds it; when none does and
// the name does not end in "_", the name with its last character replaced by "_" is
// looked for the same way ("x.bmp" -> "x.bm_"). Empty when not found.
std::string FindFileInDirectories(std::span<const int> ids, std::string_view name);

}  // namespace QM_Misc
