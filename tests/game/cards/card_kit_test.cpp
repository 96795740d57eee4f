// The card kit's target tests, which the card families share.
#include <gtest/gtest.h>

#include <memory>

#include "duel_fixture.h"
#include "game/cards/card_kit.h"
#include "game/rules/board_types.h"

namespace cards_test {
namespace {

using CardKitTest = DuelTest;

// The three helpers are asked about the same four squares: a town, a castle, a bare square and
// none at all. Each row gives the expected answers in the order of the checks below.
TEST_F(CardKitTest, SquareTests) {
    dlg->PlaceTown(At(5, 5), first);
    At(8, 9)->AddStructure(kStructureCastle, first);
    struct Row {
        CSquare* square;
        RuleAnswer noStructure, town, castle;
    };
    // A null square separates the helpers: NoStructureSquare raises no objection, CastleSquare
    // vetoes, and TownSquare returns the answer passed as its second argument, here kRuleGrant.
    const Row rows[] = {
        {At(5, 5), kRuleVeto, kRuleNoObjection, kRuleVeto},
        {At(8, 9), kRuleVeto, kRuleVeto, kRuleNoObjection},
        {At(4, 4), kRuleNoObjection, kRuleVeto, kRuleVeto},
        {nullptr, kRuleNoObjection, kRuleGrant, kRuleVeto},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.square ? row.square->GetX() : -1);
        EXPECT_EQ(NoStructureSquare(row.square), row.noStructure);
        EXPECT_EQ(TownSquare(row.square, kRuleGrant), row.town);
        EXPECT_EQ(CastleSquare(row.square), row.castle);
    }
}

TEST_F(CardKitTest, CreatureTests) {
    CGroup* own = Warriors(first, 5, 5, 1);
    // The first row needs the warrior to stay first in the group after the archer joins, since it
    // expects ArchersOnly to veto GetFirstMember().
    auto* archer = new CArcherRecruit(first, own, 0, 2, 7, 0, 1, 1, 32);
    own->AddMember(archer, -1);
    CGroup* enemy = Warriors(second, 6, 6, 1);
    struct Row {
        CCreature* target;
        RuleAnswer own, archers, nonArchers;
    };
    // The enemy warrior passes NonArchersOnly, so that test ignores ownership; it also lets a
    // missing target through, while the other two veto it.
    const Row rows[] = {
        {own->GetFirstMember(), kRuleNoObjection, kRuleVeto, kRuleNoObjection},
        {archer, kRuleNoObjection, kRuleNoObjection, kRuleVeto},
        {enemy->GetFirstMember(), kRuleVeto, kRuleVeto, kRuleNoObjection},
        {nullptr, kRuleVeto, kRuleVeto, kRuleNoObjection},
    };
    std::unique_ptr<CSpell> card(CreateSpell(4, first));  // a minion card
    // One card, cast for the first player, is retargeted for each row, so only the target varies.
    for (const Row& row : rows) {
        card->SetTarget(row.target);
        EXPECT_EQ(OwnCreatureOnly(*card), row.own);
        EXPECT_EQ(ArchersOnly(*card), row.archers);
        EXPECT_EQ(NonArchersOnly(*card), row.nonArchers);
    }
}

}  // namespace
}  // namespace cards_test
