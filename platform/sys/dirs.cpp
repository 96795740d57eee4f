#include "platform/sys/dirs.h"

#include "platform/sys/syslog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {
namespace {

// An environment value, or empty when unset.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The working directory the program started in. The programs later work from their
// installation, so a folder the environment names relative to where the user started them
// is taken from here. Read while the program loads, before any code can move.
fs::path startDirectory() {
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        return ec ? fs::path() : cwd;
    }();
    return dir;
}
[[maybe_unused]] const fs::path kStartDirectory = startDirectory();

fs::path homeDirectory() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// $ORVALIS_HOME, else $<xdgVar>/orvalis, else ~/<fallback>/orvalis. XDG values that are not
// absolute are ignored, as the XDG rules ask.
fs::path userRoot(const char* xdgVar, const char* fallback) {
    fs::path own = folderVariable("ORVALIS_HOME");
    if (!own.empty()) return own;
    std::string xdg = env(xdgVar);
    if (!xdg.empty() && xdg.front() == '/') return fs::path(xdg) / "orvalis";
    return homeDirectory() / fallback / "orvalis";
}

fs::path ensured(fs::path dir) {
    ensurePrivateDirectory(dir);
    return dir;
}

}  // namespace

fs::path folderVariable(const char* name) {
    const std::string value = env(name);
    if (value.empty()) return {};
    const fs::path folder(value);
    if (folder.is_absolute() || startDirectory().empty()) return folder;
    return (startDirectory() / folder).lexically_normal();
}

bool ensurePrivateDirectory(const fs::path& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;  // the usual case
    fs::path cur;
    for (const fs::path& part : dir) {
        cur /= part;
        if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) {
            sysLog("Cannot create folder " + cur.string() + ": " + std::strerror(errno));
            return false;
        }
    }
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        sysLog("Not a folder: " + dir.string());
        return false;
    }
    return true;
}

fs::path programDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        fs::path cwd = fs::current_path(ec);
        return ec ? fs::path("/") : cwd;
    }
    return exe.parent_path();
}

fs::path dataRoot() {
    fs::path root = folderVariable("ORVALIS_DATA_ROOT");
    if (!root.empty()) return root;
    return (programDirectory() / ".." / "share" / "orvalis").lexically_normal();
}

fs::path userDataDir() { return ensured(userRoot("XDG_DATA_HOME", ".local/share")); }
fs::path stateDir() { return ensured(userRoot("XDG_STATE_HOME", ".local/state")); }
fs::path configDir() { return ensured(userRoot("XDG_CONFIG_HOME", ".config")); }

fs::path runtimeDir() {
    fs::path own = folderVariable("ORVALIS_HOME");
    if (!own.empty()) return ensured(own);
    return desktopRuntimeDir();
}

fs::path desktopRuntimeDir() {
    std::string xdg = env("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg.front() == '/') return ensured(fs::path(xdg) / "orvalis");

    // The shared /tmp fallback must be a real folder of ours that no one else can enter.
    fs::path dir = "/tmp/orvalis-" + std::to_string(getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        sysLog("Cannot create folder " + dir.string() + ": " + std::strerror(errno));
        return dir;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        sysLog("Refusing runtime folder " + dir.string() + ": not a private folder of this user");
        return {};
    }
    return dir;
}

}  // namespace plat
