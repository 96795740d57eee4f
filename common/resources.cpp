/*
 * Turns an id or a name into a text, a table entry or the relative path of a picture, cursor or
 * sound. Strings are found by binary search, so their table has to stay sorted; the other table
 * lookups scan from the front. Most tables are fixed at compile time, but the button pictures are
 * expanded from a list of captions on first use and then kept. Name lookups ignore case, while a
 * returned path carries the table's own spelling. An unknown key gives null or an empty string,
 * and no lookup here checks that the file itself exists.
 */
#include "common/resources.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Pictures named by the deck editor's string table lie under bin.
#define CW "bitmaps\\intrface\\cardwright\\"
// The compiler joins neighbouring literals, which works with a macro but not with a constant: NAT
// "NatElf.bmp" becomes one string. These paths start at bitmaps, while intro pictures such as 138
// already start at bin, so code that opens a file has to tell the two forms apart. The Nat and S
// pictures of one nation lie 12 ids apart, such as NatElf at 2508 and SElf at 2520; NatNone at
// 2504 has no S picture.
#define NAT "bitmaps\\intrface\\nations\\"

// Sorted by id.
constexpr ResourceString kStrings[] = {
    {5, "Couldn't create view!"},
    {103, "Windows sockets initialization failed."},
    {124, "bin\\bitmaps\\intrface\\SmBlankDlg.bmp"},
    {129, "Unable to launch your web browser. Please check your browser's configuration."},
    {132, "bin\\bitmaps\\intrface\\DeleteDeckDlg.bmp"},
    {134, "bin\\bitmaps\\intrface\\RemoveCardsDlg.bmp"},
    {135, "bin\\bitmaps\\intrface\\ChooseDeckDlg.bmp"},
    {137, "bin\\bitmaps\\intrface\\intro\\IntroDlgs.bmp"},
    {138, "bin\\bitmaps\\intrface\\intro\\SplashPanel.bmp"},
    {140, "bin\\bitmaps\\intrface\\intro\\ContentsPanel.bmp"},
    {141, "bin\\bitmaps\\intrface\\BlankDlg.bmp"},
    {IDS_APP_TITLE, "Velmora"},
    {IDS_LOGIN_BACKGROUND, "bin\\bitmaps\\intrface\\login\\LoginDlg.bmp"},
    {IDS_LOGIN_PANEL, "bin\\bitmaps\\intrface\\login\\LoginPanel.bmp"},
    {IDS_LOBBY_BACKGROUND, "bin\\bitmaps\\intrface\\lobby\\LobbyDlg.bmp"},
    {IDS_CHALLENGE_BACKGROUND, "bin\\bitmaps\\intrface\\challenge\\ChallengeDlg.bmp"},
    {IDS_CHALLENGE_ACCEPT_HOT, "bin\\bitmaps\\intrface\\challenge\\AcceptHot.bmp"},
    {IDS_CHALLENGE_DECLINE_HOT, "bin\\bitmaps\\intrface\\challenge\\DeclineHot.bmp"},
    {2400, "bitmaps\\intrface\\cardwright.bmp"},
    {IDS_SMALL_CARDS_FOLDER, "bitmaps\\cards\\small_cards\\"},
    {2404, "bitmaps\\intrface\\HousesBG.bmp"},
    {2405, "bitmaps\\intrface\\HousesOK.bmp"},
    {2406, "bitmaps\\intrface\\HousesCancel.bmp"},
    {2407, "bitmaps\\intrface\\HousesMaking.bmp"},
    {2408, "bitmaps\\intrface\\HousesLife.bmp"},
    {2409, "bitmaps\\intrface\\HousesHope.bmp"},
    {2410, "bitmaps\\intrface\\HousesNature.bmp"},
    {2411, "bitmaps\\intrface\\HousesJustice.bmp"},
    {2412, "bitmaps\\intrface\\HousesBody.bmp"},
    {2413, "bitmaps\\intrface\\HousesUnmaking.bmp"},
    {2414, "bitmaps\\intrface\\HousesDeath.bmp"},
    {2415, "bitmaps\\intrface\\HousesDespair.bmp"},
    {2416, "bitmaps\\intrface\\HousesAbomination.bmp"},
    {2417, "bitmaps\\intrface\\HousesWar.bmp"},
    {2418, "bitmaps\\intrface\\HousesMind.bmp"},
    {2504, NAT "NatNone.bmp"},
    {2505, NAT "NatCyclops.bmp"},
    {2506, NAT "NatDjinn.bmp"},
    {2507, NAT "NatDwarf.bmp"},
    {2508, NAT "NatElf.bmp"},
    {2509, NAT "NatGargoyle.bmp"},
    {2510, NAT "NatHuman.bmp"},
    {2511, NAT "NatImp.bmp"},
    {2512, NAT "NatKeeper.bmp"},
    {2513, NAT "NatMisfit.bmp"},
    {2514, NAT "NatSatyr.bmp"},
    {2515, NAT "NatShadow.bmp"},
    {2516, NAT "NatVision.bmp"},
    {2517, NAT "SCyclops.bmp"},
    {2518, NAT "SDjinn.bmp"},
    {2519, NAT "SDwarf.bmp"},
    {2520, NAT "SElf.bmp"},
    {2521, NAT "SGargoyle.bmp"},
    {2522, NAT "SHuman.bmp"},
    {2523, NAT "SImp.bmp"},
    {2524, NAT "SKeeper.bmp"},
    {2525, NAT "SMisfit.bmp"},
    {2526, NAT "SSatyr.bmp"},
    {2527, NAT "SShadow.bmp"},
    {2528, NAT "SVision.bmp"},
    {33000, "House of Making (Order/Will) \r\nThe mages of Making believe the world was left unfinished and that "
            "finishing it is their work. They bend Order to their Will in forge and workshop. The dwarves follow "
            "them: stubborn builders who measure twice and strike once, and climb mountains as if they were stairs."},
    {33001, "House of Life (Clarity/World)\r\nThe mages of Life hear every living thing as one long song and listen "
            "to the World with Clarity. They heal, they grow, they mend what was torn. The elves follow them: "
            "patient archers who waste neither arrow nor word."},
    {33002, "House of Hope (Clarity/Order)\r\nThe mages of Hope hold that a clear mind and a right order will bring "
            "the world to its best day, and their light shows the way there. The visions follow them: beings of "
            "bright spirit who walk over water and are hard to discourage."},
    {33003, "House of Nature (World/Order)\r\nThe mages of Nature keep the order of seasons, rivers and forests, "
            "and ask the World to take back what was built against it. The satyrs follow them: quick and wild, at "
            "home in the woods, sure with the bow and unwelcome in any town."},
    {33004, "House of Justice (Order/Mystery)\r\nThe mages of Justice weigh every deed on hidden scales and let no "
            "debt go unpaid. Order gives them their law and Mystery their sight. The gargoyles follow them: "
            "stone-skinned guardians who keep watch while others sleep."},
    {33005, "House of Body (World/Mystery)\r\nThe mages of Body trust flesh over thought and strength over cunning. "
            "They know the secret workings of muscle and blood and make them stronger still. The cyclopes follow "
            "them: huge, plain-spoken and very hard to stop."},
    {33006, "House of Unmaking (Strife/World)\r\nThe mages of Unmaking hold that everything made must come apart in "
            "the end, and they are glad to hurry it along. Strife is their hammer and the World their anvil. The "
            "misfits follow them: the leftovers of a thousand broken things."},
    {33007, "House of Death (Mystery/Will)\r\nThe mages of Death study the border that every living thing must "
            "cross, and they dare to cross it and come back. The keepers follow them: grey and silent wardens of "
            "the tombs, who remember the names of the dead."},
    {33008, "House of Despair (Mystery/Strife)\r\nThe mages of Despair feed on doubt and fear and teach that every "
            "hope is a trap. Their spells wear down the heart before they touch the body. The shadows follow them: "
            "they slip over mountains and under doors and strike from the dark."},
    {33009, "House of Abomination (Will/Strife)\r\nThe mages of Abomination force their Will upon living flesh and "
            "breed what should never have been born; Strife is the air they breathe. The imps follow them: small, "
            "cruel and always hungry, and fiercest at the first blow."},
    {33010, "House of War (Strife/Clarity)\r\nThe mages of War see battle clearly: who stands, who falls and why. "
            "They sharpen courage and steel alike. The humans follow them: soldiers and farmers, captains and "
            "militia, and always more of them than anyone expected."},
    {33011, "House of Mind (Will/Clarity)\r\nThe mages of Mind know that every battle is won first in thought, and "
            "that a clear mind and a strong Will can bend any enemy. The djinn follow them: creatures of air and "
            "fire who walk on water and never forget an insult."},
    {33012, "House of Making (Order/Will) \r\nDwarves will build you anything, as long as it is a wall. Ask for a "
            "window and you get a smaller wall. Their mages have never finished a sentence, because they keep "
            "adding to it."},
    {33013, "House of Life (Clarity/World)\r\nElves are very old and very polite, and they will tell you so. Their "
            "mages hug trees, and some of the trees have started to complain."},
    {33014, "House of Hope (Clarity/Order)\r\nVisions are sure that tomorrow will be better, which is no comfort "
            "when it is raining today. Their mages glow in the dark, so nobody else in the camp gets any sleep."},
    {33015, "House of Nature (World/Order)\r\nSatyrs play the pipes all night and call it magic. Their mages say the "
            "forest told them to. The forest has declined to comment."},
    {33016, "House of Justice (Order/Mystery)\r\nGargoyles sit on rooftops for centuries judging the people below. "
            "Their mages carry scales everywhere, even to dinner, where they weigh the portions."},
    {33017, "House of Body (World/Mystery)\r\nCyclopes lift heavy things, put them down and lift them again. Their "
            "mages once tried reading a book, but it was too light to count as exercise."},
    {33018, "House of Unmaking (Strife/World)\r\nMisfits are what you get when you leave a broken clock, an odd sock "
            "and a bad mood in one room overnight. Their mages can take anything apart and have never put anything "
            "back together."},
    {33019, "House of Death (Mystery/Will)\r\nKeepers are excellent listeners, mostly because the people they talk "
            "to are dead. Their mages throw the quietest parties in the realm."},
    {33020, "House of Despair (Mystery/Strife)\r\nShadows expect the worst and are rarely disappointed. Their mages "
            "once gave a speech about hope, and three of the listeners joined the house of Hope on the spot."},
    {33021, "House of Abomination (Will/Strife)\r\nImps are small, loud and fond of biting. Their mages grow new "
            "creatures in jars and give them names like Fluffy, which helps nobody."},
    {33022, "House of War (Strife/Clarity)\r\nHumans will fight about anything, including which end of the sword to "
            "hold. Their mages shout their spells. It is not necessary, but they enjoy it."},
    {33023, "House of Mind (Will/Clarity)\r\nDjinn grant wishes, but read the small print first. Their mages can "
            "read your thoughts and find most of them boring."},
    {40000, CW "TabMana.bmp"},
    {40001, CW "TabManaAlt.bmp"},
    {40002, CW "TabHouse.bmp"},
    {40003, CW "TabHouseAlt.bmp"},
    {40004, CW "TabKind.bmp"},
    {40005, CW "TabKindAlt.bmp"},
    {40006, CW "TabCost.bmp"},
    {40007, CW "TabCostAlt.bmp"},
    {40008, CW "ReverseUp.bmp"},
    {40009, CW "ReverseDown.bmp"},
    {40010, CW "ClearUp.bmp"},
    {40011, CW "ClearDown.bmp"},
    {61211, CW "ExitDown.bmp"},
    {61212, CW "LoadDown.bmp"},
    {61213, CW "SaveDown.bmp"},
    {61214, CW "NewDown.bmp"},
    {61216, CW "SortMark.bmp"},
    {61217, CW "HelpDown.bmp"},
    {61218, CW "UpdateDown.bmp"},
    {61219, CW "DeleteDown.bmp"},
    {61300, CW "ToggleClarityOn.bmp"},
    {61301, CW "ToggleOrderOn.bmp"},
    {61302, CW "ToggleWorldOn.bmp"},
    {61303, CW "ToggleWillOn.bmp"},
    {61304, CW "ToggleStrifeOn.bmp"},
    {61305, CW "ToggleMysteryOn.bmp"},
    {61306, CW "ToggleClarityOff.bmp"},
    {61307, CW "ToggleOrderOff.bmp"},
    {61308, CW "ToggleWorldOff.bmp"},
    {61309, CW "ToggleWillOff.bmp"},
    {61310, CW "ToggleStrifeOff.bmp"},
    {61311, CW "ToggleMysteryOff.bmp"},
    {61312, CW "ToggleMakingOn.bmp"},
    {61313, CW "ToggleLifeOn.bmp"},
    {61314, CW "ToggleHopeOn.bmp"},
    {61315, CW "ToggleNatureOn.bmp"},
    {61316, CW "ToggleJusticeOn.bmp"},
    {61317, CW "ToggleBodyOn.bmp"},
    {61318, CW "ToggleUnmakingOn.bmp"},
    {61319, CW "ToggleDeathOn.bmp"},
    {61320, CW "ToggleDespairOn.bmp"},
    {61321, CW "ToggleAbominationOn.bmp"},
    {61322, CW "ToggleWarOn.bmp"},
    {61323, CW "ToggleMindOn.bmp"},
    {61324, CW "ToggleMakingOff.bmp"},
    {61325, CW "ToggleLifeOff.bmp"},
    {61326, CW "ToggleHopeOff.bmp"},
    {61327, CW "ToggleNatureOff.bmp"},
    {61328, CW "ToggleJusticeOff.bmp"},
    {61329, CW "ToggleBodyOff.bmp"},
    {61330, CW "ToggleUnmakingOff.bmp"},
    {61331, CW "ToggleDeathOff.bmp"},
    {61332, CW "ToggleDespairOff.bmp"},
    {61333, CW "ToggleAbominationOff.bmp"},
    {61334, CW "ToggleWarOff.bmp"},
    {61335, CW "ToggleMindOff.bmp"},
    {61336, CW "ToggleLowOn.bmp"},
    {61337, CW "ToggleMediumOn.bmp"},
    {61338, CW "ToggleHighOn.bmp"},
    {61339, CW "ToggleLowOff.bmp"},
    {61340, CW "ToggleMediumOff.bmp"},
    {61341, CW "ToggleHighOff.bmp"},
    {61343, CW "ToggleSummoningOn.bmp"},
    {61344, CW "ToggleManifestationOn.bmp"},
    {61345, CW "ToggleAlterationOn.bmp"},
    {61348, CW "ToggleSummoningOff.bmp"},
    {61349, CW "ToggleManifestationOff.bmp"},
    {61350, CW "ToggleAlterationOff.bmp"},
    {61377, CW "ToggleConjurationOn.bmp"},
    {61378, CW "ToggleConjurationOff.bmp"},
    {61379, CW "banners\\Making.bmp"},
    {61380, CW "banners\\Life.bmp"},
    {61381, CW "banners\\Hope.bmp"},
    {61382, CW "banners\\Nature.bmp"},
    {61383, CW "banners\\Justice.bmp"},
    {61384, CW "banners\\Body.bmp"},
    {61385, CW "banners\\Unmaking.bmp"},
    {61386, CW "banners\\Death.bmp"},
    {61387, CW "banners\\Despair.bmp"},
    {61388, CW "banners\\Abomination.bmp"},
    {61389, CW "banners\\War.bmp"},
    {61390, CW "banners\\Mind.bmp"},
    {61391, CW "HouseLarge.bmp"},
    {61392, CW "HouseSmall.bmp"},
    {61393, CW "SliderThumb.bmp"},
    {61394, CW "ArrowLeftDown.bmp"},
    {61395, CW "ArrowRightDown.bmp"},
    {61397, CW "CardBack.bmp"},
    {61398, CW "ManaClarity.bmp"},
    {61399, CW "ManaOrder.bmp"},
    {61400, CW "ManaWorld.bmp"},
    {61401, CW "ManaWill.bmp"},
    {61402, CW "ManaStrife.bmp"},
    {61403, CW "ManaMystery.bmp"},
};

#undef CW
#undef NAT

// Button pictures: each caption has an up ("U") and a down ("D") picture;
// the buttons that are shown disabled also have "X".
struct ButtonSet {
    // The name without its look letter. It begins both the lookup name and the file name, so
    // "CHALLENGE" stands for CHALLENGEU, CHALLENGED and CHALLENGEX and their .bmp files.
    const char* caption;
    int width;
    int height;
    // Setting this adds an X entry to the table whether or not a picture file is there, so the
    // file has to be supplied along with the flag.
    bool disabledLook;
};

// The order here sets the order of ResourceBitmaps. Captions must differ by more than case, since
// the name search stops at the first match and would hide a later duplicate. The 60 captions, 8 of
// them with a disabled look, give 60 * 2 + 8 = 128 entries.
constexpr ButtonSet kButtons[] = {
    {"OKBTN", 147, 30, false},        {"JM_YESBTN", 74, 30, false},     {"JM_NOBTN", 74, 30, false},
    {"JM_NEXTBTN", 74, 30, false},    {"JM_BACKBTN", 74, 30, false},    {"JM_PLAYBTN", 74, 30, false},
    {"JM_EXITBTN", 74, 30, false},    {"LOGIN", 160, 79, false},        {"NEWACCT", 187, 79, false},
    {"SPLASHEXIT", 160, 79, false},   {"BUILDDECK", 162, 52, false},    {"DUEL", 188, 52, false},
    {"BUYCARDS", 188, 52, false},     {"EDITACCT", 188, 52, false},     {"TOPTEN", 188, 52, false},
    {"CONTENTSHELP", 188, 52, false}, {"CONTENTSEXIT", 162, 52, false}, {"CONTINUE", 160, 47, false},
    {"BACK", 160, 47, false},         {"LOGINHELP", 187, 47, false},    {"RETURN", 54, 28, false},
    {"LOBBYHELP", 54, 28, false},     {"WSPSET", 16, 16, false},        {"WSPCLR", 16, 16, false},
    {"SEND", 58, 28, false},          {"NEXTREALM", 54, 28, false},     {"MUTEON", 16, 16, false},
    {"MUTEOFF", 16, 16, false},       {"CHALLENGE", 288, 28, true},     {"ENDTURN", 117, 48, true},
    {"MENU", 117, 24, false},         {"CDHELPBTN", 111, 28, false},    {"CDOKBTN", 111, 28, false},
    {"CDCANCELBTN", 111, 28, false},  {"CDBUILDBTN", 132, 28, false},   {"MENU_CONCEDE", 112, 21, false},
    {"MENU_MINIMIZE", 112, 22, false}, {"MENU_ANIMATE", 112, 23, false}, {"MENU_HELP", 112, 22, false},
    {"MENU_ABOUT", 112, 19, false},   {"MENU_CLOSEMENU", 112, 22, false}, {"MENU_HIGH", 112, 23, false},
    {"MENU_LOW", 112, 23, false},     {"STRIFE", 164, 36, true},        {"ORDER", 164, 36, true},
    {"CLARITY", 164, 36, true},       {"MYSTERY", 164, 36, true},       {"WILL", 164, 36, true},
    {"WORLD", 164, 36, true},         {"HELP", 147, 30, false},         {"OK", 147, 30, false},
    {"TRGT_CANCEL", 110, 44, false},  {"TRGT_HELP", 110, 44, false},    {"RCCHOOSEBTN", 117, 45, false},
    {"RCHELPBTN", 117, 45, false},    {"RCEDITBTN", 117, 45, false},    {"RCPLAYBTN", 117, 45, false},
    {"DDHELPBTN", 111, 28, false},    {"DDCANCELBTN", 111, 28, false},  {"DDOKBTN", 111, 28, false},
};

// Owns the picture names next to the entries that are built from pointers to their characters. The
// two vectors belong together: changing names afterwards, or copying the struct and dropping the
// source, could leave entries pointing at freed text.
struct BitmapTable {
    std::vector<std::string> names;
    std::vector<ResourceBitmap> entries;
    BitmapTable() {
        // All names are made before the first pointer is taken. In a single loop names would
        // reallocate as it grows, and since a short string usually keeps its characters inside the
        // string object, pointers taken earlier would dangle.
        for (const ButtonSet& b : kButtons) {
            names.push_back(std::string(b.caption) + "U");
            names.push_back(std::string(b.caption) + "D");
            if (b.disabledLook) names.push_back(std::string(b.caption) + "X");
        }
        // i runs through names in step with the second loop, which must visit the buttons in the
        // order of the first: OKBTN takes names 0 and 1, JM_YESBTN takes 2 and 3, and so on.
        std::size_t i = 0;
        for (const ButtonSet& b : kButtons) {
            // Has to match the number of names pushed above, X included. A count that is off by
            // one would pair later buttons' sizes with a neighbour's names.
            const int looks = b.disabledLook ? 3 : 2;
            for (int k = 0; k < looks; ++k) entries.push_back({names[i++].c_str(), b.width, b.height});
        }
    }
};

// Built on the first call, and C++ guarantees that this happens once even when several threads
// arrive together. Nothing changes the table after that, so pointers and spans into it stay good
// until static objects are destroyed at exit.
const BitmapTable& bitmapTable() {
    static const BitmapTable table;
    return table;
}

// The id is the key, because names repeat: "MINIONS" is there as 258 Valid, 260 Refused and 261
// Empty. That spacing does not hold everywhere: Town has 305 Refused, 306 Empty and 307 Valid, and
// Discard has 302 Valid and 308 Refused with no Empty entry. A look therefore has to be read from
// the entry and cannot be worked out from the id.
constexpr ResourceCursor kCursors[] = {
    {147, "Turn Over", CursorLook::Refused, 16, 16}, {190, "Forest", CursorLook::Refused, 16, 16},
    {222, "Hand", CursorLook::Plain, 9, 1},          {257, "Globe", CursorLook::Empty, 16, 16},
    {258, "MINIONS", CursorLook::Valid, 16, 16},     {260, "MINIONS", CursorLook::Refused, 16, 16},
    {261, "MINIONS", CursorLook::Empty, 16, 16},     {262, "MONSTERS", CursorLook::Valid, 16, 16},
    {264, "MONSTERS", CursorLook::Refused, 16, 16},  {265, "MONSTERS", CursorLook::Empty, 16, 16},
    {266, "RECRUITS", CursorLook::Valid, 16, 16},    {268, "RECRUITS", CursorLook::Refused, 16, 16},
    {269, "RECRUITS", CursorLook::Empty, 16, 16},    {271, "MINION", CursorLook::Valid, 16, 16},
    {273, "MINION", CursorLook::Refused, 16, 16},    {274, "MINION", CursorLook::Empty, 16, 16},
    {275, "MONSTER", CursorLook::Valid, 16, 16},     {277, "MONSTER", CursorLook::Refused, 16, 16},
    {278, "MONSTER", CursorLook::Empty, 16, 16},     {279, "RECRUIT", CursorLook::Valid, 16, 16},
    {281, "RECRUIT", CursorLook::Refused, 16, 16},   {282, "RECRUIT", CursorLook::Empty, 16, 16},
    {283, "SQUARE", CursorLook::Valid, 16, 16},      {285, "SQUARE", CursorLook::Refused, 16, 16},
    {286, "SQUARE", CursorLook::Empty, 16, 16},      {295, "TERRAIN", CursorLook::Valid, 16, 16},
    {297, "TERRAIN", CursorLook::Refused, 16, 16},   {298, "TERRAIN", CursorLook::Empty, 16, 16},
    {299, "Globe", CursorLook::Valid, 16, 16},       {301, "Globe", CursorLook::Refused, 16, 16},
    {302, "Discard", CursorLook::Valid, 16, 16},     {305, "Town", CursorLook::Refused, 16, 16},
    {306, "Town", CursorLook::Empty, 16, 16},        {307, "Town", CursorLook::Valid, 16, 16},
    {308, "Discard", CursorLook::Refused, 16, 16},   {309, "Mana", CursorLook::Refused, 16, 16},
};

// Each string is both the lookup name and the stem of the file name, so its spelling has to match
// the file where the file system tells upper from lower case.
constexpr const char* kSounds[] = {
    "WAV_SPLASH",   "WAV_MOUNTAIN", "WAV_ARROW1",    "WAV_ARROWMISS", "WAV_BOINK",     "WAV_HOWDY",
    "WAV_HIT",      "WAV_BOUNCE",   "WAV_MISS",      "WAV_EMBRACE",   "WAV_LIGHTNING", "WAV_FLAMING_SWORD_HIT",
    "WAV_EATING",   "WAV_GLASS_BREAK", "WAV_SOMERSAULT", "WAV_FIREBALL", "WAV_BAGPIPES", "WAV_CONSTRUCT",
    "WAV_RUMBLE",   "WAV_BELL",     "WAV_TAB",       "WAV_OWL",       "WAV_WAVE",      "WAV_SIBERIAN",
    "WAV_SWAMP",    "WAV_TYPING",   "WAV_GIBBON",
};

// The order is not numeric and UserIconIds hands it out as it stands, so sorting the list would
// change which icon a given position means. The numbers have gaps, such as 144 to 148, so a range
// test cannot replace the search. Ids are separate for each kind of resource: 135 is also a string
// and 190 also a cursor.
constexpr int kUserIcons[] = {135, 136, 131, 130, 134, 137, 138, 133, 139, 140, 150, 132, 151, 141, 142, 143, 149,
                              200, 201, 202, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166,
                              167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183,
                              184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199};

// The sizes are tested first because std::equal reads as many characters from b as a holds and
// would run past a shorter b. The casts matter too: std::toupper is defined only for EOF and
// values that fit an unsigned char, and a plain char holding a byte above 127 may be negative.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The result points at constant text, so it stays good for the whole run and must not be freed.
// The house texts lie at fixed distances: Making has its first text at 33000 and its second at
// 33012, and the other houses follow in the same order in both blocks, up to 33011 and 33023.
const char* FindResourceString(int id) {
    // Halving the range works only while ids ascend; a misplaced row can make ids unfindable
    // without any error. The entries with IDS_ names count as well: IDS_SMALL_CARDS_FOLDER, for
    // one, has to lie between 2400 and 2404.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const ResourceString& s, int v) { return s.id < v; });
    // lower_bound gives the first entry whose id is not below the one asked for, which need not be
    // equal: 104 lands on 124 and gives null. The end test comes first, since an id above 61403
    // leaves no entry to read.
    return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

std::string LoadResourceString(int id) {
    const char* text = FindResourceString(id);
    // The null test is needed because building a std::string from a null pointer is undefined. A
    // caller that must tell an unknown id from an empty text needs FindResourceString.
    return text ? std::string(text) : std::string();
}

// The name includes the look letter: "okbtnu" finds the up picture of OKBTN, while "OKBTN" alone
// finds nothing. The result points into the shared table and must not be freed.
const ResourceBitmap* FindResourceBitmap(std::string_view name) {
    // b has to be a reference, so that the address returned is that of the table's entry and not
    // of a loop variable that ends here.
    for (const ResourceBitmap& b : bitmapTable().entries)
        if (sameName(b.name, name)) return &b;
    return nullptr;
}

// Builds the path from the entry's name and not from the argument, so "okbtnd" gives
// bin/res/bitmaps/OKBTND.bmp. The separators are forward slashes, unlike the backslashes in the
// string table's paths.
std::string ResourceBitmapPath(std::string_view name) {
    const ResourceBitmap* b = FindResourceBitmap(name);
    return b ? std::string("bin/res/bitmaps/") + b->name + ".bmp" : std::string();
}

// Covers the numbered pictures, which share a folder with the named ones: 135 gives
// bin/res/bitmaps/135.bmp. An id outside kUserIcons gives an empty path, as 152 does although 151
// and 153 are listed.
std::string ResourceBitmapPath(int id) {
    for (int icon : kUserIcons)
        if (icon == id) return "bin/res/bitmaps/" + std::to_string(id) + ".bmp";
    return {};
}

std::string ResourceIconPath(int id) {
    return id == kProgramIconId ? "bin/res/icons/" + std::to_string(id) + ".bmp" : std::string();
}

const ResourceCursor* FindResourceCursor(int id) {
    for (const ResourceCursor& c : kCursors)
        if (c.id == id) return &c;
    return nullptr;
}

// The file is named by id and not by cursor name, because cursors such as 258 and 260 share the
// name "MINIONS" and would otherwise share one file.
std::string ResourceCursorPath(int id) {
    return FindResourceCursor(id) ? "bin/res/cursors/" + std::to_string(id) + ".bmp" : std::string();
}

// The WAV_ prefix is part of the name: "wav_bell" gives bin/res/sounds/WAV_BELL.wav, while "bell"
// gives an empty string.
std::string ResourceSoundPath(std::string_view name) {
    for (const char* s : kSounds)
        if (sameName(s, name)) return std::string("bin/res/sounds/") + s + ".wav";
    return {};
}

std::span<const ResourceString> ResourceStrings() { return kStrings; }
// The table behind this span is filled at run time, by whichever comes first, this call or a
// bitmap lookup by name.
std::span<const ResourceBitmap> ResourceBitmaps() { return bitmapTable().entries; }
std::span<const ResourceCursor> ResourceCursors() { return kCursors; }
std::span<const char* const> ResourceSounds() { return kSounds; }
std::span<const int> UserIconIds() { return kUserIcons; }
