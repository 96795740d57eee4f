#pragma once
// The resources both programs name by id or by name: strings, button and
// other bitmaps, the user icons, the program icon, cursors and sounds.
//
// Strings live in the table in resources.cpp. Everything else is a file of
// the installation tree that the build generates (data/installation), at a
// path relative to the data root (plat::dataRoot(); resolve it with
// plat::resolvePath, which matches letter case loosely):
//   bin/res/bitmaps/<NAME>.bmp   named bitmaps, a button's "<caption>U" (up),
//                                "<caption>D" (down) and, for buttons that are
//                                shown disabled, "<caption>X"
//   bin/res/bitmaps/<id>.bmp     numbered bitmaps: the lobby's user icons
//   bin/res/icons/<id>.bmp       icons (the program icon is 2)
//   bin/res/cursors/<id>.bmp     cursors
//   bin/res/sounds/<NAME>.wav    sounds ("WAV_BELL")
// Every picture is a 16-bit 5-5-5 bitmap file. Cursors are 32 x 32; their
// pixels of colour kCursorTransparent are transparent and their hot spots are
// in the cursor table. Icons and user icons are 32 x 32 and opaque.
// Sounds are PCM WAVE files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// String ids the code names where the program's own tables leave them open.
constexpr int IDS_APP_TITLE = 150;           // the game program's title, also its profile name
constexpr int IDS_LOGIN_BACKGROUND = 151;    // login screen picture (800 x 600)
constexpr int IDS_LOGIN_PANEL = 152;         // login screen side panel (223 x 600)
constexpr int IDS_LOBBY_BACKGROUND = 153;    // lobby screen picture (800 x 600); the lobby has no panel
constexpr int IDS_CHALLENGE_BACKGROUND = 154;
constexpr int IDS_CHALLENGE_ACCEPT_HOT = 155;   // drawn at the accept rectangle's corner on hover
constexpr int IDS_CHALLENGE_DECLINE_HOT = 156;  // drawn at the decline rectangle's corner on hover
constexpr int IDS_SMALL_CARDS_FOLDER = 2401;    // deck editor: folder of the small card pictures, under bin

struct ResourceString {
    int id;
    const char* text;
};

// Bitmap resources by name, with the size the code gives them.
struct ResourceBitmap {
    const char* name;
    int width;
    int height;
};

enum class CursorLook : std::uint8_t {
    Empty,    // the outlined figure: nothing of the kind under the cursor
    Valid,    // the solid figure: a valid target
    Refused,  // the figure under a prohibition sign
    Plain,    // a cursor of its own (the hand)
};

struct ResourceCursor {
    int id;
    const char* caption;  // what the figure shows ("RECRUIT", "Town", "Discard", ...)
    CursorLook look;
    int hotX;
    int hotY;
};

constexpr int kCursorSize = 32;
constexpr std::uint16_t kCursorTransparent = 0x7C1F;  // 5-5-5 magenta
constexpr int kUserIconSize = 32;
constexpr int kProgramIconId = 2;

// The text of a string id, or null when the table has none.
const char* FindResourceString(int id);
// The text of a string id; empty when the table has none.
std::string LoadResourceString(int id);

// Paths relative to the data root; names are matched without regard to case
// and an unknown name or id gives an empty path.
std::string ResourceBitmapPath(std::string_view name);
std::string ResourceBitmapPath(int id);  // user icons
std::string ResourceIconPath(int id);
std::string ResourceCursorPath(int id);
std::string ResourceSoundPath(std::string_view name);

const ResourceBitmap* FindResourceBitmap(std::string_view name);
const ResourceCursor* FindResourceCursor(int id);

// The whole tables, in id or table order.
std::span<const ResourceString> ResourceStrings();
std::span<const ResourceBitmap> ResourceBitmaps();
std::span<const ResourceCursor> ResourceCursors();
std::span<const char* const> ResourceSounds();
// The lobby's user icon ids in the order of its image list.
std::span<const int> UserIconIds();
