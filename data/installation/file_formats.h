#pragma once
// Encoders for the installation's file formats, and the header checks the
// tests use to read them back.
//
// Pictures the programs load through their own picture class are bitmap files
// with the 14-byte file header and the 40-byte information header, the palette
// (if any) directly behind the information header and the pixel data directly
// behind the palette, because that loader ignores the bits offset:
//   - 16 bits per pixel, 5-5-5, no compression, rows bottom-up, each row padded
//     to a multiple of 4 bytes;
//   - the program's own run-length form: 8 bits per pixel, compression 6,
//     biClrUsed palette quads (blue, green, red, 0) behind the header, then the
//     rows from the top, each row encoded on its own: a control byte n <= 128
//     is followed by n literal indexes, a control byte n > 128 by n - 128 pairs
//     {index, count}. bfOffBits points at the runs; biSizeImage is their length.
//     Index 0 is the picture's top-left colour, its transparent colour.
// Pictures shown through the imaging kit are baseline JFIF files.
// Sounds are RIFF WAVE files: PCM, mono, 16 bits, 22050 samples per second.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace orv::data {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWaveRate = 22050;

Bytes encodeBmp16(const plat::Surface& s);
// Fails (nullopt) when the picture has more than 256 colours.
std::optional<Bytes> encodeRle6(const plat::Surface& s);
Bytes encodeJpeg(const plat::Surface& s, int quality);
Bytes encodeWave(const std::vector<std::int16_t>& samples);

// What a file's header says; `error` is empty when the header is consistent
// with the file's length and content.
struct BitmapInfo {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int compression = -1;
    int paletteEntries = 0;
    std::string error;
};
// Checks a 16-bit file's sizes, or decodes every row of a compression-6 file
// (each row must produce exactly its width, and the runs must fill the file).
BitmapInfo inspectBitmap(const Bytes& file);
// The top-left pixel of a picture file as 5-5-5 (both bitmap forms), or
// nullopt for a file inspectBitmap rejects.
std::optional<plat::Pixel555> bitmapTopLeft(const Bytes& file);
// Decodes a 16-bit or compression-6 file into a picture (empty on failure).
plat::Surface decodeBitmap(const Bytes& file);

struct JpegInfo {
    int width = 0;
    int height = 0;
    std::string error;
};
JpegInfo inspectJpeg(const Bytes& file);

struct WaveInfo {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::size_t samples = 0;
    std::string error;
};
WaveInfo inspectWave(const Bytes& file);

Bytes readFile(const std::string& path);

}  // namespace orv::data
