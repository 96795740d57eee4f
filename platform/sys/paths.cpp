/*
 * Turns a relative path with either kind of slash into a real path below a root folder. The input
 * is first checked and split completely, so a refused path causes no disk access. The components
 * are then walked from the root down, each tried as written before its folder is listed for a
 * match in another case. After the first component that is not found, the rest are appended
 * without looking.
 */
#include "platform/sys/paths.h"

#include "platform/sys/syslog.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace plat {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// lstat does not follow links, so a symbolic link with a missing target still counts as an
// existing entry.
bool existsNoFollow(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` that matches `name` without regard to case, first in sorted order.
std::optional<std::string> findNoCase(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> matches;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        if (equalsNoCase(entry, name)) matches.push_back(std::move(entry));
    }
    if (matches.empty()) return std::nullopt;
    // Directory order is unspecified; with "A.bmp" and "a.BMP" both matching, sorting by bytes
    // picks "A.bmp" each time.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so the result does not depend on the locale and bytes of UTF-8
        // letters must be identical.
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

fs::path resolvePath(const fs::path& root, std::string_view rel) {
    auto refuse = [&](const char* why) {
        // The path may come from outside input; show it without control characters.
        std::string shown;
        for (char c : rel) shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
        sysLog(std::string("Refused path \"") + shown + "\": " + why);
        return fs::path();
    };
    if (rel.find('\0') != std::string_view::npos) return refuse("contains a NUL character");
    if (!rel.empty() && isSeparator(rel.front())) return refuse("absolute path");
    if (rel.size() >= 2 && rel[1] == ':' &&
        ((rel[0] >= 'A' && rel[0] <= 'Z') || (rel[0] >= 'a' && rel[0] <= 'z'))) {
        return refuse("drive path");
    }

    std::vector<std::string_view> parts;
    size_t start = 0;
    // The index runs one past the end so that the last component is closed without a trailing
    // separator. "bin\a//b" gives "bin", "a" and "b"; the empty piece between the two slashes is
    // dropped.
    for (size_t i = 0; i <= rel.size(); ++i) {
        if (i == rel.size() || isSeparator(rel[i])) {
            std::string_view part = rel.substr(start, i - start);
            // Only a component that is exactly ".." is refused; a name such as "a..b" passes.
            if (part == "..") return refuse("goes up a folder");
            if (!part.empty() && part != ".") parts.push_back(part);
            start = i + 1;
        }
    }

    fs::path out = root;
    bool onDisk = true;  // once a component is missing, nothing below it can exist
    for (std::string_view part : parts) {
        if (onDisk) {
            if (existsNoFollow(out / part)) {
                out /= part;
                continue;
            }
            if (auto found = findNoCase(out, part)) {
                out /= *found;
                continue;
            }
            onDisk = false;
        }
        out /= part;
    }
    return out;
}

std::optional<std::string> underscoreFallbackName(std::string_view name) {
    if (name.empty() || name.back() == '_') return std::nullopt;
    std::string alt(name);
    alt.back() = '_';
    return alt;
}

}  // namespace plat
