/*
 * Turns a card's numbers into the words shown for it and keeps the help texts. The type, mana and
 * cost functions depend only on their arguments. The help functions share one table for the whole
 * program: loading clears and refills it, and looking up copies a text out, so a lookup before any
 * load gives an empty text.
 */
#include "deckeditor/card_texts.h"

#include <array>
#include <cstdlib>
#include <fstream>

#include "common/card_data.h"
#include "common/directories.h"
#include "common/spell_cost.h"
#include "platform/sys/paths.h"

namespace {

// Created on first use, so it does not depend on the order in which other static objects are set
// up.
std::array<std::string, kCardIdCount>& HelpTexts() {
    static std::array<std::string, kCardIdCount> texts;
    return texts;
}

}  // namespace

std::string SpellTypeText(int targetKind, int kind) {
    if (kind == 1) return "Summoning";
    std::string text;
    // Matched as whole numbers, not bit by bit: 12 (4 and 8 together) has its own word, while 5
    // matches nothing and adds no target word.
    switch (targetKind) {
        case 1: text = "Recruit "; break;
        case 2: text = "Monster "; break;
        case 3: text = "Minion "; break;
        case 4: text = "Recruit Group "; break;
        case 8: text = "Monster Group "; break;
        case 12: text = "Group "; break;
        case 16: text = "Square "; break;
        case 32: return "Terrain";
        case 64: text = "Structure "; break;
        case 128: text = "World "; break;
        default: break;
    }
    switch (kind) {
        case 2: text += "Manifestation"; break;
        case 3: text += "Alteration"; break;
        case 4: text += "Conjuration"; break;
        case 5: text += "Hero"; break;
        default: break;
    }
    return text;
}

std::string ManaName(int mana) {
    switch (mana) {
        case 0: return "no mana";
        case MANA_ORDER: return "order";
        case MANA_STRIFE: return "strife";
        case MANA_CLARITY: return "clarity";
        case MANA_MYSTERY: return "myst";
        case MANA_WILL: return "will";
        case MANA_WORLD: return "world";
        case 63: return "any mana";
        default: return "mana";
    }
}

std::string GetCostText(const CSpellCost& cost) {
    std::string text;
    for (int kind : {MANA_ORDER, MANA_STRIFE, MANA_CLARITY, MANA_MYSTERY, MANA_WILL, MANA_WORLD}) {
        const int amount = cost.GetPower(kind);
        if (amount == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(amount) + " " + ManaName(kind);
    }
    return text;
}

bool LoadSpellHelp(const std::filesystem::path& file) {
    auto& texts = HelpTexts();
    // Clearing first keeps texts of an earlier load from surviving a shorter or absent file.
    for (auto& t : texts) t.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t open = line.find('{');
        const std::size_t close = line.find('}');
        // Removed before the tab is looked for, so a tab inside the note cannot split the line:
        // "12{a}\tText" becomes "12\tText". Only the first pair of braces counts.
        if (open != std::string::npos && close != std::string::npos && open < close)
            line.erase(open, close - open + 1);
        const std::size_t tab = line.find('\t');
        const std::string idText = line.substr(0, tab);
        const long id = std::strtol(idText.c_str(), nullptr, 10);
        // The second test catches numbers that change when narrowed: with a 64-bit long,
        // 4294967301 would otherwise pass as 5.
        if (!IsCardIdInTable(static_cast<int>(id)) || id != static_cast<int>(id)) continue;
        // When an id appears twice, the later line wins.
        texts[static_cast<std::size_t>(id)] = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    }
    return true;
}

bool LoadSpellHelp() {
    return LoadSpellHelp(plat::resolvePath(QM_Misc::GetHomeDirectory(), "bin/spellhelp.txt"));
}

std::string GetSpellHelpText(int id) {
    return IsCardIdInTable(id) ? HelpTexts()[static_cast<std::size_t>(id)] : std::string();
}
