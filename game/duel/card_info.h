#pragma once
// What the duel knows about each card id: the card information table made from the card
// factory, the card help texts of "spellhelp.txt" and the creature help of
// "MonsterHelp.txt", and the lookup of the duel's data and picture files.
#include <istream>
#include <string>

class CCreature;
class CMageDlg;

// The full path of the file in the directory of the id (2 the program's "bin\" folder, 3 its
// pictures, ...), also tried with its last character replaced by "_"; empty when absent.
std::string FormatPath(int kind, const std::string& name);

// Fills the process-wide card information table: one record (id, kind, target kind, name,
// picture) for each card id the factory makes.
void BuildSpellInfoTable();

// One line of a help file: the card id before the first TAB and the text after it, with the
// first "{...}" part removed when a "}" follows the "{". A line without a TAB is card id 0
// with no text. False when the id is no decimal number.
bool ParseHelpLine(std::string line, int& id, std::string& text);

// Reads help lines into the duel window's card help texts (a later line for an id wins;
// ids outside the card ids are ignored).
void ReadSpellHelp(std::istream& in, CMageDlg& dlg);
// The same from "spellhelp.txt" in the "bin\" folder; nothing when the file is missing.
void LoadSpellHelp(CMageDlg& dlg);

// The help text of the summoning card a creature was called up by (the first line of its
// card id), read anew from "MonsterHelp.txt"; empty for a recruit, a missing file or id.
std::string GetMonsterHelpText(CCreature* creature);
std::string FindMonsterHelp(std::istream& in, int cardId);
