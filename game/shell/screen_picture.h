#pragma once
// Pictures of the screens, their panels and buttons: bitmap files read into 5-5-5
// surfaces. The screens load through LoadScreenPicture; a program may hand that over to
// another loader with SetScreenPictureLoader.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/gfx/surface.h"

// Largest side a screen picture may have; keeps a damaged header from asking for a huge
// buffer.
constexpr int kMaxScreenPictureSide = 4096;

// Decodes a bitmap file: the 14-byte file header, an information header of 40 to 124
// bytes, then the palette and the pixels right behind it. Pixels of 8 bits (palette),
// 16 bits (5-5-5) or 24 bits, uncompressed, rows bottom-up or top-down. Nothing, with the
// reason in `error`, for any other file or one shorter than its header says.
std::optional<plat::Surface> DecodeBitmapFile(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Loads a picture from a full path; nothing when it cannot be read or decoded.
using ScreenPictureLoader = std::function<std::optional<plat::Surface>(const std::string& path)>;
// Replaces the loader (an empty one restores the bitmap file reader); returns the old one.
ScreenPictureLoader SetScreenPictureLoader(ScreenPictureLoader loader);
std::optional<plat::Surface> LoadScreenPicture(const std::string& path);

// Full path of a picture named Windows-style below the home directory
// ("bin\bitmaps\intrface\intro\IntroDlgs.bmp"); empty for an empty or refused name.
std::string HomePicturePath(std::string_view homeRelative);
// Full path of a named bitmap resource (a button's "LOGINU"); empty for an unknown name.
std::string ResourcePicturePath(std::string_view name);
