/*
 * Collects what is known about cards by id. The information table is filled from trial cards made
 * by the factory, while the help texts come from files with an id, a TAB and a text on each line.
 * Spell help is read whole into the duel window, but creature help is searched for in its file at
 * each request. A missing file just means no text.
 */
#include "game/duel/card_info.h"

#include <array>
#include <charconv>
#include <fstream>
#include <memory>

#include "common/card_data.h"
#include "common/directories.h"
#include "game/cards/card_factory.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/spell.h"

std::string FormatPath(int kind, const std::string& name) {
    const std::array<int, 1> ids{kind};
    return QM_Misc::FindFileInDirectories(ids, name);
}

void BuildSpellInfoTable() {
    CSpellHelpTable& table = GetSpellHelpTable();
    for (int id = 0; id < kCardIdCount; ++id) {
        CSpell* card = CreateSpell(id, nullptr);
        if (!card) continue;
        auto record =
            std::make_unique<CSpellHelpEntry>(id, card->GetName(), card->GetKind(), card->GetTargetKind());
        // The record has to be complete before DiscardSpell, since the trial card is its source.
        // An id that makes no card leaves its table entry as it was.
        record->picture = card->GetPictureName();
        table.SetAt(id, std::move(record));
        DiscardSpell(card);
    }
}

// The line is taken by value because it is cut up here. "7", a TAB and "Heal {x}all" give id 7 and
// "Heal all". Braces go before the TAB is looked for, so a TAB inside them does not count.
bool ParseHelpLine(std::string line, int& id, std::string& text) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The hidden part: only a "{" that a "}" follows; a "}" before the "{" hides nothing.
    const std::size_t open = line.find('{');
    if (open != std::string::npos) {
        const std::size_t close = line.find('}', open);
        if (close != std::string::npos) line.erase(open, close - open + 1);
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) {
        id = 0;
        text.clear();
        return true;
    }
    const char* first = line.data();
    const char* last = line.data() + tab;
    const auto [end, error] = std::from_chars(first, last, id);
    // The number must fill the whole field: "12a", " 12" and an empty field all fail. The id may
    // already be overwritten by then (12 for "12a"), so use it only when the result is true.
    if (error != std::errc() || end != last) return false;
    text = line.substr(tab + 1);
    return true;
}

void ReadSpellHelp(std::istream& in, CMageDlg& dlg) {
    std::string line;
    // Whole lines, however long: a long text never spills into a line of its own.
    while (std::getline(in, line)) {
        int id = 0;
        std::string text;
        // A bad line is skipped and reading goes on with the next.
        if (ParseHelpLine(line, id, text) && IsCardIdInTable(id)) dlg.SetSpellHelp(id, text);
    }
}

void LoadSpellHelp(CMageDlg& dlg) {
    const std::string path = FormatPath(QM_Misc::kBinDir, "spellhelp.txt");
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (in) ReadSpellHelp(in, dlg);
}

// Unlike ParseHelpLine, this keeps "{...}" parts in the text and passes over lines without a TAB.
std::string FindMonsterHelp(std::istream& in, int cardId) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        int id = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + tab, id);
        if (error == std::errc() && end == line.data() + tab && id == cardId) {
            return line.substr(tab + 1);
        }
    }
    return {};
}

std::string GetMonsterHelpText(CCreature* creature) {
    // The cast also gives null for a null creature, so callers need not check first.
    auto* monster = dynamic_cast<CMonster*>(creature);
    if (!monster) return {};
    const std::string path = FormatPath(QM_Misc::kBinDir, "MonsterHelp.txt");
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    return in ? FindMonsterHelp(in, monster->GetCardId()) : std::string();
}
