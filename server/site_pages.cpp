/*
 * Builds the HTML of a fixed set of web pages and of the index that links to them. One table
 * drives both: a request is looked up there by exact name, and the entry decides whether the
 * answer is fixed text, a ranking drawn from the store or a help file read from disk. Pages
 * composed here share one frame, while a help file is returned as it stands. The store is needed
 * only for the ranking.
 */
#include "server/site_pages.h"

#include <algorithm>
#include <iterator>

#include "common/server_config.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace orv_server {

namespace {

constexpr std::uint64_t kMaxPageBytes = 1u << 20;
constexpr int kTopCount = 10;

// How accounts come about here: the operator's commands; there is no sign-up.
constexpr const char* kAccountsText =
    "<p>This is an Orvalis reference server. Accounts on it are made by its operator, who runs</p>\n"
    "<pre>orvalis-server --add-player NAME</pre>\n"
    "<p>and types the password on standard input. A new player starts with one copy of every card. "
    "The operator changes a password with <code>--set-password NAME</code> and removes a player with "
    "<code>--remove-player NAME</code>. Ask the operator of this server for an account or a new password.</p>\n";

struct Page {
    const char* name;
    const char* title;
    // Must not be null, because SitePage reads its first character to see whether the text is
    // empty.
    const char* text;  // the plain page; empty: made from the store or the help texts
};

// The index lists the pages in this order. An entry with an empty text is served from the help
// file of its name plus ".htm", unless SitePage handles the name earlier, as it does for TopTen.
const Page kPages[] = {
    {"CreateAccount", "Create an account", kAccountsText},
    {"EditAccount", "Your account", kAccountsText},
    {"BuyCards", "More cards",
     "<p>This server sells nothing. Your collection is the one the operator gave your account; "
     "the programs download it from here when you log in.</p>\n"},
    {"TopTen", "The best players", ""},
    {"Download", "Get the newest Orvalis",
     "<p>This server offers no downloads of the programs. Ask its operator for the newest version.</p>\n"},
    {"VendorAd", "Our partners", "<p>This server carries no advertising.</p>\n"},
    {"AboutOrvalis", "About Orvalis",
     "<p>Orvalis is a collectible-card strategy game. This reference server offers the lobby, the game "
     "channel for duels, and the downloads the programs need: the server list, your collection and the "
     "spell costs.</p>\n"},
    {"HelpContents", "Orvalis help", ""},
    {"HelpGamePlay", "How a duel is played", ""},
    {"HelpCardwright", "Building decks with Cardwright", ""},
    {"HelpDeleteDeck", "Deleting a deck", ""},
    {"HelpChooseMana", "Choosing the mana of a castle", ""},
    {"HelpTargetRecruit", "Aiming a card at a recruit", ""},
    {"HelpRemCards", "Cards missing from your collection", ""},
    {"HelpLogin", "Logging in", ""},
    {"HelpVelmora", "The lobby", ""},
    {"HelpChooseDeck", "Choosing a deck", ""},
};

// The comparison is case-sensitive. The result points into the static table, so it stays valid and
// the caller does not own it.
const Page* Find(std::string_view name) {
    auto it = std::find_if(std::begin(kPages), std::end(kPages), [name](const Page& p) { return name == p.name; });
    return it == std::end(kPages) ? nullptr : &*it;
}

// The title is escaped here but the body is taken as finished HTML, so callers must escape any
// data they put into it.
std::string Wrap(std::string_view title, std::string_view body) {
    const std::string t = HtmlEscape(title);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + t + "</title></head>\n<body><h1>" + t +
           "</h1>\n" + std::string(body) + "<p><a href=\"/\">All pages of this server</a></p></body></html>\n";
}

// The page name goes into the link as it is, so table names must need no escaping in a URL or in
// HTML.
std::string PageLink(const Page& p) {
    return "<a href=\"/config/" + QM_Misc::GetProductName() + "/urls?" + p.name + "\">" + HtmlEscape(p.title) +
           "</a>";
}

std::string TopTen(Store& store) {
    // Rows arrive best first, with positions counted from 1. Players rated below 1 are left out,
    // so there may be fewer than kTopCount.
    const auto rows = store.TopPlayers(kTopCount);
    if (rows.empty()) return Wrap("The best players", "<p>No player has a rating yet.</p>\n");
    std::string body =
        "<table>\n<tr><th>Place</th><th>Player</th><th>Rating</th><th>Won</th><th>Lost</th><th>Drawn</th></tr>\n";
    for (const auto& [name, r] : rows)
        body += "<tr><td>" + std::to_string(r.position) + "</td><td>" + HtmlEscape(name) + "</td><td>" +
                std::to_string(r.rating) + "</td><td>" + std::to_string(r.wins) + "</td><td>" +
                std::to_string(r.losses) + "</td><td>" + std::to_string(r.draws) + "</td></tr>\n";
    return Wrap("The best players", body + "</table>\n");
}

}  // namespace

// Each input character is looked at once, so an ampersand written here is not escaped again: "a<b"
// becomes "a&lt;b". Single quotes pass unchanged, so an attribute holding the result needs double
// quotes.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::optional<std::string> SitePage(std::string_view name, Store& store, const std::filesystem::path& helpDir) {
    const Page* page = Find(name);
    // Looking the name up first means that only names from the table become part of a help path.
    if (!page) return std::nullopt;
    // Has to come before the text test: this entry's text is empty too, and it would otherwise be
    // looked for as a help file.
    if (name == "TopTen") return TopTen(store);
    if (*page->text) return Wrap(page->title, page->text);
    // A help page: the installation's own text, found as the programs find installed files.
    if (!helpDir.empty())
        if (auto html = plat::readFile(plat::resolvePath(helpDir, std::string(name) + ".htm"), kMaxPageBytes)) return html;
    // A help file that cannot be read still gives a page, so the caller does not take a known name
    // for an unknown one.
    return Wrap(page->title,
                "<p>The help texts are not installed beside this server. The programs show this page from their "
                "own installation.</p>\n");
}

std::string SiteIndex() {
    std::string body = "<p>This is an Orvalis reference server: the lobby, duels, and the downloads the programs "
                       "need. Its pages:</p>\n<ul>\n";
    for (const Page& p : kPages) body += "<li>" + PageLink(p) + "</li>\n";
    return Wrap("Orvalis server", body + "</ul>\n");
}

}  // namespace orv_server
