#pragma once
// A small real board for the tests of groups, creatures, terrain and battles: the duel object
// (its grid, three players and game-wide spells, and its cast of spells that code makes) and
// the shared generator, all on the layer's virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/random.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/battle.h"
#include "game/rules/board_pieces.h"
#include "game/rules/creature.h"
#include "game/rules/engine_effects.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/monster_group.h"
#include "game/rules/piece_view.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/terrain.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"

namespace pieces_test {

// Counts what the board view was asked to show.
class CountingView : public CPieceView {
public:
    struct Attack {
        CCreature* attacker;
        bool archer;  // when it struck (a dead creature's bow is out of play)
        int round;
        bool opening;
    };
    int spriteFrames = 0;
    int creatureFrames = 0;
    bool fast = false;
    int stripFrames = 6;
    std::vector<Attack> attacks;
    int battleRounds = -1;  // rounds of the last battle when its panel closed
    int battlesEnded = 0;
    // A computer that misses frames: no frame timer ever ticks (the strike timer still does).
    bool dropFrames = false;
    // A card that pauses the battle at this attack and never restarts it (-1: none).
    int pauseAtAttack = -1;
    bool IsFastGraphics() override { return fast; }
    bool SetGameTimer(std::uintptr_t id, unsigned periodMs, std::function<void()> tick) override {
        if (dropFrames && id != CBattle::kStrikeTimer) return true;
        return CPieceView::SetGameTimer(id, periodMs, std::move(tick));
    }
    int GetStripWidth(const CGroupLook&) override { return stripFrames * kFrameWidth; }
    void ShowGroupSprite(CGroup*, const CGroupLook&, int, plat::Point) override { ++spriteFrames; }
    void ShowCreatureFrame(CCreature* creature, int frame) override {
        ++creatureFrames;
        CBattle* battle = CBattle::GetCurrent();
        if (frame == kFrameAttack && battle) {
            attacks.push_back(
                {creature, creature->IsArcher(), battle->GetRound(), battle->IsOpening()});
            if (static_cast<int>(attacks.size()) == pauseAtAttack) battle->Pause();
        }
    }
    void CloseSidePanel() override {
        ++battlesEnded;
        if (CBattle* battle = CBattle::GetCurrent()) battleRounds = battle->GetRound();
    }
};

// A spell that answers one rule question the way a test wants.
class RuleSpell : public CMinionSpell {
public:
    RuleSpell(CPlayer* owner, RuleCode code, RuleAnswer answer, int id = 900001)
        : CMinionSpell(kKindAlteration, owner, kTargetMinion), m_code(code), m_answer(answer),
          m_id(id) {
        SetVisible(false);
    }
    int GetId() override { return m_id; }
    RuleAnswer AllowStep(CSquare*) override { return Ask(kCodeAllowStep); }
    RuleAnswer AllowJoin(CCreature*, CGroup*) override { return Ask(kCodeAllowJoin); }
    RuleAnswer AllowBattleRound() override { return Ask(kCodeAllowBattleRound); }
    RuleAnswer AllowDeath() override { return Ask(kCodeAllowDeath); }
    RuleAnswer ReflectDamage(CCreature*) override { return Ask(kCodeReflectDamage); }
    void Level(int& value) override { Set(kCodeLevel, value); }
    void Armor(int& value) override { Set(kCodeArmor, value); }
    void Attacks(int& value) override { Set(kCodeAttacks, value); }
    void Regeneration(int& value) override { Set(kCodeRegeneration, value); }
    void MountainCrossing(int& value) override { Set(kCodeMountainCrossing, value); }
    void WaterCrossing(int& value) override { Set(kCodeWaterCrossing, value); }
    void Flight(int& value) override { Set(kCodeFlight, value); }
    void SwampExit(int& value) override { Set(kCodeSwampExit, value); }
    void DesertImmunity(int& value) override { Set(kCodeDesertImmunity, value); }
    void DamageChange(int& damage, int&) override { Set(kCodeDamageChange, damage); }

private:
    RuleAnswer Ask(RuleCode code) const { return code == m_code ? m_answer : kRuleNoObjection; }
    void Set(RuleCode code, int& value) const {
        if (code == m_code) value = m_answer;
    }
    RuleCode m_code;
    RuleAnswer m_answer;
    int m_id;
};

class PiecesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::setClockMode(plat::ClockMode::Virtual);
        InstallBoardPieces();
        SetDuelServices(&duel);
        SetPieceView(&view);
        MakeBoard(true);
    }

    void TearDown() override {
        DropBoard();
        SetPieceView(nullptr);
        SetDuelServices(nullptr);
        SetPieceServices(nullptr);
        plat::pumpPending();
        plat::setClockMode(plat::ClockMode::Real);
    }

    // A fresh board seen from the first seat (or the second).
    void MakeBoard(bool localFirst, int seed = 4321) {
        DropBoard();
        duel.SetLocalIsFirstSeat(localFirst);
        duel.CreatePlayers();
        duel.CreateBoard();
        first = duel.GetFirstSeat();
        second = duel.GetSecondSeat();
        neutral = duel.GetNeutralPlayer();
        grid = duel.GetGrid();
        SetEdge(first);
        Global::CreateGameRandom(seed);
    }

    void DropBoard() {
        duel.DestroyDuel();
        first = second = neutral = nullptr;
        grid = nullptr;
        Global::DeleteGameRandom();
    }

    bool LocalIsFirst() { return duel.IsLocalFirstSeat(); }
    void SetEdge(CPlayer* player) { duel.SetEdgePlayer(player); }

    // The square at canonical (x, y).
    CSquare* At(int x, int y) { return grid->GetCanonicalSquare(x, y); }

    // A group of warriors (hand damage, hit points, armor, level each) on a square.
    CGroup* Warriors(CPlayer* owner, CSquare* square, int count, int hand = 2, int hp = 9,
                     int armor = 1, int level = 1) {
        auto* group = new CGroup(owner, square, 0);
        square->AddGroup(group);
        for (int i = 0; i < count; ++i) {
            group->AddMember(new CWarriorRecruit(owner, group, hand, 0, hp, armor, 1, level, 32),
                             -1);
        }
        return group;
    }

    CCreature* AddArcher(CGroup* group, int missile = 2, int hp = 7) {
        auto* archer =
            new CArcherRecruit(group->GetOwner(), group, 0, missile, hp, 0, 1, 1, 8);
        group->AddMember(archer, -1);
        return archer;
    }

    // Attaches a rule spell to a creature as if it had been cast.
    RuleSpell* Give(CCreature* creature, RuleCode code, RuleAnswer answer) {
        auto* spell = new RuleSpell(creature->GetOwner(), code, answer);
        spell->SetTarget(creature);
        EXPECT_EQ(duel.CastHelperSpell(nullptr, spell, false, false, false, false), 1);
        return spell;
    }

    // Puts a terrain on a square as the start-terrain draw does.
    CSpell* Terrain(CSquare* square, int chanceKind) {
        CSpell* terrain = MakeTerrain(chanceKind, neutral, false);
        terrain->SetTargetSquare(square);
        EXPECT_EQ(duel.CastHelperSpell(nullptr, terrain, true, true, false, false), 1);
        return terrain;
    }

    // One step of a group as the move phase makes it: the order, the step, the settling.
    void Step(CGroup* group, CSquare* to) {
        group->GetMotion()->SetDestination(to);
        CSquare* from = group->GetSquare();
        group->GetOwner()->QueueMove(group);
        from->MoveGroup(group);
        group->GetOwner()->DoBounces();
        group->GetOwner()->ClearMovingGroups();
    }

    CMageDlg duel;
    CountingView view;
    CPlayer* first = nullptr;
    CPlayer* second = nullptr;
    CPlayer* neutral = nullptr;
    CSquareGrid* grid = nullptr;
};

}  // namespace pieces_test
