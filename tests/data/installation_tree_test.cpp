// The generated installation tree (read from ORVALIS_DATA_ROOT): every file of
// the manifest and every resource of the code's table is there, in the format
// and at the size its loader expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/resources.h"
#include "data/installation/catalog.h"
#include "data/installation/file_formats.h"
#include "data/installation/manifest.h"

namespace fs = std::filesystem;
using namespace orv::data;

namespace {

// Checks a generated tree on disk by opening its files and comparing what the inspectors and the
// decoder report with the manifest, with the resource table and with fixed numbers. The fixture
// takes the root from the environment, and the tests reach file contents through its read and
// bitmap helpers, so paths are relative to that root. Some tests walk the whole manifest or table,
// others look at the pixels of a few named pictures. Loops that filter or count end with a check
// on the count, because a loop that matched nothing would otherwise pass.
class InstallationTree : public ::testing::Test {
protected:
    void SetUp() override {
        const char* env = std::getenv("ORVALIS_DATA_ROOT");
        // The check must come before the assignment, as a path cannot be built from a null
        // pointer. A fatal failure in SetUp also makes GoogleTest skip the test body, so no test
        // goes on without a root.
        ASSERT_NE(env, nullptr) << "ORVALIS_DATA_ROOT is not set";
        root_ = env;
        ASSERT_TRUE(fs::is_directory(root_ / "bin")) << root_ << " holds no generated tree";
    }
    Bytes read(const std::string& rel) const { return readFile((root_ / rel).string()); }
    BitmapInfo bitmap(const std::string& rel) const { return inspectBitmap(read(rel)); }
    fs::path root_;
};

TEST_F(InstallationTree, EveryManifestFileIsThereInItsFormat) {
    int pictures = 0;
    for (const ManifestEntry& e : installationManifest()) {
        SCOPED_TRACE(e.path);
        // This is fatal, so the first missing file ends the whole test and later entries are not
        // looked at; the format checks below are non-fatal and let the loop go on.
        ASSERT_TRUE(fs::is_regular_file(root_ / e.path));
        const Bytes file = read(e.path);
        switch (e.format) {
            case FileFormat::Bmp16:
            case FileFormat::Rle6: {
                const BitmapInfo info = inspectBitmap(file);
                EXPECT_EQ(info.error, "");
                // The two bitmap formats share this branch and differ in their header values:
                // Bmp16 needs 16 bits with compression 0, Rle6 needs 8 bits with compression 6.
                EXPECT_EQ(info.bitCount, e.format == FileFormat::Bmp16 ? 16 : 8);
                EXPECT_EQ(info.compression, e.format == FileFormat::Bmp16 ? 0 : 6);
                EXPECT_EQ(info.width, e.width);
                EXPECT_EQ(info.height, e.height);
                ++pictures;
                break;
            }
            case FileFormat::Jpeg: {
                const JpegInfo info = inspectJpeg(file);
                EXPECT_EQ(info.error, "");
                EXPECT_EQ(info.width, e.width);
                EXPECT_EQ(info.height, e.height);
                ++pictures;
                break;
            }
            case FileFormat::Wave: {
                const WaveInfo info = inspectWave(file);
                EXPECT_EQ(info.error, "");
                EXPECT_EQ(info.channels, 1);
                EXPECT_EQ(info.bits, 16);
                EXPECT_EQ(info.rate, kWaveRate);
                EXPECT_GT(info.samples, 0u);
                // The sound has one channel at kWaveRate samples a second, so twice the rate means
                // two seconds at most.
                EXPECT_LE(info.samples, static_cast<std::size_t>(2 * kWaveRate)) << "sounds stay short";
                break;
            }
            case FileFormat::Text: EXPECT_FALSE(file.empty()); break;
        }
    }
    // Only bitmaps and JPEGs are counted, not sounds or texts. An empty or badly shortened
    // manifest would pass the loop and fail here.
    EXPECT_GT(pictures, 1000);
}

TEST_F(InstallationTree, ManifestNamesNoFileTwice) {
    std::set<std::string> seen;
    for (const ManifestEntry& e : installationManifest()) {
        std::string folded = e.path;
        // Folding makes names such as "TownBar.bmp" and "townbar.BMP" collide in the set. The
        // lambda takes an unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_TRUE(seen.insert(folded).second) << e.path << " twice (the resolver ignores case)";
    }
}

TEST_F(InstallationTree, EveryResourceOfTheTableIsThere) {
    for (const ResourceBitmap& b : ResourceBitmaps()) {
        SCOPED_TRACE(b.name);
        const BitmapInfo info = bitmap(ResourceBitmapPath(b.name));
        EXPECT_EQ(info.error, "");
        EXPECT_EQ(info.width, b.width);
        EXPECT_EQ(info.height, b.height);
    }
    // User icons carry no size of their own in the table, so all of them are held to the one
    // square size kUserIconSize.
    for (int id : UserIconIds()) {
        SCOPED_TRACE(id);
        const BitmapInfo info = bitmap(ResourceBitmapPath(id));
        EXPECT_EQ(info.error, "");
        EXPECT_EQ(info.width, kUserIconSize);
        EXPECT_EQ(info.height, kUserIconSize);
    }
    EXPECT_EQ(bitmap(ResourceIconPath(kProgramIconId)).error, "");
    for (const ResourceCursor& c : ResourceCursors()) {
        SCOPED_TRACE(c.id);
        const Bytes file = read(ResourceCursorPath(c.id));
        const BitmapInfo info = inspectBitmap(file);
        // Fatal, because the decoding and the pixel reads below need a readable bitmap.
        ASSERT_EQ(info.error, "");
        EXPECT_EQ(info.width, kCursorSize);
        EXPECT_EQ(info.height, kCursorSize);
        const plat::Surface s = decodeBitmap(file);
        EXPECT_EQ(s.at(0, 0), kCursorTransparent) << "the corner is transparent";
        // The hot spot comes from the table and the figure from the file, so moving either one
        // alone can break this. It must also lie inside the picture for the pixel read to make
        // sense.
        EXPECT_NE(s.at(c.hotX, c.hotY), kCursorTransparent) << "the hot spot lies on the figure";
    }
    for (const char* name : ResourceSounds()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inspectWave(read(ResourceSoundPath(name))).error, "");
    }
}

TEST_F(InstallationTree, EveryPicturePathOfTheStringTableIsThere) {
    int checked = 0;
    for (const ResourceString& s : ResourceStrings()) {
        // The path is worked out from both the id and the text; strings that yield no path are
        // skipped and not counted.
        const std::string path = stringPicturePath(s.id, s.text);
        if (path.empty()) continue;
        SCOPED_TRACE(s.id);
        EXPECT_EQ(bitmap(path).error, "") << path;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    // The deck editor's folder of small card pictures, under bin.
    std::string folder = LoadResourceString(IDS_SMALL_CARDS_FOLDER);
    // The string table writes Windows separators, and std::filesystem treats a backslash as an
    // ordinary character on other platforms, so they are turned round before the path is joined.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    EXPECT_TRUE(fs::is_regular_file(root_ / "bin" / folder / "4.bmp"));
}

// Sizes and shapes the drawing code relies on.
TEST_F(InstallationTree, PicturesHaveTheSizesTheCodeUses) {
    struct Case {
        const char* path;
        int width;
        int height;
    };
    const Case cases[] = {
        {"bin/bitmaps/intrface/game/mainboard.bmp", 800, 600},
        {"bin/bitmaps/intrface/intro/IntroDlgs.bmp", 800, 600},
        {"bin/bitmaps/intrface/intro/SplashPanel.bmp", 223, 600},
        {"bin/bitmaps/intrface/intro/ContentsPanel.bmp", 223, 600},
        {"bin/bitmaps/cards/CardNames.bmp", 110, 23 * 238},
        {"bin/bitmaps/cards/small_cards/blank.bmp", 110, 150},
        {"bin/bitmaps/cards/big_cards/background.bmp", 232, 440},
        {"bin/bitmaps/sidebars/terrain/plains.BMP", 222, 433},
        {"bin/bitmaps/sidebars/castles/FortressBar.bmp", 234, 439},
        {"bin/bitmaps/sidebars/towns/TownBar.bmp", 234, 439},
        {"bin/bitmaps/nations/tile.bmp", 98, 81},
        {"bin/bitmaps/nations/SelectedTile.bmp", 98, 81},
        {"bin/bitmaps/nations/healthbar.bmp", 6, 64},
        {"bin/bitmaps/squares/sqr_pln.bmp", 80, 40},
        {"bin/bitmaps/mana/blk_bar.bmp", 150, 11},
        {"bin/bitmaps/recruits/potentials/dwarf1.bmp", 50, 60},
        {"bin/bitmaps/cards/cardhi.bmp", 94, 125},
        {"bin/bitmaps/intrface/cardwright.bmp", 800, 600},
    };
    // The sizes are compared exactly, and the paths are used in the spelling given above, which
    // matters on a file system that tells upper from lower case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const BitmapInfo info = bitmap(c.path);
        EXPECT_EQ(info.error, "");
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
    // Small card art fits the highlighted copy (at most 105 x 150).
    for (const CardInfo& card : cards()) {
        // Each card's picture is named by its id. The limit is for these numbered pictures only:
        // blank.bmp in the same folder is 110 wide.
        const BitmapInfo info = bitmap("bin/bitmaps/cards/small_cards/" + std::to_string(card.id) + ".bmp");
        EXPECT_LE(info.width, 105);
        EXPECT_LE(info.height, 150);
    }
}

// The lobby's panel texts run up to the edges of their rows (the name line right-aligned
// against the realm box, the others from the left): each row's middle line lies on the
// light parchment from edge to edge, never on a frame.
TEST_F(InstallationTree, LobbyPanelRowsLieOnParchment) {
    const plat::Surface s = decodeBitmap(read("bin/bitmaps/intrface/lobby/LobbyDlg.bmp"));
    ASSERT_FALSE(s.empty());
    const plat::Rect rows[] = {
        {8, 9, 211, 27},     {10, 358, 292, 378}, {503, 498, 730, 520},
        {503, 515, 730, 537}, {15, 38, 448, 75},  {15, 439, 447, 495},
    };
    for (const plat::Rect& r : rows) {
        // The first row spans 9 to 27, so its middle line is y = 18, and x runs from 8 to 210
        // because the right edge is exclusive.
        const int y = (r.top + r.bottom) / 2;
        for (int x = r.left; x < r.right; ++x) {
            const plat::Pixel555 p = s.at(x, y);
            // The limit supposes channel values on a wider scale than five bits, since three
            // channels of 31 add up to only 93. The check is fatal so that a dark line reports its
            // first column and not hundreds of them.
            ASSERT_GT(plat::red555(p) + plat::green555(p) + plat::blue555(p), 300)
                << "row at " << r.left << ", " << r.top << ": column " << x;
        }
    }
}

// The creature bar's pictures name what they show above the cells: a plain bar's first row
// starts at y 14, a combat panel's at 11 of the picture (laid at (6, 3)); the name drawn
// lower would be hidden under the first creatures.
TEST_F(InstallationTree, CreatureBarNamesLieAboveTheCells) {
    for (const char* name : {"plains.BMP", "forest.bmp", "swamp.bmp", "vortex.bmp", "world.bmp"}) {
        SCOPED_TRACE(name);
        const plat::Surface s = decodeBitmap(read(std::string("bin/bitmaps/sidebars/terrain/") + name));
        ASSERT_FALSE(s.empty());
        // The ink is converted to the surface's own pixel format, so the comparison below is
        // exact. A name drawn in a slightly different colour would not be found at all.
        const plat::Pixel555 ink = plat::toPixel555(255, 250, 230);
        int above = 0;
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                if (s.at(x, y) != ink) continue;
                // One limit serves both layouts: ink may reach row 10 at the lowest, which clears
                // a combat panel's cells at 11 and so also a plain bar's at 14.
                ASSERT_LT(y, 11) << x << ", " << y;
                ++above;
            }
        }
        // Without this a picture with no ink would pass, as the row check runs only on matching
        // pixels.
        EXPECT_GT(above, 20);
    }
}

TEST_F(InstallationTree, StripsHoldWholeFramesThatFitASquare) {
    for (const ManifestEntry& e : installationManifest()) {
        const bool terrainStrip = e.path.find("/squares/animate/") != std::string::npos;
        const bool groupStrip = e.path.find("/groups/sprites/") != std::string::npos;
        if (!terrainStrip && !groupStrip) continue;
        SCOPED_TRACE(e.path);
        // Frames lie side by side, 80 pixels wide for terrain and 90 for groups. A group strip 540
        // wide therefore holds 540 / 90 = 6 frames, while one of 500 fails the remainder check
        // below.
        const int frame = terrainStrip ? 80 : 90;
        EXPECT_EQ(e.width % frame, 0);
        EXPECT_GE(e.width / frame, 2);
        EXPECT_LE(e.height, 90);
        // Walking with fast graphics shows exactly six frames.
        if (e.path.find("-walk-") != std::string::npos) {
            // A longer walking strip is accepted, but a shorter one would leave some of the six
            // steps without a frame. For a group strip this means at least 540 pixels.
            EXPECT_GE(e.width / frame, 6);
        }
    }
}

TEST_F(InstallationTree, OverlaysKeepTheirTransparentCorner) {
    const char* overlays[] = {
        "bin/bitmaps/squares/sqr_hi.bmp",          "bin/bitmaps/squares/ne_arrow.bmp",
        "bin/bitmaps/squares/animate/ani_pine.bmp", "bin/bitmaps/structrs/town1.bmp",
        "bin/bitmaps/structrs/war.bmp",            "bin/bitmaps/groups/sprites/nations/elf/elf-walk-up.bmp",
        "bin/bitmaps/nations/elf/great.bmp",       "bin/bitmaps/nations/monsters/60.bmp",
        "bin/bitmaps/cards/cardhi.bmp",            "bin/bitmaps/mana/order.bmp",
        "bin/bitmaps/recruits/potentials/sword1.bmp", "bin/bitmaps/structrs/war-h.bmp",
    };
    for (const char* path : overlays) {
        SCOPED_TRACE(path);
        // The corner is compared as a raw 555 value, where zero is black, so even a nearly black
        // corner fails.
        EXPECT_EQ(bitmapTopLeft(read(path)), plat::Pixel555{0});
    }
}

// The creature cell reads its reference colour (the one the outline and the
// hidden look compare with) either at the first pixel or at index
// height x width of the bottom-up rows; both must be the background.
TEST_F(InstallationTree, CreaturePicturesKeepTheirReferenceColour) {
    int checked = 0;
    for (const ManifestEntry& e : installationManifest()) {
        // Creature pictures are picked by folder and by their exact manifest size. This leaves out
        // others under nations such as tile.bmp, which is 98 x 81, and so a picture whose manifest
        // size changes drops out of the count at the end.
        const bool creature = e.path.find("bin/bitmaps/nations/") == 0 && e.path.find("/extra/") == std::string::npos &&
                              e.width == 79 && e.height == 126;
        if (!creature) continue;
        SCOPED_TRACE(e.path);
        const plat::Surface s = decodeBitmap(read(e.path));
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.at(0, 0), plat::Pixel555{0});
        // Bitmap rows are padded to four bytes, which is two 16-bit pixels, so the width is
        // rounded up to an even number: 79 becomes 80.
        const int stride = (s.width() + 1) / 2 * 2;
        const int index = s.height() * s.width();
        // With 126 rows of 79 the index is 9954, which is stored row 124 and column 34 at a stride
        // of 80. Stored rows count from the bottom, so the pixel checked is (34, 126 - 1 - 124) =
        // (34, 1).
        const int storedRow = index / stride, column = index % stride;
        // A column equal to the width would be the padding pixel, which the decoded surface does
        // not hold.
        if (column < s.width()) {
            EXPECT_EQ(s.at(column, s.height() - 1 - storedRow), plat::Pixel555{0});
        }
        ++checked;
    }
    EXPECT_EQ(checked, 36 + 30);  // twelve nations in three looks, 29 monsters and the fallback
}

// Each opaque pixel of a castle goes to exactly one of its five squares: the
// part's mask keeps it (its own top-left colour) and the other masks blank it
// with the castle's transparent colour.
TEST_F(InstallationTree, CastleMasksShareTheCastleOut) {
    const plat::Surface castle = decodeBitmap(read("bin/bitmaps/structrs/making.bmp"));
    const char* names[] = {"CentralFortressMask", "NWFortressMask", "SWFortressMask", "NEFortressMask", "SEFortressMask"};
    std::vector<plat::Surface> masks;
    for (const char* n : names) {
        masks.push_back(decodeBitmap(read(std::string("bin/bitmaps/structrs/") + n + ".bmp")));
        // The same x and y are read from the castle and from every mask below, so the sizes have
        // to agree first.
        ASSERT_EQ(masks.back().size(), castle.size()) << n;
    }
    const plat::Pixel555 castleKey = castle.at(0, 0);
    int owned = 0;
    for (int y = 0; y < castle.height(); ++y)
        for (int x = 0; x < castle.width(); ++x) {
            if (castle.at(x, y) == castleKey) continue;
            // Zero keepers would mean a castle pixel that no square draws, and two would mean one
            // claimed by two squares.
            int keepers = 0;
            for (const plat::Surface& m : masks) {
                const plat::Pixel555 p = m.at(x, y);
                // Each mask is compared with its own corner, so the five masks need not share one
                // keeping colour; the blanking colour, though, must be the castle's.
                if (p == m.at(0, 0)) {
                    ++keepers;
                } else {
                    EXPECT_EQ(p, castleKey);
                }
            }
            EXPECT_EQ(keepers, 1) << x << "," << y;
            ++owned;
        }
    EXPECT_GT(owned, 1000);
    // The squares behind carry the castle's tower, which rises above the bases
    // but must fit the 90-row square picture (target row P + 40 - H >= 0).
    EXPECT_LE(castle.height(), 130);
    // The width is that of two plain square pictures of 80. The height limit above follows from
    // the formula: 90 + 40 - 130 = 0.
    EXPECT_EQ(castle.width(), 160);
}

TEST_F(InstallationTree, RunLengthPicturesUseCompressionSix) {
    int count = 0;
    for (const ManifestEntry& e : installationManifest()) {
        if (e.format != FileFormat::Rle6) continue;
        const Bytes file = read(e.path);
        // A bitmap starts with a 14-byte file header and a 40-byte info header, 54 in all, so the
        // two offsets read below are sure to exist.
        ASSERT_GE(file.size(), 54u);
        // This looks at the raw bytes and does not go through inspectBitmap. The fields are
        // little-endian, so the low byte alone holds a value as small as 6 or 8.
        EXPECT_EQ(file[30], 6) << e.path;  // biCompression
        EXPECT_EQ(file[28], 8) << e.path;  // biBitCount
        ++count;
    }
    EXPECT_GE(count, 20);  // castle highlights and recruit overlays
}

// Reads lines of the form id, tab, text into a map by id, reporting malformed lines as it goes.
// The checks are non-fatal because GoogleTest's ASSERT macros cannot be used in a function that
// returns a value.
std::map<int, std::string> readHelp(const Bytes& file) {
    std::map<int, std::string> lines;
    std::istringstream in(std::string(file.begin(), file.end()));
    std::string line;
    while (std::getline(in, line)) {
        // std::getline removes only the line feed, so a file with Windows line ends would
        // otherwise keep a carriage return at the end of each text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        if (tab == std::string::npos) continue;
        // The id and the tab count towards the limit, as the whole line is measured and not just
        // its text.
        EXPECT_LT(line.size(), 1024u) << "the reader keeps 1023 characters";
        EXPECT_EQ(line.find('{'), std::string::npos) << "braces hide text";
        // std::stoi throws if the part before the tab does not begin with a number.
        const int id = std::stoi(line.substr(0, tab));
        // On a repeated id emplace keeps the first text and returns false, which is reported here.
        EXPECT_TRUE(lines.emplace(id, line.substr(tab + 1)).second) << "card " << id << " twice";
    }
    return lines;
}

TEST_F(InstallationTree, HelpFilesDescribeEveryCardAndMonster) {
    const auto spells = readHelp(read("bin/spellhelp.txt"));
    // The equal count, together with finding each card below, shows that the file has no lines for
    // ids that are not cards.
    EXPECT_EQ(spells.size(), cards().size());
    for (const CardInfo& c : cards()) {
        auto it = spells.find(c.id);
        ASSERT_NE(it, spells.end()) << c.id;
        EXPECT_GE(it->second.size(), 20u) << c.name;
    }
    const auto monsters = readHelp(read("bin/MonsterHelp.txt"));
    int summoning = 0;
    for (const CardInfo& c : cards()) {
        // Only cards of kind 1, the summoning ones, need a line in the monster file.
        if (c.kind != 1) continue;
        ++summoning;
        auto it = monsters.find(c.id);
        ASSERT_NE(it, monsters.end()) << c.name;
        EXPECT_GE(it->second.size(), 20u) << c.name;
    }
    EXPECT_EQ(summoning, 28);
    // Both counts are pinned to 28, so a line for something that is not a summoning card shows up
    // here.
    EXPECT_EQ(monsters.size(), 28u);
}

}  // namespace
