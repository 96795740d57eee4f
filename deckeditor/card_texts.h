#pragma once
// What the deck editor says about a card: its type line, mana names, the cost line and the
// help texts read from the installation's help file.
#include <filesystem>
#include <string>

class CSpellCost;

// "Summoning" for kind 1; "Terrain" for target 32; otherwise the target word and the kind
// word ("Recruit Group Manifestation"). The editor says "World " where the game says
// "Global ".
std::string SpellTypeText(int targetKind, int kind);
// "order", "strife", ... for one mana bit; "no mana", "any mana", else "mana".
std::string ManaName(int mana);
// "2 strife, 1 will": every non-zero amount in the order Order, Strife, Clarity, Mystery,
// Will, World; empty for a cost without amounts.
std::string GetCostText(const CSpellCost& cost);

// Reads "<id>\t<text>" lines into the program's 714 help texts (all empty first). A
// "{...}" note is dropped from a line; lines are read whole whatever their length; a line
// whose id is no card id is ignored. A file that cannot be read leaves every text empty.
// Always true.
bool LoadSpellHelp(const std::filesystem::path& file);
// The installation's file, "bin/spellhelp.txt" below the home directory.
bool LoadSpellHelp();
// The help text of the card id; empty for an id outside 0..713.
std::string GetSpellHelpText(int id);
