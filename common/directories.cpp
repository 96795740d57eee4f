/*
 * Turns directory ids into folders on disk and remembers the home and program folders for the
 * whole process. InitHome picks the home folder and stores it; GetDirectory builds on it, going
 * from parent to parent through the row table unless a profile value replaces a row, and
 * FindFileInDirectories searches the folders GetDirectory returns. The two remembered paths share
 * one mutex, held just while they are read or written. InitHome has to run first: until then paths
 * are built on the platform's data root.
 */
#include "common/directories.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/log.h"
#include "common/registry.h"
#include "common/server_config.h"
#include "common/text_utils.h"
#include "platform/sys/dirs.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"

namespace fs = std::filesystem;

namespace QM_Misc {
namespace {

// GetDirectory follows parents by recursion, so a chain must end at the home directory and must
// not loop. kSpriteDir goes through kBitmapDir and kBinDir to home, giving bin, bitmaps, groups,
// sprites below it.
constexpr DirectoryRow kRows[] = {
    {kBinDir, kHomeDir, "bin\\", "BinDir", false},
    {kBitmapDir, kBinDir, "bitmaps\\", "BitmapDir", false},
    {kSpriteDir, kBitmapDir, "groups\\sprites\\", "SpriteDir", false},
    {kSoundDir, kBinDir, "Sounds\\", "SoundDir", false},
    {kDLLDir, kBinDir, "dlls\\", "DLLDir", false},
    {kDeckDir, kHomeDir, "Decks\\", "DeckDir", true},
    {kMapDir, kHomeDir, "Maps\\", "MapDir", false},
};

struct DirState {
    std::mutex mutex;
    std::string home;     // empty until InitHome
    std::string program;  // empty until recorded
};

// The object is not deleted, so it stays usable while other static objects are destroyed at exit.
DirState& State() {
    static DirState* state = new DirState;
    return *state;
}

// An empty path becomes "/", the file system root, so GetDirectory tests a resolved path for empty
// before it calls this.
std::string WithSlash(const fs::path& p) {
    std::string s = p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

const DirectoryRow* FindRow(int id) {
    for (const DirectoryRow& r : kRows) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// Takes the state mutex through GetHomeDirectory; calling it with that mutex held would deadlock.
std::string RootOf(const DirectoryRow& row) {
    return row.perUser ? WithSlash(plat::userDataDir()) : GetHomeDirectory();
}

bool IsAbsolute(std::string_view value) { return !value.empty() && value.front() == '/'; }

}  // namespace

bool InitHome() {
    const std::string product = GetProductName();
    WriteProfileString("", "binDir", "bin\\");
    WriteProfileString("", "deckDir", "Decks\\");

    const CRegistryKey key(GetMachineKeyPath(product));
    // Without an installer writing "Home", the installation is where the layer finds it.
    std::string home = key.ReadString("Home", plat::dataRoot().string());
    // "." is a folder and would pass IsFolder, so it is refused by name.
    if (home == "." || !IsFolder(home)) {
        const std::string text = "Registry entry 'Home' missing or corrupt, attempting to continue anyway";
        plat::messageBox(nullptr, text, product, plat::mb::Ok);
        Log(text, 3);
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        if (ec || cwd.empty()) {
            Log("Couldn't get current directory", 0);
            return false;
        }
        home = cwd.string();
    }
    std::error_code ec;
    fs::current_path(home, ec);
    if (ec) Log("****PECULIARITY: Couldn't make " + home + " the current directory: " + ec.message(), 3);
    {
        DirState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.home = WithSlash(fs::absolute(home, ec).lexically_normal());
    }
    SetFontName(key.ReadString("FontName", "Arial"));
    return true;
}

std::string GetHomeDirectory() {
    {
        DirState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.home.empty()) return s.home;
    }
    return WithSlash(plat::dataRoot());
}

void GetProgramDirectory() {
    const std::string dir = WithSlash(plat::programDirectory());
    DirState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.program = dir;
}

std::string ProgramDirectory() {
    DirState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.program;
}

std::string GetDirectory(int id) {
    if (id == kNoDir) return {};
    if (id == kHomeDir) return GetHomeDirectory();
    const DirectoryRow* row = FindRow(id);
    if (!row) return {};
    const std::string value = GetProfileString("", row->profileValue, "");
    if (!value.empty()) {
        if (IsAbsolute(value)) return WithSlash(fs::path(value).lexically_normal());
        // A relative profile value starts at the row's root, not at its parent: BitmapDir set to
        // "pics\" means pics below home, not below bin.
        const fs::path resolved = plat::resolvePath(RootOf(*row), value);
        if (!resolved.empty()) return WithSlash(resolved);
        Log(std::string("****GLITCH: profile value ") + row->profileValue + " ignored: " + value, 2);
    }
    // A per-user row skips its parent: kDeckDir names kHomeDir but lands in the user data folder.
    const std::string base = row->perUser || row->parent == kNoDir ? RootOf(*row) : GetDirectory(row->parent);
    const fs::path resolved = plat::resolvePath(base, row->subPath);
    return resolved.empty() ? std::string() : WithSlash(resolved);
}

std::string FindFileInDirectories(std::span<const int> ids, std::string_view name) {
    std::string wanted(name);
    // Runs at most twice. The given name is tried in all the folders before the fallback name, so
    // "x.bmp" in the last folder wins over "x.bm_" in the first. After the second round wanted
    // differs from name, which ends the search.
    for (;;) {
        if (!wanted.empty()) {
            for (int id : ids) {
                const std::string dir = GetDirectory(id);
                if (dir.empty()) continue;
                const fs::path path = plat::resolvePath(dir, wanted);
                std::error_code ec;
                if (!path.empty() && fs::exists(path, ec)) return path.string();
            }
        }
        auto fallback = plat::underscoreFallbackName(wanted);
        if (!fallback || wanted != name) return {};
        wanted = std::move(*fallback);
    }
}

}  // namespace QM_Misc
