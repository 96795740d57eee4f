#pragma once
// Windows-style relative paths ("bin\\bitmaps\\Foo.BMP") found on a case-sensitive file system.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Resolves `windowsRelative` below `root`: "\" and "/" both separate components; each
// component is matched against what exists without regard to ASCII case (an exact match
// wins, otherwise the first case-insensitive match in sorted name order, so the result is
// the same on every run). Components that do not exist are kept as written, so the result
// can name a file about to be created. Empty and "." components are skipped.
// Refused (empty result, logged): absolute inputs ("/x", "\x", "C:..."), any ".."
// component, and embedded NUL characters. An empty input gives `root` itself.
std::filesystem::path resolvePath(const std::filesystem::path& root, std::string_view windowsRelative);

// The picture-name fallback: the name with its last character replaced by "_"
// ("x.bmp" -> "x.bm_"), or nothing when the name is empty or already ends in "_".
std::optional<std::string> underscoreFallbackName(std::string_view name);

// True when the two names are equal without regard to ASCII case.
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
