#pragma once
// Whole-file writes that never leave a half-written file behind.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// Writes `bytes` to a temporary file in the target's folder, flushes and syncs it, then
// renames it over `path`. On any failure the temporary file is removed, the old file (if
// any) is left as it was, the error is logged and, when `error` is given, described there.
// A replaced file keeps its permission bits; a new one gets 0600 (per-user data).
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);
bool writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     std::string* error = nullptr);

// Reads a whole file; nothing when it cannot be opened or read, or is larger than maxBytes.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::uint64_t maxBytes = 64u << 20);

}  // namespace plat
