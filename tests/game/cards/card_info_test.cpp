// The card information table from the factory, and the card and creature help files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/card_data.h"
#include "common/card_names.h"
#include "duel_fixture.h"
#include "game/duel/card_info.h"

namespace cards_test {
namespace {

TEST(CardInfoTest, HelpLines) {
    struct Row {
        const char* line;
        bool ok;
        int id;
        const char* text;
    };
    const Row rows[] = {
        {"155\tText {note} more", true, 155, "Text  more"},
        {"77\tA} b {c", true, 77, "A} b {c"},        // a "}" before the "{" hides nothing
        {"12\tx}y{z}w", true, 12, "x}yw"},           // the "}" after the "{" closes it
        {"5\tText\r", true, 5, "Text"},              // a CRLF file
        {"no tab here", true, 0, ""},
        {"{9}33\tplain", true, 33, "plain"},
        {"abc\tx", false, 0, ""},
        {"-1\tnegative", true, -1, "negative"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        int id = 0;
        std::string text;
        ASSERT_EQ(ParseHelpLine(row.line, id, text), row.ok);
        if (!row.ok) continue;
        EXPECT_EQ(id, row.id);
        EXPECT_EQ(text, row.text);
    }
}

using CardHelpTest = DuelTest;

// A later line wins, ids outside the card ids are ignored, a long line stays whole.
TEST_F(CardHelpTest, SpellHelpTable) {
    const std::string longText(3000, 'x');
    std::istringstream in("4\tfirst\n4\tsecond\n-1\tnone\n714\tnone\n9\t" + longText + "\n");
    ReadSpellHelp(in, *dlg);
    EXPECT_EQ(dlg->GetSpellHelp(4), "second");
    EXPECT_EQ(dlg->GetSpellHelp(9), longText);
    EXPECT_EQ(dlg->GetSpellHelp(0), "");
    EXPECT_EQ(dlg->GetSpellHelp(-1), "");
    EXPECT_EQ(dlg->GetSpellHelp(714), "");
}

TEST(CardInfoTest, MonsterHelpTakesTheFirstLineOfTheCard) {
    std::istringstream in("60\tTrolls first\nno tab\n60\tTrolls second\n68\tManticore\n");
    EXPECT_EQ(FindMonsterHelp(in, 60), "Trolls first");
    std::istringstream again("60\tTrolls\n");
    EXPECT_EQ(FindMonsterHelp(again, 59), "");
}

// Every card of the list gets its record, again on a second build.
TEST(CardInfoTest, InformationTableHoldsEveryCard) {
    GetSpellHelpTable().Clear();
    for (int build = 0; build < 2; ++build) {
        BuildSpellInfoTable();
        int records = 0;
        for (int id = 0; id < kCardIdCount; ++id) {
            const CSpellHelpEntry* record = GetSpellHelp(id);
            const CCardListEntry* card = FindCardListEntry(id);
            ASSERT_EQ(record != nullptr, card != nullptr) << id;
            if (!record) continue;
            ++records;
            EXPECT_EQ(record->name, card->name);
            EXPECT_EQ(record->kind, card->kind);
            EXPECT_EQ(record->targetKind, card->targetKind);
            EXPECT_EQ(record->picture, std::to_string(id) + ".bmp");
        }
        EXPECT_EQ(records, 238);
    }
    GetSpellHelpTable().Clear();
}

// The installation's help files name every card and every summoned creature.
TEST_F(CardHelpTest, InstalledHelpFiles) {
    LoadSpellHelp(*dlg);
    for (const CCardListEntry& card : GetCardList()) {
        EXPECT_FALSE(dlg->GetSpellHelp(card.id).empty()) << card.id;
    }
    CGroup* monsters = Monsters(4, 4, 1);
    CGroup* recruits = Warriors(first, 5, 5, 1);
    EXPECT_FALSE(GetMonsterHelpText(monsters->GetFirstMember()).empty());
    EXPECT_EQ(GetMonsterHelpText(recruits->GetFirstMember()), "");
}

}  // namespace
}  // namespace cards_test
