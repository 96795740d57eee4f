/*
 * Gives the parts a card's face is put together from: the strip with its name and the column of
 * icons for its cost. BuildCardNameRows fills a shared table that GetCardNameRow reads, and
 * CopyNameStrip uses the row to find the strip in a picture kept between calls. Until the table is
 * built each id gives row 0, so it has to be built before names are drawn.
 */
#include "game/duel/card_face.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/card_data.h"
#include "common/dib.h"
#include "common/spell_cost.h"
#include "game/cards/card_factory.h"
#include "game/rules/spell.h"

namespace {

std::array<int, kCardIdCount>& NameRows() {
    static std::array<int, kCardIdCount> rows{};
    return rows;
}

}  // namespace

void BuildCardNameRows() {
    int row = 0;
    for (int id = 0; id < kCardIdCount; ++id) {
        CSpell* card = CreateSpell(id, nullptr);
        if (!card) continue;
        // The trial card only shows whether the id makes a card. A row is used up only then, so if
        // ids 4 and 6 make cards and 5 does not, 6 gets the row right after 4.
        DiscardSpell(card);
        NameRows()[static_cast<std::size_t>(id)] = row++;
    }
}

int GetCardNameRow(int cardId) {
    return IsCardIdInTable(cardId) ? NameRows()[static_cast<std::size_t>(cardId)] : 0;
}

// The step below an icon depends on that icon's own kind. With icons 20 high, two Order and one
// Will from y = 100 land at 100, 119 and 138.
std::vector<CostIcon> CostIconColumn(const CSpellCost& cost, int iconHeight, int x, int y) {
    struct Kind {
        int kind;
        int step;
    };
    const Kind kinds[] = {{MANA_ORDER, iconHeight - 1}, {MANA_WILL, iconHeight + 2},    {MANA_WORLD, iconHeight + 2},
                          {MANA_STRIFE, iconHeight + 2}, {MANA_CLARITY, iconHeight + 2}, {MANA_MYSTERY, iconHeight + 2}};
    std::vector<CostIcon> icons;
    for (const Kind& k : kinds) {
        for (int i = 0; i < cost.GetPower(k.kind); ++i) {
            icons.push_back({k.kind, {x, y}});
            y += k.step;
        }
    }
    return icons;
}

namespace {

// Entry i belongs to the mana kind whose bit is 1 << i, as ManaIndex works it out (kind 4 gives
// entry 2), so the order must not change.
const char* const kManaIcons[] = {"mana\\order.bmp", "mana\\strife.bmp", "mana\\clarity.bmp",
                                  "mana\\myst.bmp",  "mana\\will.bmp",   "mana\\world.bmp"};

int ManaIndex(int kind) {
    for (int i = 0; i < 6; ++i)
        if (kind == 1 << i) return i;
    return 0;
}

}  // namespace

bool DrawCostIcons(CDIB& target, const CSpellCost& cost, int x, int y) {
    std::array<CDIB, 6> icons;
    // All six are loaded before the first is drawn, so a failure leaves the target untouched. The
    // first one's height spaces the whole column.
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (!icons[i].Load(std::string("bin\\bitmaps\\") + kManaIcons[i])) return false;
    if (!target.IsValid()) return false;
    for (const CostIcon& icon : CostIconColumn(cost, icons[0].GetHeight(), x, y)) {
        const CDIB& picture = icons[static_cast<std::size_t>(ManaIndex(icon.kind))];
        picture.DrawTransparent(target, true, icon.at.x, icon.at.y, picture.GetWidth(), picture.GetHeight(), 0, 0,
                                false);
    }
    return true;
}

namespace {

// Every card's name in one picture, read again only when the file changes: each face takes
// one row of it, and reading the whole file for every card of a hand shown was nearly all
// of the hand's cost. Null when it cannot be read.
const CDIB* NamesPicture() {
    static constexpr const char* kFile = "bin\\bitmaps\\cards\\CardNames.bmp";
    struct Held {
        std::string path;
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        CDIB picture;
    };
    static Held held;
    const std::filesystem::path path = CDIB::ResolvePath(kFile);
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    const std::uintmax_t size = ec ? 0 : std::filesystem::file_size(path, ec);
    if (ec || held.path != path.string() || held.written != written || held.size != size || !held.picture.IsValid()) {
        // With the path cleared, a failed load cannot pass for a current picture on the next call.
        held.path.clear();
        if (!held.picture.Load(kFile)) return nullptr;
        held.path = path.string();
        held.written = written;
        held.size = size;
    }
    return &held.picture;
}

}  // namespace

bool CopyNameStrip(CDIB& target, int cardId, int x, int y) {
    if (!target.IsValid()) return false;
    const CDIB* names = NamesPicture();
    if (!names) return false;
    // Row 3, for example, is read from 69 pixels down the names picture.
    names->DrawTransparent(target, false, x, y, names->GetWidth(), kCardNameRowHeight, 0,
                           kCardNameRowHeight * GetCardNameRow(cardId), false);
    return true;
}
