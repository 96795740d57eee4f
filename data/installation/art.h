#pragma once
// The painters of the installation's pictures. Each draws into a surface that
// starts filled with the transparent key; the manifest says which painter
// makes which file at which size.
#include <cstdint>
#include <string_view>

#include "data/installation/canvas.h"
#include "data/installation/catalog.h"

namespace orv::data {

// Spell markers are made for counts 1..kSpellMarkers.
constexpr int kSpellMarkers = 20;
// Creature pictures: 63 rows standing below 63 rows dodging; an odd width.
constexpr int kCreatureWidth = 79;
constexpr int kCreatureHeight = 126;

// ---- shared motifs (art_kit.cpp)
void parchment(Surface& s, Rect r, std::uint32_t seed);
void stone(Surface& s, Rect r, Pixel555 tint, std::uint32_t seed);
void wood(Surface& s, Rect r, std::uint32_t seed);
void goldFrame(Surface& s, Rect r);
void well(Surface& s, Rect r);  // a sunken dark area behind a list or an edit
enum class ButtonLook { Up, Down, Disabled };
void buttonFace(Surface& s, Rect r, std::string_view caption, Pixel555 face, ButtonLook look);
void manaSymbol(Surface& s, Rect box, int manaBit);
void terrainGround(Surface& s, Rect r, int terrainType, std::uint32_t seed);
void starShape(Surface& s, Point centre, int outer, int inner, int points, Pixel555 c);
void heading(Surface& s, Rect r, std::string_view text, int height, Pixel555 colour);
void prohibition(Surface& s, Rect box);  // red ring with a bar
void globe(Surface& s, Rect box, Pixel555 land);
void tower(Surface& s, Rect box, Pixel555 wall, Pixel555 roof);

// ---- creatures (art_creatures.cpp)
enum class Pose { Stand, Walk, Attack, Dodge };
struct FigurePose {
    Pose pose = Pose::Stand;
    int frame = 0;
    int frames = 1;
    bool back = false;  // seen from behind (walking up the screen)
};
// health: 0 healthy, 1 wounded, 2 badly wounded
void drawNationFigure(Surface& s, Rect box, const NationInfo& n, const FigurePose& pose, int health);
void drawMonsterFigure(Surface& s, Rect box, int pictureId, const FigurePose& pose);
// The name of the monster a summoning card brings.
std::string_view monsterName(int pictureId);

void paintGroupStrip(Surface& s, int nationIndex, int monsterPicture, bool attack, bool up);
void paintCreaturePicture(Surface& s, int nationIndex, int monsterPicture, int health);
void paintPotential(Surface& s, int nationIndex);
void paintPotentialOverlay(Surface& s, int what);  // 0 sword, 1 arrow, 2.. mana bits by index
void paintNationPortrait(Surface& s, int nationIndex);
void paintNationCard(Surface& s, int nationIndex, bool alternative);  // -1: no nation
void paintTile(Surface& s, bool selected);
void paintWeapon(Surface& s, int which);  // 0 sword, 1 swing, 2 bow, 3 shoot
void paintInvisible(Surface& s);
void paintHitMark(Surface& s, bool hit);

// ---- cards (art_cards.cpp)
void paintCardArt(Surface& s, const CardInfo& card, bool big);
void paintCardFace(Surface& s);
void paintCardNames(Surface& s);
void paintCardHolder(Surface& s, int look);  // 0 holder, 1 squandered, 2 effect
void paintBigCardFrame(Surface& s, bool squandered);
void paintCardHighlight(Surface& s);
void paintCardBack(Surface& s);

// ---- board (art_board.cpp)
void paintMainBoard(Surface& s);
void paintBoardEdge(Surface& s, int which);  // 0 top, 1 left, 2 right
void paintAdvantage(Surface& s, bool own, bool red);
void paintTargetingBox(Surface& s);
void paintSquare(Surface& s, int which);
void paintArrow(Surface& s, int direction, bool allowed);  // 0 ne, 1 nw, 2 se, 3 sw
void paintOutlineEdge(Surface& s, int edge, bool firstSeat);  // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right
void paintSpellMarker(Surface& s, int count, bool onCreature);
void paintTerrainStrip(Surface& s, int terrainType);
void paintTown(Surface& s, int owner, bool recruiting);  // owner 0 neutral, 1 first seat, 2 second
void paintCastle(Surface& s, int house, bool highlighted);
void paintCastleMask(Surface& s, int part);
void paintGroupMark(Surface& s, int which);  // 0 no, 1 huh
void paintColourBlock(Surface& s, int seat);  // 0 neutral, 1 red, 2 blue
void paintShade(Surface& s);
void paintSidebarTerrain(Surface& s, int view);  // terrain type, 8 vortex, 9 world
void paintTownBar(Surface& s);
void paintTownPicture(Surface& s, int variant);
void paintFortressBar(Surface& s);
void paintCastleArt(Surface& s, int house);
void paintManaStrip(Surface& s, int manaBit, bool taken);
void paintManaDigit(Surface& s, int digit);  // -1: blank
void paintManaIcon(Surface& s, int manaBit);
void paintManaBar(Surface& s, int manaBit);  // 0: the empty bar
void paintHealthBar(Surface& s, int which);  // 0 frame, 1 green, 2 yellow, 3 red
void paintStar(Surface& s, bool selected);

// ---- screens, dialogs and resources (art_screens.cpp)
void paintScreen(Surface& s, std::string_view which);
void paintButton(Surface& s, std::string_view resourceName);
void paintCursor(Surface& s, int id);
void paintUserIcon(Surface& s, int index);
void paintProgramIcon(Surface& s);
void paintDeckEditor(Surface& s, int stringId);
Rect houseRegion(int index);  // 0..11

}  // namespace orv::data
