#pragma once
// A duel on the real duel window object with the card factory installed: seats, edge and an
// empty board (no towns, castles or start terrain), with the board built in canonical
// coordinates so one script plays alike from either seat. Turn starts run the card steps of
// a turn start: code 21 for the neutral side, the edge player and the other player, then the
// sweep of the spells that left play.
#include <gtest/gtest.h>

#include <vector>

#include "common/random.h"
#include "game/cards/card_factory.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/terrain.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"

namespace cards_test {

class DuelTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setClockMode(plat::ClockMode::Virtual);
        MakeDuel(true);
    }

    void TearDown() override {
        ReleaseMageDlg();
        SetPieceServices(nullptr);
        Global::DeleteGameRandom();
        plat::pumpPending();
        plat::setClockMode(plat::ClockMode::Real);
    }

    // A fresh duel seen from the first seat (or the second); the first seat holds the edge.
    void MakeDuel(bool localFirst) {
        ReleaseMageDlg();
        dlg = GetMageDlg();
        dlg->SetLocalIsFirstSeat(localFirst);
        dlg->CreatePlayers();
        first = dlg->GetFirstSeat();
        second = dlg->GetSecondSeat();
        neutral = dlg->GetNeutralPlayer();
        dlg->SetEdgePlayer(first);
        dlg->CreateBoard();
        Global::CreateGameRandom(4321);
    }

    CGlobalSpells& Holder() { return *dlg->GetGlobalSpells(); }
    CSquare* At(int x, int y) { return dlg->GetGrid()->GetCanonicalSquare(x, y); }

    // A card of the owner resolved as a cast card is: admitted by the game-wide holder
    // (asked the target question), then applied. False when refused (the card is dropped).
    bool Resolve(CSpell* card) {
        if (!Holder().CanAddSpell(false, card)) {
            DiscardSpell(card);
            return false;
        }
        if (dlg->CastHelperSpell(nullptr, card, false, false, true, false)) return true;
        DiscardSpell(card);
        return false;
    }
    CSpell* ResolveCard(int id, CPlayer* owner) {
        CSpell* card = CreateSpell(id, owner);
        EXPECT_NE(card, nullptr) << id;
        return card && Resolve(card) ? card : nullptr;
    }

    void TurnStart() {
        CPlayer* order[] = {neutral, dlg->GetPlayerByEdge(true), dlg->GetPlayerByEdge(false)};
        for (CPlayer* p : order) p->BroadcastHook(kCodeTurnStart);
        for (CPlayer* p : order) p->RemoveMarkedSpells();
    }

    // Whether the card is held game-wide (and has not left play).
    bool InForce(CSpell* card) {
        CSpellList* held = Holder().GetAttachedSpells();
        for (CSpellList* n = held; n; n = n->Next(true)) {
            if (n->GetSpell() == card) return true;
        }
        return false;
    }

    CGroup* Warriors(CPlayer* owner, int x, int y, int count) {
        CSquare* square = At(x, y);
        auto* group = new CGroup(owner, square, 0);
        square->AddGroup(group);
        owner->AddGroup(group);
        for (int i = 0; i < count; ++i) {
            group->AddMember(new CWarriorRecruit(owner, group, 2, 0, 9, 1, 1, 1, 32), -1);
        }
        return group;
    }

    CGroup* Monsters(int x, int y, int count) {
        CSquare* square = At(x, y);
        auto* group = new CGroup(neutral, square, 1);
        square->AddGroup(group);
        neutral->AddGroup(group);
        for (int i = 0; i < count; ++i) {
            group->AddMember(new CMonster(neutral, group, 3, 0, 12, 1, 1, 2, 0, 4, "Troll", 60, 60),
                             -1);
        }
        return group;
    }

    void Water(int x, int y) {
        auto* water = new CWaterTerrain(neutral, true);
        water->SetTargetSquare(At(x, y));
        ASSERT_EQ(dlg->CastHelperSpell(nullptr, water, true, true, false, false), 1);
    }

    CMageDlg* dlg = nullptr;
    CPlayer* first = nullptr;
    CPlayer* second = nullptr;
    CPlayer* neutral = nullptr;
};

}  // namespace cards_test
