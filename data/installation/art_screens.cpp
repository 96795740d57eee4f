// Screens, dialog backgrounds, buttons, the deck editor's pictures, cursors
// and icons. Places of wells and button plates follow the layouts the code
// puts its controls at.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/resources.h"
#include "data/installation/art.h"

namespace orv::data {
namespace {

// Shared by panelBase and plate: the plate darkens this same colour, so it looks cut into the
// panel's stone. Change the two together.
constexpr Pixel555 kPanelStone = ink(88, 84, 96);
constexpr Pixel555 kTitleGold = ink(250, 220, 120);

// Works from back to front: sky, mountains, grass, foreground, castle. dusk is the blend weight
// toward the evening colours, 0 for full day and 230 for the defeat screen; it reaches the sky and
// mountains, while the ground and castle keep the same colours.
void scenery(Surface& s, Rect r, std::uint32_t seed, int dusk) {
    fillGradient(s, {r.left, r.top, r.right, r.top + r.height() * 6 / 10},
                 blend(ink(70, 110, 190), ink(40, 30, 80), dusk), blend(ink(220, 190, 150), ink(160, 90, 80), dusk));
    // Far mountains, near hills, a castle on the hill.
    std::vector<Point> far = {{r.left, r.top + r.height() * 55 / 100}};
    // Nine ridge points, one at each eighth of the width with both edges included. Their height is
    // 30 to 49 percent of the way down, chosen by the hash, so another seed gives another skyline.
    for (int k = 0; k <= 8; ++k)
        far.push_back({r.left + k * r.width() / 8,
                       r.top + r.height() * (30 + static_cast<int>(hash32(seed, static_cast<std::uint32_t>(k)) % 20)) / 100});
    // The ridge polygon closes at 60 percent, and the grass painted next starts at 58. The overlap
    // hides the straight lower edge and leaves no gap under the sky.
    far.push_back({r.right, r.top + r.height() * 60 / 100});
    far.push_back({r.left, r.top + r.height() * 60 / 100});
    fillPolygon(s, far, blend(ink(90, 100, 130), ink(60, 50, 80), dusk));
    terrainGround(s, {r.left, r.top + r.height() * 58 / 100, r.right, r.bottom}, 0, seed);
    // The lowest fifth is painted over again, tufts included, as a smoother and darker foreground.
    // It takes seed + 1 for its own grain.
    fillGradient(s, {r.left, r.top + r.height() * 80 / 100, r.right, r.bottom}, ink(80, 110, 60), ink(40, 60, 30));
    roughen(s, {r.left, r.top + r.height() * 80 / 100, r.right, r.bottom}, 14, seed + 1);
    // The castle is placed in pixels across but in percent down: it spans 170 pixels at any width,
    // while its height follows the rectangle. Its foot at 62 percent stands inside the grass.
    const int cx = r.left + r.width() / 2;
    tower(s, {cx - 80, r.top + r.height() * 28 / 100, cx - 30, r.top + r.height() * 62 / 100}, ink(180, 170, 160), ink(120, 40, 40));
    tower(s, {cx + 30, r.top + r.height() * 24 / 100, cx + 90, r.top + r.height() * 62 / 100}, ink(180, 170, 160), ink(40, 60, 140));
    fillRect(s, {cx - 40, r.top + r.height() * 44 / 100, cx + 40, r.top + r.height() * 62 / 100}, ink(170, 160, 150));
}

void panelBase(Surface& s, std::uint32_t seed) {
    stone(s, s.bounds(), kPanelStone, seed);
    goldFrame(s, s.bounds());
}

void plate(Surface& s, Rect r) {  // the sunken place a button sits in
    // The plate reaches three pixels beyond the button's rectangle on all sides. Pass the button's
    // own rectangle: once the button lies on top, just this sunken rim remains in sight.
    bevel(s, r.inflate(3, 3), darker(kPanelStone, 60), 2, true);
}

void dialogBase(Surface& s, std::uint32_t seed) {
    parchment(s, s.bounds(), seed);
    // parchment has already drawn brown rims in the outer four pixels, and the gold band covers
    // those same four. Swapping the two calls would bury the gold.
    goldFrame(s, s.bounds());
}

void caption(Surface& s, Rect r, std::string_view text, int height) { heading(s, r, text, height, kTitleGold); }

// The counterpart of caption for light parchment: dark letters, and no shadow set, where heading
// would add a dark one.
void darkCaption(Surface& s, Rect r, std::string_view text, int height) {
    TextStyle t;
    t.height = height;
    t.weight = 700;
    t.colour = ink(70, 44, 20);
    drawText(s, r, text, t);
}

// Apart from the scenery, positions are fixed for a surface of 800 by 600, with 400 as the middle.
// Another size would put the title, star and bottom strip in the wrong place.
void endgame(Surface& s, bool victory) {
    scenery(s, s.bounds(), victory ? 7 : 8, victory ? 0 : 230);
    const int cx = 400;
    if (victory) {
        // The larger star goes first and the smaller, paler one on top, so the gold shows as a
        // border around a bright core.
        starShape(s, {cx, 250}, 120, 50, 8, ink(250, 220, 90));
        starShape(s, {cx, 250}, 80, 34, 8, ink(255, 246, 190));
    } else {
        // Five bars stand 70 pixels apart, and their lower ends lie 20 pixels to the left of the
        // upper ones. The first runs from (260, 150) to (240, 380).
        for (int k = 0; k < 5; ++k) line(s, {cx - 140 + k * 70, 150}, {cx - 160 + k * 70, 380}, ink(60, 60, 80), 6);
    }
    TextStyle t;
    t.height = 96;
    t.weight = 700;
    t.colour = victory ? ink(255, 236, 150) : ink(200, 190, 210);
    t.shadow = ink(20, 10, 10);
    drawText(s, {0, 40, 800, 150}, victory ? "VICTORY" : "VANQUISHED", t);
    // The label places at the bottom: Win at (192, 564), Loss at (152, 569).
    fillRect(s, {0, 548, 800, 600}, ink(30, 24, 20));
    TextStyle small;
    small.height = 18;
    small.colour = ink(220, 210, 180);
    // The text begins at x 480, which keeps it clear of the two label places on the left of the
    // strip.
    drawText(s, {480, 560, 790, 590}, "Click to continue", small);
}

void connexEndpoint(Surface& s, std::string_view what) {
    const int w = s.width(), h = s.height();
    fillGradient(s, s.bounds(), ink(60, 70, 100), ink(30, 34, 56));
    frameRect(s, s.bounds(), ink(160, 170, 210), 1);
    // A dotted line from "this computer" to the endpoint.
    fillRect(s, {10, h / 2 - 12, 40, h / 2 + 8}, ink(200, 200, 210));
    fillRect(s, {14, h / 2 - 8, 36, h / 2 + 4}, ink(80, 140, 200));
    // Dashes are 5 wide with gaps of 5. At a width of 300 they start at 50 and the last at 170,
    // thirteen in all; at 170 or less there are none. The text box overlaps the end of the line,
    // so the text is drawn afterwards.
    for (int x = 50; x < w - 120; x += 10) fillRect(s, {x, h / 2 - 2, x + 5, h / 2 + 2}, ink(250, 220, 90));
    TextStyle t;
    t.height = 18;
    t.weight = 700;
    t.colour = ink(250, 246, 230);
    drawText(s, {w - 130, 0, w - 4, h}, what, t);
}

void labelPicture(Surface& s, std::string_view text, Pixel555 face, Pixel555 colour) {
    fillGradient(s, s.bounds(), lighter(face, 40), darker(face, 40));
    frameRect(s, s.bounds(), darker(face, 140), 1);
    TextStyle t;
    // The letters stay at least 6 pixels shorter than the picture: 20 high gives 14, and from 32
    // up the limit of 26 applies.
    t.height = std::min(26, s.height() - 6);
    t.weight = 700;
    t.colour = colour;
    t.shadow = darker(face, 150);
    drawText(s, s.bounds().inflate(-4, 0), text, t);
}

}  // namespace

// The house regions of the house and name dialog, houses 1..12.
Rect houseRegion(int index) {
    // index counts from 0 to 11 and is used as it comes, so callers must stay in that range. The
    // order is that of houses(), not of the places on the screen: entry 4 lies in the lower row at
    // (527, 249), while entries 10 and 11 fill the upper right. HousesBG and the lit pictures 2407
    // to 2418 both read this table, which keeps them aligned.
    static const Rect regions[] = {{40, 63, 152, 244},   {161, 63, 275, 243}, {284, 64, 397, 244}, {405, 64, 517, 240},
                                   {527, 249, 639, 427}, {648, 249, 761, 431}, {40, 248, 154, 431}, {162, 247, 275, 427},
                                   {283, 249, 396, 431}, {400, 247, 522, 430}, {526, 64, 640, 242}, {648, 64, 761, 243}};
    return regions[index];
}

void paintScreen(Surface& s, std::string_view which) {
    // The name is compared exactly, upper and lower case included, and picks one branch.
    // Backgrounds follow the surface's size, but wells, plates and most texts have fixed places,
    // so the surface must have the size the layout was made for.
    const int W = s.width(), H = s.height();
    if (which == "IntroDlgs") {
        scenery(s, s.bounds(), 1, 0);
        TextStyle t;
        t.height = 84;
        t.weight = 700;
        t.colour = kTitleGold;
        t.shadow = ink(40, 20, 10);
        // The titles use 577 as their right edge because the side panel takes the remaining 223 of
        // the 800 pixels.
        drawText(s, {0, 30, 577, 130}, "ORVALIS", t);
        TextStyle sub;
        sub.height = 22;
        sub.colour = ink(250, 246, 230);
        sub.shadow = ink(30, 20, 20);
        drawText(s, {0, 126, 577, 156}, "A duel of mages, cards and armies", sub);
    } else if (which == "SplashPanel") {
        panelBase(s, 2);
        // These places are relative to the panel, whose left edge is at screen x 577. A button at
        // screen x 613 therefore sits at 613 - 577 = 36. paintButton's edge table depends on the
        // same sums, so move both together.
        plate(s, Rect::fromXywh(36, 37, 160, 79));
        plate(s, Rect::fromXywh(35, 260, 160, 79));
        plate(s, Rect::fromXywh(36, 482, 160, 79));
        caption(s, {0, 150, W, 190}, "Welcome", 26);
        TextStyle t;
        t.height = 14;
        t.colour = ink(236, 230, 214);
        drawParagraph(s, {20, 196, W - 14, 250}, "Log in with your account, or make a new one.", 14, t.colour, true);
    } else if (which == "ContentsPanel") {
        panelBase(s, 3);
        // The values from 115 to 433 recur as y in paintButton's edge table. If a row moves here,
        // its entry there must follow, or the panel piece behind the button will show the plate in
        // the wrong place.
        const int ys[] = {35, 115, 194, 274, 353, 433, 512};
        // Every face is 162 wide; the wider buttons show the panel beside it.
        for (int y : ys) plate(s, Rect::fromXywh(35, y, 162, 52));
    } else if (which == "SmBlankDlg" || which == "BlankDlg") {
        dialogBase(s, which == "BlankDlg" ? 4 : 5);
        fillRect(s, {12, 12, W - 12, 14}, ink(200, 170, 110));
    } else if (which == "ChooseDeckDlg" || which == "DeleteDeckDlg") {
        dialogBase(s, which == "DeleteDeckDlg" ? 6 : 7);
        // The sums spell out an area of 368 by 255 at (53, 61) with two pixels of border on every
        // side. Keep that form when resizing, so the border stays even.
        well(s, {51, 59, 53 + 368 + 2, 61 + 255 + 2});
        // No plate under Cancel (x 181): outside editing it is hidden, and its face covers
        // the place when it shows.
        for (int x : {52, 310}) plate(s, Rect::fromXywh(x, 331, 111, 28));
        // The plate at the top right belongs to choosing alone. Apart from it and the grain seed,
        // the two dialogs are the same picture.
        if (which == "ChooseDeckDlg") plate(s, Rect::fromXywh(289, 19, 132, 28));
    } else if (which == "ChooseDeckEditTxt") {
        labelPicture(s, "Edit a Deck", ink(150, 110, 60), kTitleGold);
    } else if (which == "ChooseDeckPlayTxt") {
        labelPicture(s, "Play a Deck", ink(150, 110, 60), kTitleGold);
    } else if (which == "ChooseDeckDeleteTxt") {
        labelPicture(s, "Delete a Deck", ink(150, 60, 50), kTitleGold);
    } else if (which == "MenuDlg") {
        stone(s, s.bounds(), ink(70, 60, 80), 8);
        goldFrame(s, s.bounds());
    } else if (which == "RemoveCardsDlg") {
        dialogBase(s, 9);
        darkCaption(s, {20, 20, W - 20, 60}, "Cards missing from your collection", 18);
        // Built like the deck list's well: an area of 367 by 205 at (54, 71), widened by two
        // pixels all round.
        well(s, {52, 69, 54 + 367 + 2, 71 + 205 + 2});
        for (int x : {53, 179, 305}) plate(s, Rect::fromXywh(x, 317, 117, 45));
    } else if (which == "RemCardsEditText") {
        labelPicture(s, "Remove them and edit the deck?", ink(200, 176, 120), ink(60, 36, 16));
    } else if (which == "RemCardsPlayText") {
        labelPicture(s, "Remove them and play the deck?", ink(200, 176, 120), ink(60, 36, 16));
    } else if (which == "vendad") {
        fillGradient(s, s.bounds(), ink(90, 40, 30), ink(40, 16, 12));
        goldFrame(s, s.bounds());
        TextStyle t;
        t.height = 22;
        t.weight = 700;
        t.colour = kTitleGold;
        drawText(s, {0, 6, W, 36}, "Card Merchant", t);
        TextStyle sub;
        sub.height = 14;
        sub.colour = ink(240, 230, 210);
        drawText(s, {0, 36, W, 60}, "New cards for your collection", sub);
    } else if (which == "Connex") {
        fillGradient(s, s.bounds(), ink(40, 48, 80), ink(16, 20, 40));
        goldFrame(s, s.bounds());
        caption(s, {0, 20, W, 60}, "Connecting", 28);
        TextStyle t;
        t.height = 15;
        t.colour = ink(230, 230, 240);
        drawText(s, {0, 70, W, 100}, "Please wait a moment...", t);
    } else if (which == "2Browser") {
        connexEndpoint(s, "Web browser");
    } else if (which == "2Cardwright") {
        connexEndpoint(s, "Deck editor");
    } else if (which == "2Velmora") {
        connexEndpoint(s, "Lobby");
    } else if (which == "2Player") {
        connexEndpoint(s, "Opponent");
    } else if (which == "2Server") {
        connexEndpoint(s, "Card server");
    } else if (which == "victory" || which == "vanquished") {
        // One painter serves both endings, and the name has already been narrowed to the two, so
        // anything but victory here means defeat.
        endgame(s, which == "victory");
    } else if (which == "WinLabel") {
        labelPicture(s, "Win", ink(40, 120, 40), ink(250, 250, 220));
    } else if (which == "LossLabel") {
        labelPicture(s, "Loss", ink(140, 40, 30), ink(250, 250, 220));
    } else if (which == "ManaDlg") {
        dialogBase(s, 10);
        darkCaption(s, {20, 14, W - 20, 56}, "Choose the town's mana", 20);
        // Two columns of three rows give six plates, one for each of the mana buttons that
        // paintButton knows.
        for (int col : {22, 197})
            for (int y : {66, 107, 148}) plate(s, Rect::fromXywh(col, y, 164, 36));
        plate(s, Rect::fromXywh(22, 212, 147, 30));
        plate(s, Rect::fromXywh(214, 212, 147, 30));
    } else if (which == "LoginDlg") {
        scenery(s, s.bounds(), 11, 120);
        caption(s, {0, 40, 577, 110}, "Log in", 56);
    } else if (which == "LoginPanel") {
        panelBase(s, 12);
        // Edits at (38, 54), (38, 133), billboard at (38, 212); their labels just above.
        well(s, Rect::fromXywh(36, 52, 160, 29));
        well(s, Rect::fromXywh(36, 131, 160, 29));
        well(s, Rect::fromXywh(36, 210, 160, 106));
        plate(s, Rect::fromXywh(36, 349, 160, 47));
        plate(s, Rect::fromXywh(36, 431, 160, 47));
        plate(s, Rect::fromXywh(36, 515, 160, 47));
    } else if (which == "LobbyDlg") {
        stone(s, s.bounds(), ink(64, 60, 72), 13);
        goldFrame(s, s.bounds());
        // The panel's texts are dark: they sit on parchment.
        auto sheet = [&s](Rect r, std::uint32_t seed) {
            well(s, r);
            parchment(s, r.inflate(-2, -2), seed);
        };
        sheet({6, 6, 459, 30}, 21);                // the name line; the realm box sits on its right part
        sheet({8, 36, 455, 78}, 22);               // status
        well(s, {8, 83, 455, 349});                // user list
        sheet({8, 355, 294, 381}, 23);             // selected user
        const char* heads[] = {"Wins", "Losses", "Draws", "Ratio", "Ranking", "Rating"};
        // Left and right edges of the six number fields, in the order of heads. The two arrays are
        // read with the same index, so add or move entries in both.
        const int xs[][2] = {{10, 62}, {70, 124}, {133, 187}, {196, 251}, {270, 394}, {403, 452}};
        for (int k = 0; k < 6; ++k) {
            // The sheet is one pixel wider than its field on either side. The heading is placed
            // above it, on the bare stone, which is why it has light letters where the sheets
            // expect dark ones.
            sheet({xs[k][0] - 1, 404, xs[k][1] + 1, 427}, 24 + static_cast<std::uint32_t>(k));
            TextStyle t;
            t.height = 12;
            t.weight = 700;
            t.colour = ink(220, 210, 190);
            drawText(s, {xs[k][0], 387, xs[k][1], 403}, heads[k], t);
        }
        sheet({13, 437, 449, 497}, 31);            // billboard
        sheet({476, 496, 733, 538}, 32);           // whisper and mute toggles with their rows
        well(s, {484, 11, 792, 428});              // chat
        well(s, {484, 434, 787, 496});             // chat input, framed in gold: the one place to type
        // This rectangle lies one pixel outside the input's well on all four sides, so the gold
        // line surrounds the well without covering its dark edge.
        frameRect(s, {483, 433, 788, 497}, kTitleGold, 1);
        // Advertising links along the bottom.
        bevel(s, {6, 537, 229, 592}, ink(120, 60, 40), 2, false);
        // The two raised panels share their rectangles with the texts drawn below, so a change to
        // one needs the same change in the other.
        bevel(s, {240, 537, 463, 592}, ink(60, 80, 130), 2, false);
        TextStyle link;
        link.height = 20;
        link.weight = 700;
        link.colour = kTitleGold;
        link.shadow = ink(20, 10, 10);
        drawText(s, {6, 537, 229, 592}, "Buy Cards", link);
        drawText(s, {240, 537, 463, 592}, "Top Ten", link);
    } else if (which == "ChallengeDlg") {
        dialogBase(s, 14);
        fillRect(s, {12, 279, 234, 309}, ink(90, 150, 80));
        fillRect(s, {244, 280, 467, 307}, ink(160, 70, 60));
        TextStyle t;
        t.height = 18;
        t.weight = 700;
        t.colour = ink(250, 250, 230);
        drawText(s, {12, 279, 234, 309}, "Accept", t);
        drawText(s, {244, 280, 467, 307}, "Decline", t);
        // Two thick strokes cross at (400, 200), the middle of the box from (360, 150) to (440,
        // 250).
        line(s, {360, 150}, {440, 250}, ink(200, 200, 210), 5);
        line(s, {440, 150}, {360, 250}, ink(200, 200, 210), 5);
    } else if (which == "AcceptHot" || which == "DeclineHot") {
        // The hot pictures repeat the words and letter size painted into ChallengeDlg, but with
        // dark letters on a brighter face and a pale rim. A changed wording has to be changed in
        // both places.
        const bool accept = which == "AcceptHot";
        fillRect(s, s.bounds(), accept ? ink(140, 220, 120) : ink(230, 110, 90));
        frameRect(s, s.bounds(), ink(255, 250, 200), 2);
        TextStyle t;
        t.height = 18;
        t.weight = 700;
        t.colour = ink(30, 24, 16);
        drawText(s, s.bounds(), accept ? "Accept" : "Decline", t);
    } else if (which == "HousesBG") {
        dialogBase(s, 15);
        caption(s, {0, 10, W, 56}, "Choose the house and name of your deck", 24);
        for (int k = 0; k < 12; ++k) {
            // k picks both the house and its region, so the two tables must keep the same order.
            const HouseInfo& h = houses()[static_cast<std::size_t>(k)];
            // Shrinking the region by four pixels leaves a strip of parchment around each house.
            // The lit picture puts its golden rim in that strip.
            const Rect r = houseRegion(k).inflate(-4, -4);
            fillGradient(s, r, lighter(h.colour, 60), darker(h.colour, 40));
            frameRect(s, r, darker(h.colour, 140), 2);
            const int cx = (r.left + r.right) / 2;
            // The two symbols are 28 pixels square and mirror each other about cx, with 12 pixels
            // between them. They start at row 50, below the name, which ends at 44; the figure
            // follows at 86.
            manaSymbol(s, {cx - 34, r.top + 50, cx - 6, r.top + 78}, h.manaA);
            manaSymbol(s, {cx + 6, r.top + 50, cx + 34, r.top + 78}, h.manaB);
            FigurePose pose;
            drawNationFigure(s, {cx - 30, r.top + 86, cx + 30, r.bottom - 8}, nations()[static_cast<std::size_t>(h.nation)], pose, 0);
            TextStyle t;
            t.height = 16;
            t.weight = 700;
            t.colour = ink(255, 252, 236);
            t.shadow = ink(20, 16, 10);
            drawText(s, {r.left, r.top + 8, r.right, r.top + 44}, h.name, t);
        }
        well(s, {41, 462, 139, 596});     // nation picture at (43, 464)
        well(s, {138, 468, 567, 592});    // description
        darkCaption(s, {586, 460, 757, 486}, "Deck name", 16);
        well(s, {584, 486, 759, 527});    // name edit
        // The resting OK and Cancel are part of this background: plates first, then the words in
        // the same rectangles. HousesOK and HousesCancel supply just the pressed faces.
        plate(s, {585, 530, 760, 559});
        plate(s, {585, 565, 760, 594});
        TextStyle t;
        t.height = 18;
        t.weight = 700;
        t.colour = ink(250, 240, 200);
        drawText(s, {585, 530, 760, 559}, "OK", t);
        drawText(s, {585, 565, 760, 594}, "Cancel", t);
    } else if (which == "HousesOK" || which == "HousesCancel") {
        buttonFace(s, s.bounds(), which == "HousesOK" ? "OK" : "Cancel", ink(120, 84, 40), ButtonLook::Down);
    } else if (which == "cardwright") {
        // The deck editor's window has both a name and the string id 2400, and this hands over to
        // the painter by id so that the two cannot differ.
        paintDeckEditor(s, 2400);
    } else {
        fillRect(s, s.bounds(), ink(255, 0, 255));  // an unknown screen stands out
    }
    (void)H;
}

namespace {

// caption is the lookup key, without the look letter at its end; text is what the player reads.
// Several keys share one text, as with HELP and LOBBYHELP. An empty text, as for CHALLENGE, gives
// a face without words.
struct ButtonInfo {
    const char* caption;
    const char* text;
    Pixel555 face;
};

const ButtonInfo* buttonInfo(std::string_view caption) {
    static const ButtonInfo table[] = {
        {"OKBTN", "OK", ink(120, 84, 40)},           {"JM_YESBTN", "Yes", ink(60, 110, 50)},
        {"JM_NOBTN", "No", ink(130, 50, 40)},        {"JM_NEXTBTN", "Next", ink(120, 84, 40)},
        {"JM_BACKBTN", "Back", ink(120, 84, 40)},    {"JM_PLAYBTN", "Play", ink(60, 110, 50)},
        {"JM_EXITBTN", "Exit", ink(130, 50, 40)},    {"LOGIN", "Log In", ink(60, 90, 150)},
        {"NEWACCT", "New Account", ink(60, 120, 70)}, {"SPLASHEXIT", "Exit", ink(130, 50, 40)},
        {"BUILDDECK", "Build Deck", ink(120, 84, 40)}, {"DUEL", "Duel", ink(150, 40, 40)},
        {"BUYCARDS", "Buy Cards", ink(150, 110, 30)}, {"EDITACCT", "Edit Account", ink(80, 90, 120)},
        {"TOPTEN", "Top Ten", ink(110, 70, 140)},    {"CONTENTSHELP", "Help", ink(60, 100, 130)},
        {"CONTENTSEXIT", "Exit", ink(130, 50, 40)},  {"CONTINUE", "Continue", ink(60, 110, 50)},
        {"BACK", "Back", ink(120, 84, 40)},          {"LOGINHELP", "Help", ink(60, 100, 130)},
        {"RETURN", "Return", ink(120, 84, 40)},      {"LOBBYHELP", "Help", ink(60, 100, 130)},
        {"SEND", "Send", ink(60, 110, 50)},          {"NEXTREALM", "Next Realm", ink(80, 90, 120)},
        {"CHALLENGE", "", ink(200, 184, 100)},       {"ENDTURN", "End Turn", ink(150, 40, 40)},
        {"MENU", "Menu", ink(100, 76, 50)},          {"CDHELPBTN", "Help", ink(60, 100, 130)},
        {"CDOKBTN", "OK", ink(60, 110, 50)},         {"CDCANCELBTN", "Cancel", ink(130, 50, 40)},
        {"CDBUILDBTN", "Quick Deck", ink(120, 84, 40)}, {"MENU_CONCEDE", "Concede", ink(130, 50, 40)},
        {"MENU_MINIMIZE", "Minimize", ink(90, 80, 100)}, {"MENU_ANIMATE", "Animation", ink(90, 80, 100)},
        {"MENU_HELP", "Help", ink(60, 100, 130)},    {"MENU_ABOUT", "About", ink(90, 80, 100)},
        {"MENU_CLOSEMENU", "Close Menu", ink(120, 84, 40)}, {"MENU_HIGH", "Animation: High", ink(70, 110, 60)},
        {"MENU_LOW", "Animation: Low", ink(110, 90, 60)}, {"HELP", "Help", ink(60, 100, 130)},
        {"OK", "OK", ink(60, 110, 50)},              {"TRGT_CANCEL", "Cancel", ink(130, 50, 40)},
        {"TRGT_HELP", "Help", ink(60, 100, 130)},    {"RCCHOOSEBTN", "Choose Deck", ink(120, 84, 40)},
        {"RCHELPBTN", "Help", ink(60, 100, 130)},    {"RCEDITBTN", "Edit Deck", ink(120, 84, 40)},
        {"RCPLAYBTN", "Play", ink(60, 110, 50)},     {"DDHELPBTN", "Help", ink(60, 100, 130)},
        {"DDCANCELBTN", "Cancel", ink(130, 50, 40)}, {"DDOKBTN", "Delete", ink(150, 40, 40)},
    };
    // Searches in table order for an exact match. The pointer leads into a static table, so it
    // stays valid and must not be freed; an unknown caption gives nullptr, which the caller has to
    // handle.
    for (const ButtonInfo& b : table)
        if (caption == b.caption) return &b;
    return nullptr;
}

}  // namespace

// A name is a caption plus one letter for the look: LOGIND means LOGIN pressed, and X at the end
// means disabled. Another last letter counts as the normal look, yet is cut off all the same. Mana
// buttons and the small toggles are drawn and returned early; the rest share the code at the end.
void paintButton(Surface& s, std::string_view name) {
    const char lookChar = name.empty() ? 'U' : name.back();
    const ButtonLook look = lookChar == 'D' ? ButtonLook::Down : (lookChar == 'X' ? ButtonLook::Disabled : ButtonLook::Up);
    // With an empty name the subtraction wraps to the largest value, and substr from 0 still
    // yields an empty view, so no separate test is needed.
    const std::string_view caption = name.substr(0, name.size() - 1);
    static const std::map<std::string_view, int> manaButtons = {{"ORDER", 1}, {"STRIFE", 2}, {"CLARITY", 4},
                                                                 {"MYSTERY", 8}, {"WILL", 16}, {"WORLD", 32}};
    if (auto it = manaButtons.find(caption); it != manaButtons.end()) {
        const ManaInfo& m = mana(it->second);
        // The face gets no caption because the name must stand to the right of the symbol, where
        // buttonFace would not put it. A chosen mana is shown by the disabled look.
        buttonFace(s, s.bounds(), "", look == ButtonLook::Disabled ? darker(m.colour, 60) : blend(m.colour, ink(60, 50, 40), 90), look);
        const int off = look == ButtonLook::Down ? 1 : 0;
        // The symbol is 26 pixels square at (10, 5), which centres it in a button 36 high. Symbol
        // and text both move by off, so they sink together when pressed.
        manaSymbol(s, {10 + off, 5 + off, 36 + off, 31 + off}, m.bit);
        TextStyle t;
        t.height = 20;
        t.weight = 700;
        t.colour = look == ButtonLook::Disabled ? ink(250, 240, 160) : ink(252, 248, 236);
        t.shadow = ink(20, 16, 10);
        // Both branches become a std::string. That temporary lives until the call ends, long
        // enough for drawText to read it.
        drawText(s, {40 + off, off, s.width() - 4 + off, s.height() + off}, look == ButtonLook::Disabled ? std::string(m.name) + " (chosen)" : m.name, t);
        return;
    }
    if (caption == "WSPSET" || caption == "WSPCLR" || caption == "MUTEON" || caption == "MUTEOFF") {
        bevel(s, s.bounds(), ink(100, 90, 80), 1, look == ButtonLook::Down);
        // The first three letters tell the whisper toggle from the mute toggle. Their state is
        // part of the caption, while the last letter of the name still says whether the button is
        // pressed.
        const bool whisper = caption.substr(0, 3) == "WSP";
        const bool on = caption == "WSPSET" || caption == "MUTEON";
        if (whisper) {
            // Whispering on fills the bubble white, off leaves it dark inside a white outline. The
            // mute picture below stays the same in both states and gains a red stroke when on.
            fillEllipse(s, {2, 3, 14, 11}, on ? ink(250, 250, 250) : ink(60, 60, 60));
            ellipseOutline(s, {2, 3, 14, 11}, ink(250, 250, 250), 1);
            line(s, {5, 10}, {3, 13}, ink(250, 250, 250));
        } else {
            fillRect(s, {3, 6, 6, 10}, ink(240, 240, 240));
            std::vector<Point> cone = {{6, 6}, {10, 3}, {10, 13}, {6, 10}};
            fillPolygon(s, cone, ink(240, 240, 240));
            if (on) line(s, {2, 2}, {13, 13}, ink(230, 40, 30), 2);
        }
        return;
    }
    const ButtonInfo* info = buttonInfo(caption);
    Rect face = s.bounds();
    // Buttons that the splash, login and contents screens place up to the screen's right edge:
    // their face is as wide as the narrower buttons of the same panel, and the rest is the
    // panel under it, frame included, so the face stays inside the panel's frame.
    struct EdgeButton {
        // The button's caption, the screen that lies under it, its corner in the coordinates of
        // the 800-pixel screen, and the width of the visible face. Captions are stored without the
        // look letter.
        std::string_view caption;
        const char* panel;
        int x, y, faceWidth;
    };
    static const EdgeButton edgeButtons[] = {
        {"NEWACCT", "SplashPanel", 613, 37, 160},   {"DUEL", "ContentsPanel", 612, 115, 162},
        {"BUYCARDS", "ContentsPanel", 612, 194, 162}, {"EDITACCT", "ContentsPanel", 612, 274, 162},
        {"TOPTEN", "ContentsPanel", 612, 353, 162},   {"CONTENTSHELP", "ContentsPanel", 612, 433, 162},
        {"LOGINHELP", "LoginPanel", 613, 515, 160},
    };
    for (const EdgeButton& e : edgeButtons) {
        if (caption != e.caption) continue;
        // The whole panel is painted at its full 223 by 600, because its grain and frame come out
        // right only when they are drawn from the same corner and size as on the screen.
        Surface panel(223, 600);
        paintScreen(panel, e.panel);
        // Replaces the button's surface with the part of the panel it will cover. NEWACCT at x 613
        // starts at 36 in the panel; the width and height are read before the assignment, so the
        // size stays the same. face then limits the button to the left part, and the panel shows
        // in the rest.
        s = crop(panel, Rect::fromXywh(e.x - (800 - 223), e.y, s.width(), s.height()));
        face = Rect::fromXywh(0, 0, e.faceWidth, s.height());
    }
    // A caption missing from the table is written out as it stands on a brown face, so a new
    // button is usable before it gets an entry.
    buttonFace(s, face, info ? info->text : std::string_view(caption), info ? info->face : ink(120, 84, 40), look);
}

// Cursors: a figure per caption on the transparent colour; the three looks
// are the outline, the solid figure and the figure under a prohibition sign.
void paintCursor(Surface& s, int id) {
    const ResourceCursor* c = FindResourceCursor(id);
    const Pixel555 clear = kCursorTransparent;
    fillRect(s, s.bounds(), clear);
    // An unknown id leaves the surface fully transparent. The fill has to come before this return.
    if (!c) return;
    // The figure is first built as a black silhouette on its own layer, where kKey marks the empty
    // pixels. The outline step needs that clear division between figure and ground, and colours
    // are chosen there, not here.
    Surface fig(32, 32, kKey);
    const std::string_view cap = c->caption;
    const Pixel555 black = ink(0, 0, 0), white = ink(255, 255, 255);
    // The head takes the middle third of the width and the top third of the height. The body
    // widens from there down to the bottom of the box.
    auto person = [&](Rect b) {
        fillEllipse(fig, {b.left + b.width() / 3, b.top, b.right - b.width() / 3, b.top + b.height() / 3}, black);
        std::vector<Point> body = {{b.left + b.width() / 5, b.bottom}, {b.left + b.width() / 3, b.top + b.height() / 3},
                                   {b.right - b.width() / 3, b.top + b.height() / 3}, {b.right - b.width() / 5, b.bottom}};
        fillPolygon(fig, body, black);
    };
    auto beast = [&](Rect b) {
        fillEllipse(fig, {b.left, b.top + b.height() / 3, b.right - b.width() / 4, b.bottom - b.height() / 5}, black);
        fillEllipse(fig, {b.right - b.width() / 3, b.top + b.height() / 6, b.right, b.top + b.height() / 2}, black);
        std::vector<Point> horn = {{b.right - b.width() / 4, b.top + b.height() / 6}, {b.right - b.width() / 6, b.top}, {b.right - b.width() / 10, b.top + b.height() / 5}};
        fillPolygon(fig, horn, black);
        // Four legs, two pixels wide, a fifth of the width apart. In the box from x 4 to 28 they
        // start at 6, 10, 15 and 20; the uneven steps come from integer division.
        for (int k = 0; k < 4; ++k) fillRect(fig, {b.left + 2 + k * b.width() / 5, b.bottom - b.height() / 4, b.left + 4 + k * b.width() / 5, b.bottom}, black);
    };
    // A caption without a figure here leaves fig empty, and then just the hot spot, and the sign
    // for a refused look, are drawn.
    if (cap == "RECRUIT") person({9, 3, 23, 29});
    else if (cap == "MONSTER") beast({4, 6, 28, 28});
    else if (cap == "MINION") { person({2, 5, 14, 29}); beast({14, 10, 30, 28}); }
    else if (cap == "RECRUITS") { person({1, 8, 11, 29}); person({11, 4, 21, 29}); person({21, 8, 31, 29}); }
    else if (cap == "MONSTERS") { beast({1, 4, 17, 18}); beast({14, 14, 31, 29}); }
    else if (cap == "MINIONS") { person({1, 4, 11, 27}); beast({10, 12, 31, 29}); person({20, 2, 30, 20}); }
    else if (cap == "SQUARE") fillDiamond(fig, {1, 8, 31, 24}, black);
    else if (cap == "TERRAIN") { std::vector<Point> m = {{16, 4}, {30, 26}, {2, 26}}; fillPolygon(fig, m, black); }
    else if (cap == "Town") { fillRect(fig, {6, 14, 26, 28}, black); std::vector<Point> r = {{16, 3}, {29, 15}, {3, 15}}; fillPolygon(fig, r, black); }
    else if (cap == "Globe") { fillEllipse(fig, {3, 3, 29, 29}, black); }
    else if (cap == "Discard") { fillRect(fig, {8, 9, 24, 29}, black); fillRect(fig, {5, 5, 27, 8}, black); fillRect(fig, {13, 2, 19, 5}, black); }
    else if (cap == "Turn Over") { std::vector<Point> g = {{6, 3}, {26, 3}, {16, 16}, {26, 29}, {6, 29}, {16, 16}}; fillPolygon(fig, g, black); }
    else if (cap == "Mana") { std::vector<Point> d = {{16, 2}, {26, 18}, {16, 29}, {6, 18}}; fillPolygon(fig, d, black); fillEllipse(fig, {6, 12, 27, 30}, black); }
    else if (cap == "Forest") { std::vector<Point> t = {{16, 2}, {28, 24}, {4, 24}}; fillPolygon(fig, t, black); fillRect(fig, {14, 24, 18, 30}, black); }
    else if (cap == "Hand") {
        fillRect(fig, {8, 1, 12, 16}, black);
        fillRect(fig, {12, 9, 24, 26}, black);
        fillRect(fig, {5, 14, 12, 22}, black);
        fillRect(fig, {8, 22, 24, 30}, black);
    }
    // The outline is white around black, or black around white for the empty look.
    const bool solid = c->look != CursorLook::Empty;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (fig.at(x, y) != kKey) {
                // A figure pixel is edge if one of its eight neighbours is empty or off the layer.
                // The outline therefore lies inside the silhouette, and the figure does not grow.
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // The range tests come first so that fig.at is not called with a neighbour
                        // outside the 32 by 32 layer.
                        if (nx < 0 || ny < 0 || nx >= 32 || ny >= 32 || fig.at(nx, ny) == kKey) edge = true;
                    }
                s.set(x, y, solid ? (edge ? white : black) : (edge ? black : white));
            }
        }
    if (c->look == CursorLook::Refused) {
        Surface sign(32, 32, kKey);
        // The sign is added after the outline step, so its red lies over the figure and is not
        // mistaken for part of the silhouette.
        prohibition(sign, {4, 4, 28, 28});
        blitKeyed(s, sign, 0, 0);
    }
    // Mark the hot spot's pixel so it is never transparent.
    if (s.at(c->hotX, c->hotY) == clear) s.set(c->hotX, c->hotY, black);
}

void paintUserIcon(Surface& s, int index) {
    static const Pixel555 colours[] = {ink(200, 40, 40),  ink(40, 120, 220), ink(60, 170, 70),  ink(230, 190, 40),
                                       ink(150, 70, 190), ink(230, 120, 40), ink(40, 170, 170), ink(200, 80, 150),
                                       ink(120, 120, 130), ink(150, 100, 60), ink(90, 200, 220), ink(240, 240, 230)};
    const Pixel555 bg = colours[index % 12];
    // The figure's colour lies index / 12 + 5 places after the ground's. For the 67 icons that is
    // 5 to 10 places, never a full turn of 12, so the two always differ. Icon 66 has ground 6 and
    // figure (5 + 6 + 5) % 12 = 4.
    const Pixel555 fg = colours[(index / 12 + index % 12 + 5) % 12];
    fillGradient(s, s.bounds(), lighter(bg, 60), darker(bg, 60));
    frameRect(s, s.bounds(), darker(bg, 150), 1);
    // The shape changes after every twelve icons, once all ground colours have been used. Icons 0
    // to 11 are discs, 12 to 23 diamonds.
    const int shape = (index / 12) % 6;
    const Rect b{6, 6, 26, 26};
    switch (shape) {
        case 0: fillEllipse(s, b, fg); break;
        case 1: fillDiamond(s, b, fg); break;
        case 2: starShape(s, {16, 16}, 11, 5, 5, fg); break;
        case 3: { std::vector<Point> t = {{16, 5}, {27, 26}, {5, 26}}; fillPolygon(s, t, fg); break; }
        case 4: { std::vector<Point> sh = {{6, 6}, {26, 6}, {26, 16}, {16, 27}, {6, 16}}; fillPolygon(s, sh, fg); break; }
        default: fillRect(s, b, fg); break;
    }
    frameRect(s, {6, 6, 26, 26}, kKey, 0);
    // A small mark makes each of the 67 icons unique.
    fillRect(s, {2, 2, 2 + 1 + index % 6, 4}, ink(255, 255, 255));
}

void paintProgramIcon(Surface& s) {
    fillGradient(s, s.bounds(), ink(60, 40, 120), ink(20, 12, 50));
    // Made for 32 by 32. The disc drawn next is centred on the same point, (16, 15), and covers
    // the middle of the star.
    starShape(s, {16, 15}, 13, 5, 8, ink(250, 220, 90));
    fillEllipse(s, {11, 10, 21, 20}, ink(255, 250, 200));
    frameRect(s, s.bounds(), ink(250, 220, 90), 1);
}

// ---- deck editor pictures, by string id

namespace {

// The order in which the string ids run, which is not the order of the bits. Names and bits are
// parallel arrays: entry 0 is Clarity with bit 4, so reorder both or neither.
const char* const kManaOrder[] = {"Clarity", "Order", "World", "Will", "Strife", "Mystery"};
const int kManaBits[] = {4, 1, 32, 16, 2, 8};

void toggle(Surface& s, std::string_view text, Pixel555 colour, bool on, int manaBit) {
    // When off, the face is pulled strongly toward grey and the bevel is reversed, so the state
    // can be told by shape as well as by colour.
    const Pixel555 face = on ? colour : blend(colour, ink(70, 70, 70), 190);
    bevel(s, s.bounds(), face, 1, !on);
    int left = 2;
    // A manaBit of 0 means no symbol. Otherwise the symbol is a square with three pixels of
    // margin, and the text moves right by the full height: at a height of 20 it is 14 wide and the
    // text starts at 20.
    if (manaBit) {
        manaSymbol(s, {3, 3, 3 + s.height() - 6, s.height() - 3}, manaBit);
        left = s.height();
    }
    TextStyle t;
    t.height = s.height() - 4;
    t.weight = 700;
    t.colour = on ? ink(255, 252, 236) : ink(150, 150, 150);
    t.shadow = on ? darker(colour, 150) : kKey;
    // A pale face (Order's) takes dark letters: light ones would not stand out on it.
    const int luma = 2 * ((face >> 10) & 31) + 5 * ((face >> 5) & 31) + (face & 31);  // of 248
    if (on && luma > 180) {
        t.colour = ink(48, 40, 24);
        t.shadow = kKey;
    }
    drawText(s, {left, 0, s.width() - 2, s.height()}, text, t);
}

// current is the tab's place from the left, and -1 selects none. Only the tabs are painted, so the
// caller supplies the ground that shows around them.
void tabFace(Surface& s, int current, bool alt) {
    // Tabs in window order: house 120-211, mana 212-302, kind 303-395, cost 396-487 (face at x 120).
    const char* names[] = {"House", "Mana", "Kind", "Cost"};
    const int lefts[] = {0, 92, 183, 276}, rights[] = {91, 182, 275, 367};
    for (int k = 0; k < 4; ++k) {
        const bool cur = k == current;
        // The current tab starts five rows higher than the others, while all of them end at row
        // 41, so it appears to stand in front.
        const Rect r{lefts[k], cur ? 10 : 15, rights[k], 41};
        // alt changes the colour of the current tab alone; the others look the same in both
        // pictures.
        bevel(s, r, cur ? (alt ? ink(120, 100, 150) : ink(170, 130, 60)) : ink(90, 70, 46), 2, false);
        TextStyle t;
        t.height = 15;
        t.weight = 700;
        t.colour = cur ? ink(255, 250, 220) : ink(200, 190, 170);
        drawText(s, r, names[k], t);
    }
}

}  // namespace

// Chooses by string id: single ids, ranges and a table are tried in turn, and each match paints
// and returns. The ranges do not overlap; keep it so when adding ids, since the first match wins.
// An id that nothing claims ends in the bright magenta fill.
void paintDeckEditor(Surface& s, int id) {
    const int W = s.width(), H = s.height();
    if (id == 2400) {  // main window background, buttons and arrows in their normal look
        // The wood covers the whole window, so it has to be first; wells, labels and buttons are
        // laid on it afterwards.
        wood(s, s.bounds(), 40);
        fillRect(s, {0, 0, 800, 10}, ink(60, 40, 20));
        // Collection area and its slider; deck area, its slider and the description.
        well(s, {5, 87, 795, 236});
        // The slider's groove runs between the two arrow buttons, which end at x 20 and start at x
        // 777.
        well(s, {24, 240, 773, 253});
        bevel(s, Rect::fromXywh(6, 239, 14, 14), ink(120, 90, 50), 1, false);
        bevel(s, Rect::fromXywh(777, 239, 15, 14), ink(120, 90, 50), 1, false);
        TextStyle arrows;
        arrows.height = 12;
        arrows.weight = 700;
        arrows.colour = ink(250, 240, 200);
        drawText(s, Rect::fromXywh(6, 239, 14, 14), "<", arrows);
        drawText(s, Rect::fromXywh(777, 239, 15, 14), ">", arrows);
        // The deck's well reaches the description's: the fourth column's counts sit in it.
        well(s, {10, 306, 547, 566});
        // This groove lies inside the deck's well and must follow it, or the well's fill would
        // cover it. The arrows at both ends depend on the same order.
        well(s, {25, 550, 519, 563});
        bevel(s, Rect::fromXywh(6, 549, 14, 14), ink(120, 90, 50), 1, false);
        bevel(s, Rect::fromXywh(523, 549, 14, 14), ink(120, 90, 50), 1, false);
        drawText(s, Rect::fromXywh(6, 549, 14, 14), "<", arrows);
        drawText(s, Rect::fromXywh(523, 549, 14, 14), ">", arrows);
        well(s, {548, 316, 792, 562});
        // Counts: deck cards at (33, 284), collection at (35, 60); the largest need per mana at y 263.
        TextStyle label;
        label.height = 12;
        label.weight = 700;
        label.colour = ink(250, 240, 200);
        label.flags = 0x0 | 0x4 | 0x20;
        well(s, {31, 282, 110, 305});
        drawText(s, {8, 262, 130, 280}, "Cards in deck", label);
        well(s, {33, 58, 92, 87});
        drawText(s, {8, 18, 118, 34}, "Collection", label);
        // Columns and bits are parallel and run in bit order, unlike kManaOrder.
        const int manaX[] = {272, 321, 370, 418, 467, 516};
        const int manaB[] = {1, 2, 4, 8, 16, 32};
        for (int k = 0; k < 6; ++k) {
            well(s, {manaX[k], 263, manaX[k] + 46, 280});
            // The symbol takes 12 pixels at the left of a well 46 wide, which leaves the rest free
            // for the number.
            manaSymbol(s, {manaX[k] + 2, 265, manaX[k] + 14, 277}, manaB[k]);
        }
        // Sort headings.
        const char* sorts[] = {"Name", "House", "Kind", "Cost"};
        const int sx[] = {150, 222, 294, 388};
        TextStyle sortText;
        sortText.height = 12;
        sortText.colour = ink(240, 230, 200);
        for (int k = 0; k < 4; ++k) drawText(s, {sx[k], 293, sx[k] + 46, 307}, sorts[k], sortText);
        // Buttons in their normal look.
        const struct { Rect r; const char* text; Pixel555 face; } buttons[] = {
            {{6, 569, 126, 594}, "New Deck", ink(120, 84, 40)},     {{131, 569, 252, 594}, "Load Deck", ink(120, 84, 40)},
            {{257, 569, 379, 594}, "Save Deck", ink(60, 110, 50)},  {{384, 569, 504, 594}, "Delete Deck", ink(130, 50, 40)},
            {{546, 569, 667, 590}, "Help", ink(60, 100, 130)},      {{672, 569, 793, 590}, "Exit", ink(130, 50, 40)},
            {{686, 18, 793, 83}, "Update Collection", ink(80, 90, 120)}, {{547, 258, 792, 306}, "Choose House", ink(110, 76, 40)},
            {{495, 18, 583, 44}, "Reverse", ink(100, 80, 60)},      {{587, 18, 675, 44}, "Clear", ink(100, 80, 60)},
        };
        // The resting buttons are part of the background. Pictures of pressed ones are made
        // further down from the same words, so a renamed button has to be changed in both places.
        for (const auto& b : buttons) buttonFace(s, b.r, b.text, b.face, ButtonLook::Up);
        // The tabs as the faces draw them at (120, 0), none current.
        Surface tabs(368, 42, kKey);
        tabFace(tabs, -1, false);
        blitKeyed(s, tabs, 120, 0);
        return;
    }
    if (id >= 40000 && id <= 40007) {
        // Translates the id pairs into tabFace's places from the left. 40003 gives 3 / 2 = 1, so
        // House, and as an odd id it takes the alternate colour.
        const int faceOrder[] = {1, 0, 2, 3};  // 40000 mana, 40002 house, 40004 kind, 40006 cost
        wood(s, s.bounds(), 41);
        tabFace(s, faceOrder[(id - 40000) / 2], (id - 40000) % 2 == 1);
        return;
    }
    if (id >= 40008 && id <= 40011) {
        // Two ids per button, the even one resting and the odd one pressed: 40009 is Reverse held
        // down, 40010 is Clear at rest.
        buttonFace(s, s.bounds(), id <= 40009 ? "Reverse" : "Clear", ink(100, 80, 60), id % 2 ? ButtonLook::Down : ButtonLook::Up);
        return;
    }
    static const std::map<int, const char*> pressed = {{61211, "Exit"}, {61212, "Load Deck"}, {61213, "Save Deck"},
                                                       {61214, "New Deck"}, {61217, "Help"}, {61218, "Update Collection"},
                                                       {61219, "Delete Deck"}, {61391, "Choose House"}, {61392, "House"}};
    if (auto it = pressed.find(id); it != pressed.end()) {
        // Most entries are pressed faces. The two house buttons are the exception: they are drawn
        // raised and in the brown of the Choose House button in the background.
        buttonFace(s, s.bounds(), it->second, id == 61391 || id == 61392 ? ink(110, 76, 40) : ink(100, 76, 50),
                   id == 61391 || id == 61392 ? ButtonLook::Up : ButtonLook::Down);
        return;
    }
    switch (id) {
        case 61216: {  // sort mark
            fillRect(s, s.bounds(), ink(60, 40, 20));
            std::vector<Point> tri = {{2, 3}, {12, 3}, {7, 11}};
            fillPolygon(s, tri, ink(250, 220, 80));
            return;
        }
        case 61393: bevel(s, s.bounds(), ink(200, 170, 90), 2, false); return;
        case 61394:
        case 61395: {
            // Brighter letters on a sunken face, in contrast to the raised arrows that the
            // background already holds.
            bevel(s, s.bounds(), ink(90, 66, 36), 1, true);
            TextStyle t;
            t.height = 12;
            t.weight = 700;
            t.colour = ink(255, 240, 160);
            drawText(s, s.bounds(), id == 61394 ? "<" : ">", t);
            return;
        }
        case 61397: paintCardBack(s); return;
        default: break;
    }
    if (id >= 61398 && id <= 61403) {  // on the card back's mana column
        // The ground is filled first because manaSymbol leaves the corners of its box untouched.
        fillRect(s, s.bounds(), ink(90, 64, 38));
        manaSymbol(s, s.bounds(), kManaBits[id - 61398]);
        return;
    }
    if (id >= 61379 && id <= 61390) {  // house banners
        // The ids follow the order of houses(), so 61379 is entry 0 and 61390 entry 11.
        const HouseInfo& h = houses()[static_cast<std::size_t>(id - 61379)];
        fillGradient(s, s.bounds(), lighter(h.colour, 50), darker(h.colour, 50));
        goldFrame(s, s.bounds());
        manaSymbol(s, {8, 10, 38, 40}, h.manaA);
        // Measured from the right edge to mirror the left symbol, so banners of other widths stay
        // symmetrical. The name keeps to the space from 40 to W - 40, two pixels clear of both.
        manaSymbol(s, {W - 38, 10, W - 8, 40}, h.manaB);
        TextStyle t;
        t.height = 24;
        t.weight = 700;
        t.colour = ink(255, 252, 236);
        t.shadow = ink(20, 16, 10);
        drawText(s, {40, 0, W - 40, H}, std::string("House of ") + h.name, t);
        return;
    }
    if (id >= 61300 && id <= 61311) {
        // Twelve ids, the first six for on and the next six for off, in the same order. 61307
        // gives 7 % 6 = 1, which is Order switched off.
        const int k = (id - 61300) % 6;
        toggle(s, kManaOrder[k], mana(kManaBits[k]).colour, id <= 61305, kManaBits[k]);
        return;
    }
    if (id >= 61312 && id <= 61335) {
        // The same scheme with twelve houses per state: 61330 gives 18 % 12 = 6, entry 6, switched
        // off. The final 0 leaves out the symbol, so the name starts at the left edge.
        const HouseInfo& h = houses()[static_cast<std::size_t>((id - 61312) % 12)];
        toggle(s, h.name, h.colour, id <= 61323, 0);
        return;
    }
    if ((id >= 61343 && id <= 61345) || (id >= 61348 && id <= 61350) || id == 61377 || id == 61378) {
        const bool on = id <= 61345 || id == 61377;
        static const char* const kinds[] = {"Summoning", "Manifestation", "Alteration"};
        // The on and off ids of a kind lie five apart, so the remainder by 5 makes them meet:
        // 61345 gives 2 and 61350 gives 7 % 5 = 2, both Alteration. Conjuration has its own two
        // ids and is tested first.
        const char* text = id == 61377 || id == 61378 ? "Conjuration" : kinds[(id - 61343) % 5];
        toggle(s, text, ink(90, 110, 150), on, 0);
        return;
    }
    if (id >= 61336 && id <= 61341) {
        const char* names[] = {"Low Cost", "Medium Cost", "High Cost"};
        // Three ids for on, then three for off: 61340 gives 4 % 3 = 1, Medium Cost switched off.
        toggle(s, names[(id - 61336) % 3], ink(140, 110, 60), id <= 61338, 0);
        return;
    }
    if (id >= 2407 && id <= 2418) {  // a house's region of the background, lit, with a golden rim
        Surface back(800, 610, kKey);
        // The full background is painted again and a piece taken from it, so the lit picture
        // matches the house beneath it in every detail, grain included. A change to HousesBG
        // carries over by itself.
        paintScreen(back, "HousesBG");
        const Rect r = houseRegion(id - 2407);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) s.set(x, y, lighter(back.at(r.left + x, r.top + y), 70));
        // The rim is three pixels wide and falls within the four-pixel strip that HousesBG leaves
        // around a house, so it does not cover the house's own frame.
        frameRect(s, s.bounds(), ink(255, 240, 120), 3);
        return;
    }
    if (id >= 2504 && id <= 2528) {
        // 2504 passes -1 in place of a nation. The others form two runs of twelve, told apart by
        // the last argument: 2505 is nation 0 with false, 2517 is nation 0 with true.
        paintNationCard(s, id == 2504 ? -1 : (id - 2505) % 12, id >= 2517);
        return;
    }
    fillRect(s, s.bounds(), ink(255, 0, 255));
}

}  // namespace orv::data
