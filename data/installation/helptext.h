#pragma once
// Texts of the installation: the card help file, the creature help file and
// the local help pages.
#include <string>

#include <span>

namespace orv::data {

// One line per card: the card id, a tab and one plain sentence or two.
std::string spellHelpFile();
// One line per summoning card: its id, a tab and what its creatures are like.
std::string monsterHelpFile();

struct HelpPage {
    const char* name;   // "HelpChooseDeck"
    const char* title;
    const char* body;   // paragraphs separated by blank lines
};
std::span<const HelpPage> helpPages();
std::string helpPageHtml(const HelpPage& page);

}  // namespace orv::data
