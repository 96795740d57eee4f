/*
 * Checks that pictures are decoded by their content, that bad input is refused with a reason, and
 * that image buffers and views work on top of the decoder. The JPEGs are made in memory with
 * libjpeg and the bitmaps with the shared picture helpers, then handed to DecodePictureFile
 * directly or written to a temporary folder for the calls that take a path. The view test needs
 * the headless backend and a host window before anything is painted, and reads the result back
 * from a snapshot. The last test walks a generated installation tree and skips itself when there
 * is none.
 */
#include "common/imaging.h"

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/backend/headless/headless.h"
#include "platform/core/window.h"
#include "platform/sys/files.h"
#include "tests/common/picture_files.h"

namespace {

using pictest::Bytes;

// A width x height picture: left half red, right half blue; gray = one component.
Bytes EncodeJpeg(int width, int height, bool progressive, bool gray) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and may replace it as it
    // grows, so both variables are only final after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so the input format has to be set before this call.
    // Quality and progression come after it because it would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> line(static_cast<std::size_t>(width) * static_cast<std::size_t>(info.input_components));
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop. The row buffer is
    // refilled with the same pixels on each pass.
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            if (gray) {
                line[static_cast<std::size_t>(x)] = x < width / 2 ? 40 : 200;
            } else {
                JSAMPLE* p = &line[static_cast<std::size_t>(x) * 3];
                p[0] = x < width / 2 ? 240 : 0;
                p[1] = 0;
                p[2] = x < width / 2 ? 0 : 240;
            }
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out first, because jpeg_destroy_compress does not release the memory
    // destination's buffer and it must be freed by hand.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// JPEG is lossy even at quality 95, so channels are compared with slack. An expected 240 accepts
// 216 to 264, still far from the 0 of the other half, and grey 40 accepts 16 to 64, far from 200.
bool Near(int a, int b) { return std::abs(a - b) <= 24; }

TEST(ImagingTest, PicturesAreRecognisedByTheirFirstBytes) {
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
        plat::ColorRef left, right;
    };
    const pictest::Rgb red{240, 0, 0}, blue{0, 0, 240};
    const Case cases[] = {
        {"baseline JPEG", EncodeJpeg(32, 16, false, false), 32, 16, plat::rgb(240, 0, 0), plat::rgb(0, 0, 240)},
        {"progressive JPEG", EncodeJpeg(40, 24, true, false), 40, 24, plat::rgb(240, 0, 0), plat::rgb(0, 0, 240)},
        {"grey JPEG", EncodeJpeg(16, 16, false, true), 16, 16, plat::rgb(40, 40, 40), plat::rgb(200, 200, 200)},
        {"16-bit bitmap", pictest::RgbBitmap(16, {{red, red, blue, blue}}), 4, 1, plat::rgb(240, 0, 0),
         plat::rgb(0, 0, 240)},
        {"run-length bitmap", pictest::RunLengthBitmap({red, blue}, 4, 1, pictest::EncodeRuns({{0, 0, 1, 1}})), 4, 1,
         plat::rgb(240, 0, 0), plat::rgb(0, 0, 240)},
    };
    pictest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto s = DecodePictureFile({c.file.data(), c.file.size()}, &why);
        ASSERT_TRUE(s) << why;
        ASSERT_EQ(s->size(), (plat::Size{c.width, c.height}));
        // Column 1 and column width - 2 lie on either side of the colour edge. In the 32-pixel
        // JPEG they are 1 and 30, well away from the blur around column 16; in the 4-pixel bitmaps
        // they are 1 and 2, the pixels next to the edge. A height of 1 gives row 0.
        const plat::ColorRef l = plat::toColorRef(s->at(1, c.height / 2));
        const plat::ColorRef r = plat::toColorRef(s->at(c.width - 2, c.height / 2));
        EXPECT_TRUE(Near(plat::redOf(l), plat::redOf(c.left)) && Near(plat::blueOf(l), plat::blueOf(c.left))) << l;
        EXPECT_TRUE(Near(plat::redOf(r), plat::redOf(c.right)) && Near(plat::blueOf(r), plat::blueOf(c.right))) << r;
        // The same through a kit buffer, from a file named like the installation's pictures.
        const std::string path = dir.Write("picture.bm_", c.file);
        // JPEG and bitmap bytes all go through the same file name here, so the extension cannot
        // tell the loader which format it has.
        CImageBuffer buffer;
        ASSERT_TRUE(buffer.Load(path, false));
        EXPECT_EQ(IM_SizeX(buffer.GetId()), c.width);
        EXPECT_EQ(IM_SizeY(buffer.GetId()), c.height);
    }
}

TEST(ImagingTest, DamagedAndForeignFilesAreRefused) {
    const Bytes good = EncodeJpeg(32, 16, true, false);
    struct Case {
        const char* name;
        Bytes file;
    };
    // This one is baseline because the search below looks for the baseline frame marker FF C0; a
    // progressive file uses FF C2 and would stay unchanged.
    Bytes huge = EncodeJpeg(8, 8, false, false);
    // The frame header's height and width: 60000 x 60000.
    for (std::size_t i = 2; i + 8 < huge.size(); ++i) {
        // After the two marker bytes come a two-byte length and one precision byte, so the height
        // starts at i + 5 and the width at i + 7, high byte first: EA 60 is 60000. The loop bound
        // keeps i + 8 inside the file.
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xEA;
            huge[i + 6] = 0x60;
            huge[i + 7] = 0xEA;
            huge[i + 8] = 0x60;
            break;
        }
    }
    Bytes scrambled = good;
    // XOR with a nonzero value is certain to change each byte it touches. Starting halfway leaves
    // the headers in front intact, so decoding gets as far as the picture data.
    for (std::size_t i = scrambled.size() / 2; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
    const Case cases[] = {
        {"empty", {}},
        {"only the start marker", {0xFF, 0xD8, 0xFF}},
        {"cut in half", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3))},
        {"too large", huge},
        {"a PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
        {"a damaged bitmap", {'B', 'M', 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(DecodePictureFile({c.file.data(), c.file.size()}, &why));
        // A refusal has to explain itself, since callers have only this text to report.
        EXPECT_FALSE(why.empty());
    }
    // Scrambled entropy data decodes to something or is refused; it never reads past the bytes.
    std::string why;
    (void)DecodePictureFile({scrambled.data(), scrambled.size()}, &why);
}

TEST(ImagingTest, BuffersDecodeNowOrWhenFirstNeeded) {
    pictest::TempDir dir;
    const std::string jpeg = dir.Write("card.bm_", EncodeJpeg(20, 10, false, false));
    const std::string text = dir.Write("notes.bmp", Bytes{'h', 'e', 'l', 'l', 'o'});
    const int id = IM_GetUniqueBuf();
    // Defining a picture reports that decoding is put off, yet the size queries that follow
    // already give the real 20 x 10.
    EXPECT_EQ(IM_DefineImage(id, jpeg), IM_DEFERRED);
    EXPECT_EQ(IM_SizeX(id), 20);
    EXPECT_EQ(IM_SizeY(id), 10);
    EXPECT_EQ(IM_Load(id, ""), 0);  // frees the picture
    EXPECT_EQ(IM_SizeX(id), 0);
    EXPECT_EQ(IM_Load(id, (dir.path() / "missing.jpg").string()), IM_ERR_OPEN);
    // The content is examined even when decoding is deferred, so a text file named .bmp fails at
    // once. The error codes separate a file that cannot be opened, one of unknown format and a
    // buffer number that does not exist.
    EXPECT_EQ(IM_DefineImage(id, text), IM_ERR_FORMAT);
    EXPECT_EQ(IM_Load(9999999, jpeg), IM_ERR_NO_BUFFER);

    CImageBuffer buffer;
    EXPECT_TRUE(buffer.Load(jpeg, true));  // deferred decoding counts as success
    EXPECT_FALSE(buffer.Load(text, true));
    EXPECT_FALSE(buffer.Load(text, false));
}

class ImagingViewTest : public ::testing::Test {
protected:
    // The headless backend must be installed before the window is created. The green background
    // lets the view test tell bare window from picture.
    void SetUp() override {
        plat::headless::install({800, 600});
        plat::CreateParams p;
        p.kind = plat::WindowKind::Frame;
        p.rect = plat::Rect::fromXywh(0, 0, 200, 100);
        p.visible = true;
        ASSERT_TRUE(host.create(p));
        host.setBackgroundColor(plat::rgb(0, 128, 0));
    }
    void TearDown() override { host.destroy(); }
    plat::Window host;
    pictest::TempDir dir;
};

TEST_F(ImagingViewTest, AViewPaintsItsPictureThenTheCallback) {
    const pictest::Rgb red{248, 0, 0};
    const std::string path = dir.Write("red.bmp", pictest::RgbBitmap(24, pictest::Rows(10, std::vector<pictest::Rgb>(20, red))));
    CImageViewer viewer;
    EXPECT_EQ(viewer.GetOptions(), CImageViewer::kDefaultOptions);
    EXPECT_FALSE(viewer.DefineView(nullptr, nullptr, nullptr, 5));
    // The view is larger than the 20 x 10 picture: it spans x 30 to 79 and y 40 to 59 of the
    // window, while the picture fills only x 30 to 49 and y 40 to 49.
    const plat::Rect where = plat::Rect::fromXywh(30, 40, 50, 20);
    ASSERT_TRUE(viewer.View(&host, path, &where, CImageViewer::kKeepOptions));
    int calls = 0;
    plat::Rect seenView;
    // The callback cannot capture anything, so its two outputs travel as pointers behind the user
    // argument. The pair must stay alive as long as the view may paint.
    std::pair<int*, plat::Rect*> seen(&calls, &seenView);
    IM_SetViewPaintCB(
        viewer.GetViewId(),
        [](void* user, plat::Dc& dc, const plat::Rect& view, const plat::Rect&) {
            auto* seen = static_cast<std::pair<int*, plat::Rect*>*>(user);
            ++*seen->first;
            *seen->second = view;
            // Drawing is relative to the view, so this square lands at (30, 40) in the window.
            dc.fillRect(plat::Rect::fromXywh(0, 0, 2, 2), plat::rgb(0, 0, 248));
        },
        &seen);
    const plat::Surface shot = plat::headless::snapshot(host);
    // Only a lower bound is checked, as the number of repaints is not part of the contract.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(seenView, (plat::Rect{0, 0, 50, 20}));
    auto at = [&](int x, int y) { return plat::toColorRef(shot.at(x, y)); };
    // The expected colours match channels kept in five bits and widened again: 248 becomes 31 and
    // then 31 * 8 + 31 / 4 = 255, and 128 becomes 16 and then 16 * 8 + 16 / 4 = 132.
    EXPECT_EQ(at(30, 40), plat::rgb(0, 0, 255));       // the callback drew after the picture
    EXPECT_EQ(at(35, 45), plat::rgb(255, 0, 0));       // the picture
    EXPECT_EQ(at(55, 45), plat::rgb(0, 132, 0));       // right of the 20-pixel picture: the window
    EXPECT_EQ(at(29, 45), plat::rgb(0, 132, 0));
    // The view lets clicks through to its window.
    EXPECT_EQ(plat::windowFromPoint(host.clientToScreen({35, 45})), &host);
}

TEST(ImagingTreeTest, EveryPictureOfTheInstallationTreeDecodes) {
    const char* root = std::getenv("ORVALIS_DATA_ROOT");
    if (!root || !std::filesystem::is_directory(std::filesystem::path(root) / "bin"))
        GTEST_SKIP() << "no generated installation tree";
    int pictures = 0, jpegs = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "bin")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".bmp" && ext != ".bm_")) continue;
        auto bytes = plat::readFile(e.path());
        ASSERT_TRUE(bytes);
        std::string why;
        auto s = DecodePictureFile({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, &why);
        ASSERT_TRUE(s) << e.path() << ": " << why;
        EXPECT_FALSE(s->empty());
        ++pictures;
        // The cast matters where char is signed, since 0xFF would otherwise read as -1. Index 0
        // exists because an empty file has already failed to decode above.
        jpegs += static_cast<unsigned char>((*bytes)[0]) == 0xFF;
    }
    // These minimums keep the test from passing on a tree where the walk found few pictures or no
    // JPEG.
    EXPECT_GT(pictures, 100);
    EXPECT_GT(jpegs, 0);
}

}  // namespace
