// The table of strings, bitmaps, cursors and sounds that the code asks for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/resources.h"

namespace {

// Pins down what the in-memory resource tables answer: which ids and names they hold, the sizes
// and texts stored with them, and the paths built from them. No file is opened, so a correct path
// here does not show that the picture or sound exists. The tests compare the lists with the Find
// and path functions, and they also ask for entries that are not there, since callers depend on
// how a failed lookup looks.
TEST(ResourceStrings, SortedUniqueIdsSoLookupFindsEach) {
    int previous = -1;
    for (const ResourceString& s : ResourceStrings()) {
        // The strict comparison catches repeated ids as well as wrong order; starting from -1 lets
        // the first id be 0.
        EXPECT_GT(s.id, previous) << "table out of order at " << s.id;
        previous = s.id;
        // The texts are compared by content, so the lookup need not return the same pointer.
        EXPECT_STREQ(FindResourceString(s.id), s.text);
    }
}

TEST(ResourceStrings, TextsTheCodeShows) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {5, "Couldn't create view!"},
        {103, "Windows sockets initialization failed."},
        {129, "Unable to launch your web browser. Please check your browser's configuration."},
        {124, "bin\\bitmaps\\intrface\\SmBlankDlg.bmp"},
        {2400, "bitmaps\\intrface\\cardwright.bmp"},
        {2407, "bitmaps\\intrface\\HousesMaking.bmp"},
        {2418, "bitmaps\\intrface\\HousesMind.bmp"},
        {IDS_APP_TITLE, "Velmora"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadResourceString(c.id), c.text) << c.id;
    // An id that is not in the table gives a null pointer from FindResourceString, which callers
    // must check, while LoadResourceString still returns a string object.
    EXPECT_EQ(FindResourceString(4), nullptr);
    EXPECT_EQ(LoadResourceString(99999), "");
}

TEST(ResourceStrings, HouseDescriptionsOpenWithTheirTitles) {
    const char* titles[] = {"House of Making (Order/Will) \r\n", "House of Life (Clarity/World)\r\n",
                            "House of Hope (Clarity/Order)\r\n", "House of Nature (World/Order)\r\n",
                            "House of Justice (Order/Mystery)\r\n", "House of Body (World/Mystery)\r\n",
                            "House of Unmaking (Strife/World)\r\n", "House of Death (Mystery/Will)\r\n",
                            "House of Despair (Mystery/Strife)\r\n", "House of Abomination (Will/Strife)\r\n",
                            "House of War (Strife/Clarity)\r\n", "House of Mind (Will/Clarity)\r\n"};
    for (int set = 0; set < 2; ++set)
        for (int h = 0; h < 12; ++h) {
            // The ids form two runs of twelve in the order of the titles: 33000 to 33011, then
            // 33012 to 33023. Set 1 with h = 2 gives 33014, which must open with the title of the
            // House of Hope.
            const std::string text = LoadResourceString(33000 + set * 12 + h);
            // Searching backwards from position 0 can match only at the start, so this is a
            // "starts with" test.
            EXPECT_EQ(text.rfind(titles[h], 0), 0u) << 33000 + set * 12 + h;
            // More than 40 characters must follow the title, so a text made of the title alone
            // fails.
            EXPECT_GT(text.size(), std::string(titles[h]).size() + 40);
        }
}

TEST(ResourceBitmaps, EveryButtonHasUpAndDownPictures) {
    const char* captions[] = {"OKBTN", "JM_YESBTN", "JM_NOBTN", "JM_NEXTBTN", "JM_BACKBTN", "JM_PLAYBTN", "JM_EXITBTN",
                              "LOGIN", "NEWACCT", "SPLASHEXIT", "BUILDDECK", "DUEL", "BUYCARDS", "EDITACCT", "TOPTEN",
                              "CONTENTSHELP", "CONTENTSEXIT", "CONTINUE", "BACK", "LOGINHELP", "RETURN", "LOBBYHELP",
                              "WSPSET", "WSPCLR", "SEND", "NEXTREALM", "MUTEON", "MUTEOFF", "ENDTURN", "MENU",
                              "CDHELPBTN", "CDOKBTN", "CDCANCELBTN", "CDBUILDBTN", "MENU_CONCEDE", "MENU_MINIMIZE",
                              "MENU_ANIMATE", "MENU_HELP", "MENU_ABOUT", "MENU_CLOSEMENU", "MENU_HIGH", "MENU_LOW",
                              "STRIFE", "ORDER", "CLARITY", "MYSTERY", "WILL", "WORLD", "HELP", "OK", "TRGT_CANCEL",
                              "TRGT_HELP", "RCCHOOSEBTN", "RCHELPBTN", "RCEDITBTN", "RCPLAYBTN"};
    for (const char* c : captions) {
        for (const char* look : {"U", "D"}) {
            // The look is a suffix of the name, so "OKBTN" stands for the two entries "OKBTNU" and
            // "OKBTND".
            const std::string name = std::string(c) + look;
            EXPECT_NE(FindResourceBitmap(name), nullptr) << name;
            EXPECT_EQ(ResourceBitmapPath(name), "bin/res/bitmaps/" + name + ".bmp");
        }
    }
    // Sizes the layouts give.
    EXPECT_EQ(FindResourceBitmap("LOGINU")->width, 160);
    EXPECT_EQ(FindResourceBitmap("LOGINU")->height, 79);
    EXPECT_EQ(FindResourceBitmap("ENDTURND")->width, 117);
    EXPECT_EQ(FindResourceBitmap("ENDTURND")->height, 48);
    // Names match without regard to case, as resource names do.
    ASSERT_NE(FindResourceBitmap("okbtnu"), nullptr);
    // The lookup returns the table's own spelling and not the one asked for.
    EXPECT_STREQ(FindResourceBitmap("okbtnu")->name, "OKBTNU");
    EXPECT_EQ(ResourceBitmapPath("Trainer"), "");
}

TEST(ResourceBitmaps, UserIconsAreTheSixtySevenOfTheTable) {
    // The two calls must refer to the same container, because iterators taken from two separate
    // copies would not form a range. The set then drops repeats, so 67 in both counts means 67
    // different ids.
    std::set<int> ids(UserIconIds().begin(), UserIconIds().end());
    EXPECT_EQ(UserIconIds().size(), 67u);
    EXPECT_EQ(ids.size(), 67u);
    EXPECT_EQ(UserIconIds()[0], 135);
    EXPECT_EQ(ResourceBitmapPath(130), "bin/res/bitmaps/130.bmp");
    EXPECT_EQ(ResourceBitmapPath(152), "");  // not a user icon
}

TEST(ResourceCursors, EveryNumberTheHandAndBoardUse) {
    const int ids[] = {282, 279, 281, 278, 275, 277, 274, 271, 273, 269, 266, 268, 265, 262, 264, 261, 258, 260,
                       286, 283, 285, 298, 295, 297, 306, 307, 305, 257, 299, 301, 302, 308, 147, 309, 190, 222};
    // Guards the list above against a repeated id, which the count comparison at the end relies
    // on.
    std::set<int> unique;
    for (int id : ids) {
        const ResourceCursor* c = FindResourceCursor(id);
        // Fatal, because the hot spot is read through this pointer next.
        ASSERT_NE(c, nullptr) << id;
        EXPECT_TRUE(unique.insert(id).second);
        EXPECT_GE(c->hotX, 0);
        EXPECT_LT(c->hotX, kCursorSize);
        EXPECT_GE(c->hotY, 0);
        EXPECT_LT(c->hotY, kCursorSize);
    }
    // Every listed id was found and none is repeated, so equal counts mean that the table has no
    // cursor beyond this list. A new cursor has to be added to both.
    EXPECT_EQ(ResourceCursors().size(), std::size(ids));
    // The three looks of one caption.
    EXPECT_EQ(FindResourceCursor(282)->look, CursorLook::Empty);
    EXPECT_EQ(FindResourceCursor(279)->look, CursorLook::Valid);
    EXPECT_EQ(FindResourceCursor(281)->look, CursorLook::Refused);
    EXPECT_STREQ(FindResourceCursor(307)->caption, "Town");
    EXPECT_EQ(FindResourceCursor(1), nullptr);
    EXPECT_EQ(ResourceCursorPath(1), "");
}

TEST(ResourceSounds, TwentySevenNamesFoundWithoutRegardToCase) {
    EXPECT_EQ(ResourceSounds().size(), 27u);
    EXPECT_EQ(ResourceSoundPath("WAV_BELL"), "bin/res/sounds/WAV_BELL.wav");
    // The path uses the table's spelling even for a lower-case request; on a file system that
    // tells case apart, a path built from the caller's spelling would miss the file.
    EXPECT_EQ(ResourceSoundPath("wav_bell"), "bin/res/sounds/WAV_BELL.wav");
    EXPECT_EQ(ResourceSoundPath("WAV_NONE"), "");
}

}  // namespace
