#pragma once
// PNG snapshots of surfaces (a window's frame, a test's expected picture).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace plat {

// Largest picture loadPng accepts in either direction; a snapshot is 800 x 600.
// Keeps a small hostile file from asking for a huge buffer.
constexpr int kMaxPngSide = 4096;

// Writes s as an 8-bit RGB PNG; the file is written beside the target and
// renamed over it, so a failed save leaves an earlier file as it was.
// On failure returns false and, when error is given, says why.
bool savePng(const Surface& s, const std::string& path, std::string* error = nullptr);
bool encodePng(const Surface& s, std::vector<std::uint8_t>& out, std::string* error = nullptr);

// Reads a PNG of any colour type; transparent parts come out over black.
// On failure returns false and leaves out untouched.
bool loadPng(const std::string& path, Surface& out, std::string* error = nullptr);
bool decodePng(std::span<const std::uint8_t> bytes, Surface& out, std::string* error = nullptr);

}  // namespace plat
