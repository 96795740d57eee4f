#include "game/cards/card_factory.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <new>

#include "common/card_data.h"
#include "common/card_names.h"
#include "game/cards/card_kit.h"
#include "game/cards/global_cards.h"
#include "game/cards/minion_cards_1.h"
#include "game/cards/minion_cards_2.h"
#include "game/cards/minion_cards_3.h"
#include "game/cards/group_cards_1.h"
#include "game/cards/group_cards_2.h"
#include "game/cards/structure_cards.h"
#include "game/rules/piece_services.h"

namespace {

// The built classes of every card family.
std::span<const CCardClass> (*const kFamilies[])() = {
    GlobalCardClasses,
    MinionCardClasses1,
    MinionCardClasses2,
    MinionCardClasses3,
    GroupCardClassesFirst,
    GroupCardClassesSecond,
    StructureCardClasses,
};

// A card whose class is not built yet: its name, base, kind and target kind, no action.
template <class Base>
class CStandInCard final : public CCard<Base> {
public:
    // The bases order their arguments differently, so whatever follows the id is passed on
    // unchanged.
    template <class... Args>
    explicit CStandInCard(int id, Args&&... args) : CCard<Base>(id, std::forward<Args>(args)...) {}
};

CSpell* MakeStandIn(const CCardListEntry& card, CPlayer* owner) {
    switch (card.category) {
        case kCardMinion:
            return new CStandInCard<CMinionSpell>(card.id, card.kind, owner, card.targetKind);
        case kCardGroup:
            return new CStandInCard<CGroupSpell>(card.id, card.kind, owner, card.targetKind,
                                                 false);
        // Any category other than minion and group shares the plain spell base, which takes the
        // owner last.
        default:
            return new CStandInCard<CSpell>(card.id, card.kind, card.targetKind, owner);
    }
}

const std::array<CCardMaker, kCardIdCount>& BuiltClasses() {
    static const std::array<CCardMaker, kCardIdCount> table = [] {
        // The empty braces make every entry null, the mark of a card without its own class.
        std::array<CCardMaker, kCardIdCount> out{};
        for (auto family : kFamilies) {
            for (const CCardClass& c : family()) {
                // Ids outside the table are skipped. If two families name the same id, the later
                // one in kFamilies wins.
                if (IsCardIdInTable(c.id)) out[static_cast<std::size_t>(c.id)] = c.make;
            }
        }
        return out;
    }();
    return table;
}

}  // namespace

CSpell* CreateSpell(int id, CPlayer* owner) {
    const CCardListEntry* card = FindCardListEntry(id);
    // This test must precede the table access, which does not check its index. Only a failed
    // allocation becomes null below; other exceptions reach the caller.
    if (!card) return nullptr;
    try {
        if (CCardMaker make = BuiltClasses()[static_cast<std::size_t>(id)]) return make(owner);
        return MakeStandIn(*card, owner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool IsCardClassBuilt(int id) {
    return FindCardListEntry(id) && BuiltClasses()[static_cast<std::size_t>(id)] != nullptr;
}

std::string CardClassName(const std::string& name) {
    std::string out = "C";
    bool wordStart = true;
    for (const char c : name) {
        // The character functions are undefined for negative values, which a plain char can hold.
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') {
            // Only a blank starts a new word. Dropped punctuation does not, so "anti-magic wave"
            // gives CAntimagicWave.
            wordStart = true;
        } else if (std::isalnum(u)) {
            out += wordStart ? static_cast<char>(std::toupper(u)) : c;
            wordStart = false;
        }
    }
    return out;
}

std::string FormatCardList() {
    struct Category {
        char letter;
        const char* title;
    };
    static constexpr Category kTitles[] = {
        {kCardMinion, "Minion cards"},       {kCardGroup, "Group cards"},
        {kCardSummoning, "Summoning cards"}, {kCardGlobal, "Global cards"},
        {kCardStructure, "Structure cards"}, {kCardSquare, "Square and terrain cards"},
    };
    std::string out;
    std::string builtSummary;
    char line[160];
    for (const Category& category : kTitles) {
        int count = 0;
        int built = 0;
        std::string rows;
        for (const CCardListEntry& card : GetCardList()) {
            if (card.category != category.letter) continue;
            ++count;
            const bool isBuilt = IsCardClassBuilt(card.id);
            built += isBuilt ? 1 : 0;
            std::snprintf(line, sizeof line, "  %3d  %-22s %-22s %s\n", card.id, card.name,
                          CardClassName(card.name).c_str(), isBuilt ? "built" : "-");
            rows += line;
        }
        // The heading needs the counts, so the rows are gathered first and added after it.
        std::snprintf(line, sizeof line, "%c %s: %d, classes built: %d\n", category.letter,
                      category.title, count, built);
        out += line + rows;
        if (built > 0) {
            builtSummary += builtSummary.empty() ? "" : " ";
            builtSummary += std::string(1, category.letter) + " " + std::to_string(built);
        }
    }
    // The total is the whole list's size, so a card with a category letter absent from kTitles
    // would count here without having a row.
    out += std::to_string(GetCardList().size()) + " names; classes built: " +
           (builtSummary.empty() ? std::string("none") : builtSummary) + "\n";
    return out;
}

// The leading :: picks the free function; without it this method would call itself endlessly.
CSpell* CCardPieces::CreateSpell(int id, CPlayer* owner) { return ::CreateSpell(id, owner); }

void InstallCardPieces() {
    // Static because the services keep being used through this address after the function returns.
    static CCardPieces pieces;
    SetPieceServices(&pieces);
}
