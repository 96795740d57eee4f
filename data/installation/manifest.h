#pragma once
// Every file of the installation tree: its path below the data root (with
// "/" separators and the letter case the programs write), its format and,
// for pictures, its size and painter.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace orv::data {

enum class FileFormat { Bmp16, Rle6, Jpeg, Wave, Text };

struct ManifestEntry {
    std::string path;
    FileFormat format = FileFormat::Bmp16;
    int width = 0;
    int height = 0;
    std::function<void(plat::Surface&)> paint;         // pictures
    std::function<std::vector<std::int16_t>()> sound;  // Wave
    std::function<std::string()> text;                 // Text
};

// Built once; the order is the order of writing.
const std::vector<ManifestEntry>& installationManifest();

// The deck editor's pictures are named by string-table entries relative to
// "bin\"; the game program's by entries relative to the data root. Returns
// the data-root path of a picture-path string, or empty for other strings.
std::string stringPicturePath(int id, const char* text);

}  // namespace orv::data
