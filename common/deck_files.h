#pragma once
// What both programs' deck dialogs share: the deck folder and its files, the one-line look of
// a deck in their lists, pictures below the home directory and caption-named button pictures.
#include <filesystem>
#include <string>
#include <vector>

class CDeck;
class CSprite;
namespace plat {
class Button;
}

// A deck's line: "[INVALID] " for a deck too small to play, the name (cut with an ellipsis
// so that prefix, name and house name take at most 46 characters) and the house name.
std::string DeckListLine(const CDeck& deck);
constexpr int kDeckLineLength = 46;
constexpr const char* kInvalidDeckPrefix = "[INVALID] ";

// A picture named below the home directory; false when it does not load.
bool LoadHomePicture(CSprite& sprite, const std::string& path);

// A player's deck folder and the decks folder above it, made where missing (a new player's
// home has neither); false when either cannot be made, a notice naming it. An empty path
// (no folder for the player) gives false without a notice.
bool MakeDeckFolder(const std::filesystem::path& folder);

// The deck files of a folder: "*.dck" in any letter case, regular, writable, not hidden; in
// name order without regard to case.
std::vector<std::filesystem::path> ListDeckFiles(const std::filesystem::path& folder);

// The button's up and down pictures: the bitmap resources named after its caption with
// "U" and "D" behind it. False (logged) when the up picture is missing.
bool LoadCaptionPictures(plat::Button& button);
