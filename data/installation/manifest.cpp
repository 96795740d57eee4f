/*
 * Builds the list of files that make up the installation: each entry has a path, a format and a
 * function that makes the content later. The section functions append to one Builder, and
 * installationManifest runs them once and then hands out the same list. Nothing is painted,
 * synthesised or composed while the list is built, so the stored functions must hold copies of
 * what they need or pointers to tables that outlive the list. Pictures are tied to their painters
 * by small numbers or names, often the position in a local array, so file names and painter
 * arguments have to change together.
 */
#include "data/installation/manifest.h"

#include <algorithm>
#include <string_view>

#include "common/resources.h"
#include "data/installation/art.h"
#include "data/installation/helptext.h"
#include "data/installation/sounds.h"

namespace orv::data {
namespace {

// Manifest paths use forward slashes, while the resource strings are written with Windows
// backslashes.
std::string slashes(std::string_view windowsPath) {
    std::string p(windowsPath);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// Collects entries in call order. Each method fills in the one content function that belongs to
// its format and leaves the other two empty, so a reader must look at the format before calling
// one.
class Builder {
public:
    std::vector<ManifestEntry> entries;

    // The width and height are the size of the surface later handed to paint, so a painter has to
    // suit the size given here. Unless told otherwise, a picture is stored as a 16-bit bitmap.
    void picture(std::string path, int w, int h, std::function<void(Surface&)> paint,
                 FileFormat format = FileFormat::Bmp16) {
        ManifestEntry e;
        e.path = std::move(path);
        e.format = format;
        e.width = w;
        e.height = h;
        e.paint = std::move(paint);
        entries.push_back(std::move(e));
    }
    void sound(std::string path, std::string name) {
        ManifestEntry e;
        e.path = std::move(path);
        e.format = FileFormat::Wave;
        // The name is captured by copy because the function runs long after this call has
        // returned.
        e.sound = [name] { return synthesiseSound(name); };
        entries.push_back(std::move(e));
    }
    void text(std::string path, std::function<std::string()> make) {
        ManifestEntry e;
        e.path = std::move(path);
        e.format = FileFormat::Text;
        e.text = std::move(make);
        entries.push_back(std::move(e));
    }
};

const std::string kBitmaps = "bin/bitmaps/";

void screens(Builder& b) {
    const std::string in = kBitmaps + "intrface/";
    // The last name tells paintScreen what to draw and is separate from the file name:
    // vendad0000.bmp, for example, is painted as "vendad".
    auto screen = [&](std::string path, int w, int h, std::string which, FileFormat f = FileFormat::Bmp16) {
        b.picture(std::move(path), w, h, [which](Surface& s) { paintScreen(s, which); }, f);
    };
    screen(in + "SmBlankDlg.bmp", 382, 124, "SmBlankDlg");
    screen(in + "BlankDlg.bmp", 382, 240, "BlankDlg");
    screen(in + "intro/IntroDlgs.bmp", 800, 600, "IntroDlgs");
    screen(in + "intro/SplashPanel.bmp", 223, 600, "SplashPanel");
    screen(in + "intro/ContentsPanel.bmp", 223, 600, "ContentsPanel");
    // The cipher's key picture: fixed pixel values, the same every build.
    b.picture(in + "intro/Sigil.bmp", 96, 1, [](Surface& s) {
        // Each step multiplies and adds in 32-bit unsigned arithmetic, whose wrap-around is well
        // defined, and takes bits 16 to 30 as one 15-bit pixel. The high bits are used because the
        // low bits of such a generator repeat after short periods. Changing the start value, a
        // constant or the order of the steps changes the key.
        std::uint32_t x = 0x5167A1u;
        for (int p = 0; p < s.width(); ++p) {
            x = x * 1103515245u + 12345u;
            s.set(p, 0, static_cast<plat::Pixel555>((x >> 16) & 0x7FFF));
        }
    });
    screen(in + "login/LoginDlg.bmp", 800, 600, "LoginDlg");
    screen(in + "login/LoginPanel.bmp", 223, 600, "LoginPanel");
    screen(in + "lobby/LobbyDlg.bmp", 800, 600, "LobbyDlg");
    screen(in + "ChooseDeckDlg.bmp", 474, 375, "ChooseDeckDlg");
    screen(in + "ChooseDeckEditTxt.bmp", 115, 32, "ChooseDeckEditTxt");
    screen(in + "ChooseDeckPlayTxt.bmp", 115, 32, "ChooseDeckPlayTxt");
    screen(in + "ChooseDeckDeleteTxt.bmp", 115, 32, "ChooseDeckDeleteTxt");
    screen(in + "DeleteDeckDlg.bmp", 474, 375, "DeleteDeckDlg");
    screen(in + "MenuDlg.bmp", 126, 170, "MenuDlg");
    screen(in + "RemoveCardsDlg.bmp", 474, 380, "RemoveCardsDlg");
    screen(in + "RemCardsEditText.bmp", 400, 30, "RemCardsEditText");
    screen(in + "RemCardsPlayText.bmp", 400, 30, "RemCardsPlayText");
    screen(in + "vendad0000.bmp", 331, 69, "vendad");
    screen(in + "connections/Connex.bmp", 300, 190, "Connex");
    // Here the file name without its ending is also the name paintScreen gets, so renaming one of
    // these changes both.
    for (const char* e : {"2Browser", "2Cardwright", "2Velmora", "2Player", "2Server"})
        screen(in + "connections/" + e + ".bmp", 288, 60, e);
    // The two full-screen end pictures hold JPEG data in spite of their .bm_ ending; the format
    // argument decides this, not the name.
    screen(in + "endgame/victory.bm_", 800, 600, "victory", FileFormat::Jpeg);
    screen(in + "endgame/vanquished.bm_", 800, 600, "vanquished", FileFormat::Jpeg);
    screen(in + "endgame/WinLabel.bmp", 120, 30, "WinLabel");
    screen(in + "endgame/LossLabel.bmp", 120, 26, "LossLabel");
    screen(in + "ManaDlg.bmp", 383, 256, "ManaDlg");
    screen(in + "challenge/ChallengeDlg.bmp", 480, 320, "ChallengeDlg");
    screen(in + "challenge/AcceptHot.bmp", 222, 30, "AcceptHot");
    screen(in + "challenge/DeclineHot.bmp", 223, 27, "DeclineHot");
}

void board(Builder& b) {
    const std::string g = kBitmaps + "intrface/game/";
    b.picture(g + "mainboard.bmp", 800, 600, paintMainBoard);
    // The number picks the edge: 0 is the top, 1 the left and 2 the right.
    b.picture(g + "topboard.bmp", 568, 40, [](Surface& s) { paintBoardEdge(s, 0); });
    b.picture(g + "leftboard.bmp", 8, 404, [](Surface& s) { paintBoardEdge(s, 1); });
    b.picture(g + "rightboard.bmp", 40, 392, [](Surface& s) { paintBoardEdge(s, 2); });
    // The first flag is true for your side and false for the foe's, the second is true for red and
    // false for blue.
    b.picture(g + "yourredadvantage.bmp", 40, 56, [](Surface& s) { paintAdvantage(s, true, true); });
    b.picture(g + "foesBlueAdvantage.bmp", 40, 56, [](Surface& s) { paintAdvantage(s, false, false); });
    b.picture(g + "yourBlueAdvantage.bmp", 40, 56, [](Surface& s) { paintAdvantage(s, true, false); });
    b.picture(g + "foesRedAdvantage.bmp", 40, 56, [](Surface& s) { paintAdvantage(s, false, true); });
    b.picture(g + "targetingbox.bmp", 380, 475, paintTargetingBox);

    const std::string sq = kBitmaps + "squares/";
    // The position in this list is the number given to paintSquare, so reordering it puts pictures
    // under the wrong names. The loop's bound of 7 has to follow the list's length.
    const char* squares[] = {"sqr_pln", "sqr_hi", "sqr-terr-hi", "sqr_move", "sqr_e", "sqr_terr_e", "sqr_void"};
    for (int k = 0; k < 7; ++k) b.picture(sq + squares[k] + ".bmp", 80, 40, [k](Surface& s) { paintSquare(s, k); });
    const char* edges[] = {"hiTopL", "hiBtmL", "hiTopR", "hiBtmR"};
    // Makes eight files, hiTopL1 to hiBtmR2. The digit at the end is the seat, and the painter is
    // told just whether it is seat 1.
    for (int seat = 1; seat <= 2; ++seat)
        for (int k = 0; k < 4; ++k)
            b.picture(sq + edges[k] + std::to_string(seat) + ".bmp", 80, 40,
                      [k, seat](Surface& s) { paintOutlineEdge(s, k, seat == 1); });
    const char* arrows[] = {"ne", "nw", "se", "sw"};
    // Each direction has a normal arrow and a "no" form. The names are built differently:
    // ne_arrow.bmp has an underscore before "arrow", no_nearrow.bmp has none.
    for (int k = 0; k < 4; ++k) {
        b.picture(sq + arrows[k] + "_arrow.bmp", 80, 40, [k](Surface& s) { paintArrow(s, k, true); });
        b.picture(sq + "no_" + arrows[k] + "arrow.bmp", 80, 40, [k](Surface& s) { paintArrow(s, k, false); });
    }
    // The board's markers are 44 x 24. The recruit markers in creatureFiles use the same count and
    // painter but a smaller size and the flag true.
    for (int n = 1; n <= kSpellMarkers; ++n)
        b.picture(sq + "spellmarker" + std::to_string(n) + ".bmp", 44, 24, [n](Surface& s) { paintSpellMarker(s, n, false); });
    // Frames lie side by side, 80 pixels each, so ani_pine with 6 frames is 480 x 90 and ani_wtrs
    // with 4 is 320 x 40. The painter gets just the type, so the frame count reaches it only
    // through the surface's width.
    const struct {
        const char* file;
        int type;
        int frames;
        int height;
    } strips[] = {{"ani_pine", 1, 6, 90}, {"ani_mtn", 3, 6, 90},  {"ani_wtrs", 2, 4, 40},
                  {"ani_desert", 4, 4, 50}, {"ani_volc", 5, 6, 90}, {"ani_swamp", 7, 4, 60}};
    for (const auto& st : strips) {
        // Copies the number out of the local table so that the stored function does not refer to
        // an array that is gone when board returns. The other table loops do the same.
        const int type = st.type;
        b.picture(sq + "animate/" + st.file + ".bmp", 80 * st.frames, st.height,
                  [type](Surface& s) { paintTerrainStrip(s, type); });
    }

    const std::string st = kBitmaps + "structrs/";
    // The second argument is the owner, with 0 for neutral; the last flag selects the "rec" form,
    // which the neutral town does not have.
    b.picture(st + "town1.bmp", 80, 40, [](Surface& s) { paintTown(s, 1, false); });
    b.picture(st + "town2.bmp", 80, 40, [](Surface& s) { paintTown(s, 2, false); });
    b.picture(st + "town-neutral.bmp", 80, 40, [](Surface& s) { paintTown(s, 0, false); });
    b.picture(st + "town1rec.bmp", 80, 40, [](Surface& s) { paintTown(s, 1, true); });
    b.picture(st + "town2rec.bmp", 80, 40, [](Surface& s) { paintTown(s, 2, true); });
    // The part numbers do not follow the order of the rows, so each row carries its own: the
    // central part is 1 and the corners are 2 to 5.
    const struct {
        const char* file;
        int part;
    } masks[] = {{"SWFortressMask", 3}, {"NWFortressMask", 2}, {"SEFortressMask", 5}, {"NEFortressMask", 4},
                 {"CentralFortressMask", 1}};
    for (const auto& m : masks) {
        const int part = m.part;
        b.picture(st + m.file + ".bmp", 160, 130, [part](Surface& s) { paintCastleMask(s, part); });
    }
    // The same index selects the file name from houses() and the castle to paint, so the order of
    // houses() decides both. The table needs at least 12 entries.
    for (int h = 0; h < 12; ++h) {
        const std::string name = houses()[static_cast<std::size_t>(h)].file;
        b.picture(st + name + ".bmp", 160, 130, [h](Surface& s) { paintCastle(s, h, false); });
        // The "-h" form is run-length encoded, so it may use at most 256 colours; with more, the
        // encoder fails and the file is not written.
        b.picture(st + name + "-h.bmp", 160, 130, [h](Surface& s) { paintCastle(s, h, true); }, FileFormat::Rle6);
    }

    const std::string gr = kBitmaps + "groups/";
    b.picture(gr + "no.bmp", 90, 90, [](Surface& s) { paintGroupMark(s, 0); });
    b.picture(gr + "huh.bmp", 90, 90, [](Surface& s) { paintGroupMark(s, 1); });
    b.picture(gr + "red_block.bmp", 8, 6, [](Surface& s) { paintColourBlock(s, 1); });
    b.picture(gr + "blue_block.bmp", 8, 6, [](Surface& s) { paintColourBlock(s, 2); });
    b.picture(gr + "white_block.bmp", 8, 6, [](Surface& s) { paintColourBlock(s, 0); });
    b.picture(gr + "transparent.bmp", 90, 80, paintShade);
    for (int n = 0; n < 12; ++n) {
        const std::string f = nations()[static_cast<std::size_t>(n)].folder;
        const std::string base = gr + "sprites/nations/" + f + "/" + f;
        // Nations pass their index and a creature id of 0. Walk strips are 540 wide and attack
        // strips 360; the last two flags mean attack and facing up.
        b.picture(base + "-walk-down.bmp", 540, 80, [n](Surface& s) { paintGroupStrip(s, n, 0, false, false); });
        b.picture(base + "-walk-up.bmp", 540, 80, [n](Surface& s) { paintGroupStrip(s, n, 0, false, true); });
        // "Attack" has a capital letter here but not in the creature files below, which matters on
        // a file system that tells the cases apart.
        b.picture(base + "-Attack-down.bmp", 360, 80, [n](Surface& s) { paintGroupStrip(s, n, 0, true, false); });
        b.picture(base + "-Attack-up.bmp", 360, 80, [n](Surface& s) { paintGroupStrip(s, n, 0, true, true); });
    }
    for (int id : monsterPictures()) {
        const std::string i = std::to_string(id);
        const std::string base = gr + "sprites/monsters/" + i + "/" + i;
        // A nation of -1 tells the painter to go by the creature id instead. The id also names
        // both the folder and the file.
        b.picture(base + "-walk-up.bmp", 540, 80, [id](Surface& s) { paintGroupStrip(s, -1, id, false, true); });
        b.picture(base + "-walk-down.bmp", 540, 80, [id](Surface& s) { paintGroupStrip(s, -1, id, false, false); });
        b.picture(base + "-attack-up.bmp", 360, 80, [id](Surface& s) { paintGroupStrip(s, -1, id, true, true); });
        b.picture(base + "-attack-down.bmp", 360, 80, [id](Surface& s) { paintGroupStrip(s, -1, id, true, false); });
    }
}

void sidebars(Builder& b) {
    const std::string sb = kBitmaps + "sidebars/";
    // The names include their endings because some are in capitals; the loop below adds none.
    const struct {
        const char* file;
        int view;
    } terrains[] = {{"plains.BMP", 0}, {"forest.bmp", 1}, {"sea.bmp", 2},    {"mountain.bmp", 3}, {"desert.bmp", 4},
                    {"volcano.BMP", 5}, {"void.bmp", 6},  {"swamp.bmp", 7}, {"vortex.bmp", 8},   {"world.bmp", 9}};
    for (const auto& t : terrains) {
        const int view = t.view;
        // Inside the 234 x 439 bar with a margin: a combat panel lays it at (6, 3) over the
        // mirrored board, and the left bar at (6, 162) must stop short of the board at 232.
        b.picture(sb + "terrain/" + t.file, 222, 433, [view](Surface& s) { paintSidebarTerrain(s, view); });
    }
    b.picture(sb + "towns/TownBar.bmp", 234, 439, paintTownBar);
    for (int k = 1; k <= 7; ++k)
        b.picture(sb + "towns/" + std::to_string(k) + ".bmp", 222, 226, [k](Surface& s) { paintTownPicture(s, k); });
    b.picture(sb + "castles/FortressBar.bmp", 234, 439, paintFortressBar);
    for (int h = 0; h < 12; ++h)
        b.picture(sb + "castles/" + houses()[static_cast<std::size_t>(h)].file + ".bmp", 218, 224,
                  [h](Surface& s) { paintCastleArt(s, h); });
    // Each kind is a single bit from 1 to 32, the same values manaFiles uses, so the rows can
    // stand in any order. Each kind gives two files, "v" with the flag false and "z" with it true.
    const struct {
        const char* name;
        int bit;
    } kinds[] = {{"strife", 2}, {"order", 1}, {"clarity", 4}, {"mystery", 8}, {"will", 16}, {"world", 32}};
    for (const auto& k : kinds) {
        const int bit = k.bit;
        b.picture(sb + "castles/mana/v" + k.name + ".bmp", 39, 29, [bit](Surface& s) { paintManaStrip(s, bit, false); });
        b.picture(sb + "castles/mana/z" + k.name + ".bmp", 39, 29, [bit](Surface& s) { paintManaStrip(s, bit, true); });
    }
}

void cardFiles(Builder& b) {
    const std::string c = kBitmaps + "cards/";
    for (const CardInfo& card : cards()) {
        // Keeps a pointer to the table's own element, not to the loop variable, which is a
        // reference. The table behind cards() therefore has to stay in place until the last
        // picture has been painted.
        const CardInfo* p = &card;
        b.picture(c + "small_cards/" + std::to_string(card.id) + ".bmp", 94, 125, [p](Surface& s) { paintCardArt(s, *p, false); });
    }
    // The second pass makes the large art, twice as wide and high as the small (188 x 250 against
    // 94 x 125) and stored as JPEG.
    for (const CardInfo& card : cards()) {
        const CardInfo* p = &card;
        b.picture(c + "big_cards/" + std::to_string(card.id) + ".bm_", 188, 250, [p](Surface& s) { paintCardArt(s, *p, true); },
                  FileFormat::Jpeg);
    }
    b.picture(c + "small_cards/blank.bmp", 110, 150, paintCardFace);
    b.picture(c + "small_cards/cardholder.bmp", 150, 190, [](Surface& s) { paintCardHolder(s, 0); });
    b.picture(c + "small_cards/squandered.bmp", 150, 190, [](Surface& s) { paintCardHolder(s, 1); });
    b.picture(c + "spellFX.bmp", 150, 190, [](Surface& s) { paintCardHolder(s, 2); });
    b.picture(c + "big_cards/background.bmp", 232, 440, [](Surface& s) { paintBigCardFrame(s, false); });
    b.picture(c + "big_cards/squandered.bmp", 232, 440, [](Surface& s) { paintBigCardFrame(s, true); });
    b.picture(c + "cardhi.bmp", 94, 125, paintCardHighlight);
    // One tall picture with a row of 23 pixels for each card, so 10 cards would give a height of
    // 230. Adding a card makes the picture taller.
    b.picture(c + "CardNames.bmp", 110, 23 * static_cast<int>(cards().size()), paintCardNames);
    // The portrait field is the complete file name, so no ending is added here.
    for (int n = 0; n < 12; ++n)
        b.picture(c + "nations/" + nations()[static_cast<std::size_t>(n)].portrait, 232, 440,
                  [n](Surface& s) { paintNationPortrait(s, n); }, FileFormat::Jpeg);
}

void manaFiles(Builder& b) {
    const std::string m = kBitmaps + "mana/";
    for (int d = 0; d <= 9; ++d) b.picture(m + std::to_string(d) + ".bmp", 13, 20, [d](Surface& s) { paintManaDigit(s, d); });
    // The painter takes -1 as the sign for no mana, next to the digits 0 to 9.
    b.picture(m + "nomana.bmp", 13, 20, [](Surface& s) { paintManaDigit(s, -1); });
    // Icon and bar names shorten the kinds differently, as in "clarity" and "clr_bar", so neither
    // can be built from the other.
    const struct {
        const char* icon;
        const char* bar;
        int bit;
    } kinds[] = {{"clarity", "clr_bar", 4}, {"myst", "myst_bar", 8}, {"order", "ordr_bar", 1},
                 {"strife", "strf_bar", 2}, {"will", "will_bar", 16}, {"world", "wrld_bar", 32}};
    for (const auto& k : kinds) {
        const int bit = k.bit;
        b.picture(m + k.icon + ".bmp", 12, 12, [bit](Surface& s) { paintManaIcon(s, bit); });
        b.picture(m + k.bar + ".bmp", 150, 11, [bit](Surface& s) { paintManaBar(s, bit); });
    }
    // Bit 0 stands for no kind at all and gives the black bar.
    b.picture(m + "blk_bar.bmp", 150, 11, [](Surface& s) { paintManaBar(s, 0); });
}

void creatureFiles(Builder& b) {
    const std::string n = kBitmaps + "nations/";
    b.picture(n + "tile.bmp", 98, 81, [](Surface& s) { paintTile(s, false); });
    b.picture(n + "SelectedTile.bmp", 98, 81, [](Surface& s) { paintTile(s, true); });
    const char* weapons[] = {"sword", "swing", "bow", "shoot"};
    for (int k = 0; k < 4; ++k) b.picture(n + "extra/" + weapons[k] + ".bmp", 80, 63, [k](Surface& s) { paintWeapon(s, k); });
    b.picture(n + "extra/invisible.bmp", kCreatureWidth, kCreatureHeight, paintInvisible);
    b.picture(n + "extra/hit.bmp", 79, 63, [](Surface& s) { paintHitMark(s, true); });
    b.picture(n + "extra/miss.bmp", 79, 63, [](Surface& s) { paintHitMark(s, false); });
    const char* bars[] = {"healthbar", "greenbar", "yellowbar", "redbar"};
    for (int k = 0; k < 4; ++k) b.picture(n + bars[k] + ".bmp", 6, 64, [k](Surface& s) { paintHealthBar(s, k); });
    b.picture(n + "star.bmp", 9, 9, [](Surface& s) { paintStar(s, false); });
    b.picture(n + "selectedstar.bmp", 9, 9, [](Surface& s) { paintStar(s, true); });
    // The position is the look passed to the painter: 0 for great, 1 for bad and 2 for worse. With
    // 12 nations this makes 36 pictures.
    const char* looks[] = {"great", "bad", "worse"};
    for (int k = 0; k < 12; ++k)
        for (int h = 0; h < 3; ++h)
            b.picture(n + nations()[static_cast<std::size_t>(k)].folder + "/" + looks[h] + ".bmp", kCreatureWidth,
                      kCreatureHeight, [k, h](Surface& s) { paintCreaturePicture(s, k, 0, h); });
    // The general creature picture is painted with the id 60; the loop below writes one file for
    // each id in monsterPictures().
    b.picture(n + "monsters/monster.bmp", kCreatureWidth, kCreatureHeight,
              [](Surface& s) { paintCreaturePicture(s, -1, 60, 0); });
    for (int id : monsterPictures())
        b.picture(n + "monsters/" + std::to_string(id) + ".bmp", kCreatureWidth, kCreatureHeight,
                  [id](Surface& s) { paintCreaturePicture(s, -1, id, 0); });

    const std::string r = kBitmaps + "recruits/";
    for (int k = 0; k < 12; ++k)
        b.picture(r + "potentials/" + nations()[static_cast<std::size_t>(k)].folder + "1.bmp", 50, 60,
                  [k](Surface& s) { paintPotential(s, k); });
    // The overlays are numbered by position, weapons first and then the six mana kinds from 2 to
    // 7, not by the mana bits used elsewhere.
    const char* overlays[] = {"sword1", "arrow1", "order1", "strife1", "clarity1", "mystery1", "will1", "world1"};
    for (int k = 0; k < 8; ++k)
        b.picture(r + "potentials/" + overlays[k] + ".bmp", 50, 60, [k](Surface& s) { paintPotentialOverlay(s, k); },
                  FileFormat::Rle6);
    for (int c = 1; c <= kSpellMarkers; ++c)
        b.picture(r + "spellmarker" + std::to_string(c) + ".bmp", 20, 16, [c](Surface& s) { paintSpellMarker(s, c, true); });
}

// Gives the picture size for a string id from 2400 up. The ranges do not overlap, so the order of
// the tests does not change the result.
plat::Size deckEditorSize(int id) {
    if (id == 2400) return {800, 600};
    if (id == 2404) return {800, 610};
    if (id == 2405 || id == 2406) return {176, 29};
    // Twelve ids map to house regions 0 to 11, so 2410 gives region 3. Taking the size from
    // houseRegion keeps the picture as large as its region.
    if (id >= 2407 && id <= 2418) return houseRegion(id - 2407).size();
    if (id >= 2504 && id <= 2528) return {94, 130};
    if (id >= 40000 && id <= 40007) return {368, 42};
    if (id >= 40008 && id <= 40011) return {88, 26};
    switch (id) {
        case 61211: case 61217: return {121, 21};
        case 61212: return {121, 25};
        case 61213: return {122, 25};
        case 61214: case 61219: return {120, 25};
        case 61218: return {107, 65};
        case 61391: return {245, 48};
        case 61392: return {145, 24};
        case 61216: case 61393: case 61394: case 61395: return {14, 14};
        case 61397: return {112, 125};
        default: break;
    }
    if (id >= 61398 && id <= 61403) return {12, 12};
    if (id >= 61379 && id <= 61390) return {246, 51};
    if (id >= 61300 && id <= 61311) return {63, 20};
    if (id >= 61312 && id <= 61335) return {88, 18};
    if (id >= 61336 && id <= 61341) return {101, 16};
    // This is also the fallback: an id that matches no test above, such as 61215, gets this size
    // without any warning, so a new picture of another size needs its own case.
    return {89, 16};  // kind toggles
}

// The resource strings mix file paths with other text; those that stringPicturePath turns into a
// path become pictures of the deck editor.
void stringPictures(Builder& b) {
    for (const ResourceString& r : ResourceStrings()) {
        const std::string path = stringPicturePath(r.id, r.text);
        if (path.empty() || r.id < 2400) continue;  // the game's screens are made with the others
        const int id = r.id;
        const plat::Size size = deckEditorSize(id);
        // These three ids are drawn as whole screens by name, while the rest go to paintDeckEditor
        // by id. Their sizes still come from deckEditorSize.
        if (id == 2404 || id == 2405 || id == 2406) {
            const std::string which = id == 2404 ? "HousesBG" : (id == 2405 ? "HousesOK" : "HousesCancel");
            b.picture(path, size.cx, size.cy, [which](Surface& s) { paintScreen(s, which); });
        } else {
            b.picture(path, size.cx, size.cy, [id](Surface& s) { paintDeckEditor(s, id); });
        }
    }
}

void resources(Builder& b) {
    for (const ResourceBitmap& r : ResourceBitmaps()) {
        const std::string name = r.name;
        b.picture(ResourceBitmapPath(name), r.width, r.height, [name](Surface& s) { paintButton(s, name); });
    }
    // An icon's path comes from its id but its look from its position, so reordering UserIconIds()
    // gives existing ids other pictures.
    int index = 0;
    for (int id : UserIconIds()) {
        const int i = index++;
        b.picture(ResourceBitmapPath(id), kUserIconSize, kUserIconSize, [i](Surface& s) { paintUserIcon(s, i); });
    }
    b.picture(ResourceIconPath(kProgramIconId), 32, 32, paintProgramIcon);
    for (const ResourceCursor& c : ResourceCursors()) {
        const int id = c.id;
        b.picture(ResourceCursorPath(id), kCursorSize, kCursorSize, [id](Surface& s) { paintCursor(s, id); });
    }
    // The resource name serves twice: it gives the file path and tells synthesiseSound what to
    // make.
    for (const char* s : ResourceSounds()) b.sound(ResourceSoundPath(s), s);
}

void texts(Builder& b) {
    b.text("bin/spellhelp.txt", spellHelpFile);
    b.text("bin/MonsterHelp.txt", monsterHelpFile);
    for (const HelpPage& p : helpPages()) {
        // Points into the constant page table, so the pointer is still good when the page is built
        // later.
        const HelpPage* page = &p;
        b.text(std::string("Help/") + p.name + ".htm", [page] { return helpPageHtml(*page); });
    }
}

}  // namespace

// Returns an empty string for text that does not end in a lower-case ".bmp". The length test comes
// first because size() - 4 would wrap around for shorter text. The id is ignored, and the text
// must not be null.
std::string stringPicturePath(int, const char* text) {
    const std::string_view t(text);
    if (t.size() < 4 || t.substr(t.size() - 4) != ".bmp") return {};
    // A path that already starts at bin is kept and the others are placed below it: "bin\a.bmp"
    // gives "bin/a.bmp", and "bitmaps\a.bmp" gives "bin/bitmaps/a.bmp".
    if (t.substr(0, 4) == "bin\\") return slashes(t);
    return "bin/" + slashes(t);
}

// The list is built on the first call and shared afterwards, so references to its entries stay
// valid while the program runs.
const std::vector<ManifestEntry>& installationManifest() {
    static const std::vector<ManifestEntry> manifest = [] {
        Builder b;
        // The order of these calls is the order in which the files are made. If two entries had
        // the same path, the later one would replace the earlier on disk.
        screens(b);
        board(b);
        sidebars(b);
        cardFiles(b);
        manaFiles(b);
        creatureFiles(b);
        stringPictures(b);
        resources(b);
        texts(b);
        // The entries are a member of a local object, so without the move the return would copy
        // each path and stored function.
        return std::move(b.entries);
    }();
    return manifest;
}

}  // namespace orv::data
