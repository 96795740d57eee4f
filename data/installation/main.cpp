// Writes the installation tree below a data root:
//   orv-mkdata <data root> [--contact-sheets <folder>] [--png <folder>]
// Contact sheets are PNG pages with every picture scaled into a cell, for
// looking the art over; --png writes each picture as a PNG of its own.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "data/installation/canvas.h"
#include "data/installation/file_formats.h"
#include "data/installation/manifest.h"
#include "platform/gfx/png.h"

namespace fs = std::filesystem;
using namespace orv::data;

namespace {

// Writes to a neighbouring .tmp file and renames it, so a failed write leaves a file already at
// the final path untouched. A folder that could not be made shows up as a failure to open the
// stream.
bool writeFile(const fs::path& path, const void* data, std::size_t size) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = path.string() + ".tmp";
    {
        // The inner block closes the stream before the rename; otherwise bytes could still sit in
        // its buffer, and Windows may refuse to rename an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return false;
    }
    fs::rename(tmp, path, ec);
    return !ec;
}

// Pages of 10 x 8 cells of 120 x 120 pixels, each picture scaled to fit.
class ContactSheets {
public:
    explicit ContactSheets(fs::path folder) : folder_(std::move(folder)) {}
    // Pictures fill a page row by row. Picture 95, counted from 0, has cell 95 % 80 = 15, which is
    // column 5 of row 1, so its corner is at (600, 120).
    void add(const plat::Surface& pic, const std::string& name) {
        if (count_ % kPerPage == 0) {
            // Saves the full page before a new one replaces it. For the very first picture there
            // is no page yet and flush returns at once.
            flush();
            page_ = plat::Surface(kCols * kCell, kRows * kCell, ink(48, 48, 56));
        }
        const int cell = count_ % kPerPage;
        const int x0 = (cell % kCols) * kCell, y0 = (cell / kCols) * kCell;
        const int box = kCell - 16;
        // The box is 104 pixels wide and high. An 800 x 600 picture gets the scale 0.13 and comes
        // out at about 104 x 78; the cap of 1.0 keeps small pictures at their own size. The lower
        // limit of 1 keeps very thin pictures from vanishing.
        const double scale = std::min(1.0, std::min(static_cast<double>(box) / pic.width(), static_cast<double>(box) / pic.height()));
        const int w = std::max(1, static_cast<int>(pic.width() * scale)), h = std::max(1, static_cast<int>(pic.height() * scale));
        // Checks behind, so the transparent key shows as such.
        for (int y = 0; y < box; ++y)
            for (int x = 0; x < box; ++x)
                page_.set(x0 + 2 + x, y0 + 2 + y, ((x / 6 + y / 6) % 2) ? ink(90, 90, 96) : ink(70, 70, 76));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Each target pixel is divided by the scale to find its source pixel. The limits
                // catch rounding that would land past the last column or row.
                const plat::Pixel555 p = pic.at(std::min(pic.width() - 1, static_cast<int>(x / scale)),
                                                std::min(pic.height() - 1, static_cast<int>(y / scale)));
                if (p != kKey) page_.set(x0 + 2 + x, y0 + 2 + y, p);
            }
        // If the name has no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
        // name is used.
        std::string label = name.substr(name.find_last_of('/') + 1);
        TextStyle t;
        t.height = 11;
        t.colour = ink(230, 230, 230);
        drawText(page_, {x0, y0 + kCell - 14, x0 + kCell, y0 + kCell}, label, t);
        ++count_;
    }
    // Clears the page after saving it, so a second call writes nothing, and the page number
    // advances just for pages that are saved.
    void flush() {
        if (page_.empty()) return;
        char name[32];
        std::snprintf(name, sizeof name, "sheet-%02d.png", page_number_++);
        std::error_code ec;
        fs::create_directories(folder_, ec);
        plat::savePng(page_, (folder_ / name).string());
        page_ = plat::Surface();
    }

private:
    static constexpr int kCols = 10, kRows = 8, kCell = 120, kPerPage = kCols * kRows;
    fs::path folder_;
    plat::Surface page_;
    int count_ = 0;
    int page_number_ = 0;
};

}  // namespace

// Takes each manifest entry through making, encoding and writing. A failed entry is reported and
// counted but does not stop the rest. Returns 2 for a missing data root, 1 if an entry failed and
// 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <data root> [--contact-sheets <folder>]\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::optional<ContactSheets> sheets;
    std::optional<fs::path> pngs;
    // Stopping at i + 1 < argc means an option's value can be read without passing the end of the
    // arguments.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--contact-sheets") sheets.emplace(argv[i + 1]);
        if (std::string_view(argv[i]) == "--png") pngs = argv[i + 1];
    }

    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    std::size_t files = 0;
    for (const ManifestEntry& e : installationManifest()) {
        Bytes bytes;
        std::string text;
        switch (e.format) {
            case FileFormat::Bmp16:
            case FileFormat::Rle6:
            case FileFormat::Jpeg: {
                // The picture starts out filled with the key colour, so whatever the paint
                // function leaves alone stays in that colour.
                plat::Surface s(e.width, e.height, kKey);
                e.paint(s);
                if (e.format == FileFormat::Bmp16) {
                    bytes = encodeBmp16(s);
                } else if (e.format == FileFormat::Jpeg) {
                    bytes = encodeJpeg(s, 90);
                } else if (auto rle = encodeRle6(s)) {
                    bytes = std::move(*rle);
                } else {
                    std::fprintf(stderr, "%s: more than 256 colours for a run-length picture\n", e.path.c_str());
                    ++failures;
                    // Continues the outer loop, not the switch, so no empty file is written for
                    // this entry and it is left out of the sheets.
                    continue;
                }
                if (sheets) sheets->add(s, e.path);
                if (pngs) {
                    const fs::path out = *pngs / (e.path + ".png");
                    std::error_code ec;
                    fs::create_directories(out.parent_path(), ec);
                    plat::savePng(s, out.string());
                }
                break;
            }
            case FileFormat::Wave: bytes = encodeWave(e.sound()); break;
            case FileFormat::Text: text = e.text(); break;
        }
        // Text entries carry their content in the string and the other formats in the byte vector;
        // the one not used stays empty.
        const bool ok = e.format == FileFormat::Text ? writeFile(root / e.path, text.data(), text.size())
                                                     : writeFile(root / e.path, bytes.data(), bytes.size());
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", (root / e.path).c_str());
            ++failures;
        }
        ++files;
    }
    // Inside add a page is saved when the next one begins, so the last page needs this call.
    if (sheets) sheets->flush();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("installation data: %zu files in %s (%.1f s)\n", files, root.c_str(), seconds);
    return failures == 0 ? 0 : 1;
}
