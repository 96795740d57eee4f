/*
 * Makes the text of the two tab-separated help files and of the HTML help pages. Both help files
 * come from a walk over cards() in its own order, and a card with no written text gets a line made
 * from its other fields. The pages come from a constant table; helpPageHtml escapes a page's title
 * and body and wraps each paragraph. Results are returned as strings, so the caller decides where
 * they are stored.
 */
#include "data/installation/helptext.h"

#include <map>
#include <string>

#include "data/installation/card_texts.h"
#include "data/installation/catalog.h"

namespace orv::data {
namespace {

// The order of the tests matters: a card of kind 1 reads "Summoning" even if its target is 32, and
// "Terrain" wins over the general target and kind words.
std::string typeLine(const CardInfo& c) {
    if (c.kind == 1) return "Summoning";
    if (c.target == 32) return "Terrain";
    return std::string(targetWord(c.target)) + " " + std::string(kindWord(c.kind));
}

// Adjacent literals join into one body, so a comma between them would shift the fields. The table
// has static storage, which lets callers keep pointers to its entries.
constexpr HelpPage kPages[] = {
    {"HelpContents", "Orvalis help",
     "Orvalis is a duel of two mages. Each brings a deck of spell cards, recruits creatures in towns and castles, "
     "moves them over the board and casts spells until one takes the other's castle.\n\n"
     "From the main menu you can build decks, start a duel in the lobby, buy cards, edit your account and see the "
     "best players."},
    {"HelpGamePlay", "Playing a duel",
     "Each turn you and your opponent act at the same time. Drag cards from your hand onto their targets, drag "
     "recruits from your towns and castle onto the warrior or archer place, and drag your groups to the square "
     "next to them that they should move to. Press END TURN when you are done.\n\n"
     "When both sides have ended the turn, the spells are cast, the groups move and groups that meet fight. A "
     "duel is won by holding the other side's castle at the start of a turn."},
    {"AboutOrvalis", "About Orvalis", "Orvalis: a game of mages, cards and armies."},
    {"HelpChooseDeck", "Choosing a deck",
     "Pick one of your decks from the list and press OK. Decks marked [INVALID] have too few cards to play. The "
     "quick deck button builds a deck for you from your collection."},
    {"HelpCardwright", "The deck editor",
     "The upper half shows the cards you own. Use the tabs to filter them by mana, house, kind or cost. Drag a "
     "card, or double-click it, to put it into the deck below; drag it back to take it out. Right-click a card to "
     "read about it.\n\nSave the deck when you are done; you will be asked for its house and name."},
    {"HelpDeleteDeck", "Deleting a deck", "Pick the deck to delete and press the delete button. This cannot be undone."},
    {"HelpChooseMana", "Choosing mana",
     "A castle gives you mana of one of its house's kinds each turn. Pick the kind you want; the chosen kind is "
     "shown pressed."},
    {"HelpTargetRecruit", "Choosing a target",
     "The card you played needs a creature as its target. Pick the creature in the bar on the left, or cancel to "
     "take the card back."},
    {"HelpRemCards", "Cards you do not own",
     "The deck holds cards that are no longer in your collection. They can be taken out so that you can edit or "
     "play the deck, or you can choose another deck."},
    {"HelpLogin", "Logging in",
     "Type your account name and password. The billboard is a short note that other players see while you are in "
     "the lobby."},
    {"HelpVelmora", "The lobby",
     "The lobby lists the players in your realm. Select a player to see their record, then press the challenge "
     "button to ask for a duel. Type into the box below the chat to talk; the whisper toggle sends your words to "
     "the selected player only, and the mute toggle hides what a player says."},
};

// Works one character at a time, so the ampersands it inserts are not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Quotes stay as they are, which suits text between tags but not attribute
// values.
std::string escapeHtml(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += c; break;
        }
    }
    return out;
}

}  // namespace

std::string spellHelpFile() {
    std::string out;
    for (const CardInfo& c : cards()) {
        const char* text = cardHelpText(c.id);
        // A null text falls back to the type line plus a full stop. A newline ends the record, so
        // a help text has to stay on one line.
        out += std::to_string(c.id) + "\t" + (text ? std::string(text) : typeLine(c) + ".") + "\n";
    }
    return out;
}

std::string monsterHelpFile() {
    std::string out;
    for (const CardInfo& c : cards()) {
        if (c.kind != 1) continue;
        const char* text = monsterHelpText(c.id);
        // Without a text of its own, a creature's line holds just the card's name.
        out += std::to_string(c.id) + "\t" + (text ? std::string(text) : std::string(c.name)) + "\n";
    }
    return out;
}

std::span<const HelpPage> helpPages() { return kPages; }

std::string helpPageHtml(const HelpPage& page) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escapeHtml(page.title) +
                       "</title></head>\n<body>\n<h1>" + escapeHtml(page.title) + "</h1>\n<p>";
    std::string_view body = page.body;
    std::size_t at = 0;
    // With "A\n\nB" the first pass finds the break at 1, adds "A" and moves on to 3; the second
    // finds none, adds "B" and leaves by the break. The test is <= so that an empty body still
    // passes through once.
    while (at <= body.size()) {
        const std::size_t end = body.find("\n\n", at);
        html += escapeHtml(body.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        html += "</p>\n<p>";
        // Steps over both newline characters, so neither starts the next paragraph.
        at = end + 2;
    }
    html += "</p>\n</body></html>\n";
    return html;
}

}  // namespace orv::data
