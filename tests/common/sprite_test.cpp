/*
 * Checks that a sprite takes its size from the picture file, and is empty and invalid when the
 * file or string id cannot be found. The fixture points ORVALIS_HOME at a temporary directory for
 * each test and puts the old value back afterwards, so the tests do not depend on the user's
 * settings.
 */
#include "common/sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/directories.h"
#include "tests/common/picture_files.h"

namespace {

using pictest::Rgb;

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied before setenv runs, since that call may invalidate the pointer from
        // getenv. hadHome_ tells an unset variable from an empty one, so TearDown can restore
        // either state.
        const char* old = std::getenv("ORVALIS_HOME");
        if (old) oldHome_ = old;
        hadHome_ = old != nullptr;
        // The profile's "binDir" is read from a settings store of the test's own.
        ::setenv("ORVALIS_HOME", (dir_.path() / "home").c_str(), 1);
    }
    void TearDown() override {
        if (hadHome_) ::setenv("ORVALIS_HOME", oldHome_.c_str(), 1);
        else ::unsetenv("ORVALIS_HOME");
    }
    pictest::TempDir dir_;
    std::string oldHome_;
    bool hadHome_ = false;
};

TEST_F(SpriteTest, KeepsThePicturesOwnSize) {
    pictest::Rows rows(50, std::vector<Rgb>(100, Rgb{0, 128, 0}));
    const std::string path = dir_.Write("wide.bmp", pictest::RgbBitmap(24, rows));
    // The size passed in does not scale the picture: 88 by 123 goes in and 100 by 50 comes out.
    CSprite sprite(88, 123, path, true);
    EXPECT_EQ(sprite.GetWidth(), 100);
    EXPECT_EQ(sprite.GetHeight(), 50);
    EXPECT_TRUE(sprite.IsValid());
    // Loading another file that fails frees what was there.
    EXPECT_FALSE(sprite.Load(10, 10, (dir_.path() / "none.bmp").string(), false));
    EXPECT_EQ(sprite.GetWidth(), 0);
}

TEST_F(SpriteTest, MissingPicturesGiveEmptySprites) {
    // The capture has to exist before the first load, or the messages checked at the end would be
    // missed.
    pictest::LogCapture log(dir_.path());
    const std::string missing = (dir_.path() / "missing.bmp").string();
    CSprite fromPath(10, 10, missing, false);
    EXPECT_EQ(fromPath.GetWidth(), 0);
    EXPECT_FALSE(fromPath.IsValid());
    CSprite fromId(10, 10, 987654, false);  // no such string
    EXPECT_EQ(fromId.GetWidth(), 0);
    EXPECT_FALSE(fromId.LoadById(10, 10, 987654, false));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Can't open file to load CDIB: path " + missing), std::string::npos);
    EXPECT_EQ(text.find("Can't load image"), std::string::npos);  // no picture-error report of its own
}

TEST_F(SpriteTest, StringIdsNamePicturesBelowTheBinFolder) {
    // 2400 names "bitmaps\intrface\cardwright.bmp", the deck editor's 800 x 600 background.
    const std::string bin = QM_Misc::GetDirectory(QM_Misc::kBinDir);
    if (bin.empty() || !std::filesystem::exists(std::filesystem::path(bin) / "bitmaps"))
        GTEST_SKIP() << "no generated installation tree";
    CSprite sprite(1, 1, 2400, false);
    EXPECT_EQ(sprite.GetWidth(), 800);
    EXPECT_EQ(sprite.GetHeight(), 600);
}

}  // namespace
