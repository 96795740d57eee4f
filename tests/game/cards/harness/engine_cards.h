#pragma once
// Cards of the harness's own, for the cases that test the turn engine rather than a card:
// a bolt, a dice bolt, a group blessing, a lasting mark and a game-wide counter. Their ids lie
// above the card ids, so no factory makes them.
#include <string>

#include "game/rules/creature.h"
#include "game/rules/spell.h"

namespace card_harness {

enum : int {
    kTestBolt = 900101,       // minion, one-shot: 5 damage
    kTestDice = 900102,       // minion, one-shot: 1..4 damage from the card's own dice
    kTestBlessing = 900103,   // any group, lasting: armor + 1 on every member
    kTestMark = 900104,       // minion, lasting, visible
    kTestCounter = 900105,    // game-wide, lasting: leaves play after its third turn start
    kTestOneBlessing = 900106,  // the blessing for the first member that takes it only
};

class CTestBolt : public CMinionSpell {
public:
    explicit CTestBolt(CPlayer* owner) : CMinionSpell(kKindManifestation, owner, kTargetMinion) {
        SetName("Test Bolt");
    }
    int GetId() override { return kTestBolt; }
    void Cast() override { DamageTarget(5, nullptr, true); }
};

class CTestDice : public CMinionSpell {
public:
    explicit CTestDice(CPlayer* owner) : CMinionSpell(kKindManifestation, owner, kTargetMinion) {
        SetName("Test Dice");
    }
    int GetId() override { return kTestDice; }
    void SetSeed(int seed) override { m_random.Seed(seed); }
    void Cast() override { DamageTarget(1 + m_random.Random(3), nullptr, true); }

private:
    CCardRandom m_random;
};

class CTestBlessing : public CGroupSpell {
public:
    CTestBlessing(CPlayer* owner, bool oneMember)
        : CGroupSpell(kKindAlteration, owner, kTargetGroup, oneMember) {
        SetName("Test Blessing");
    }
    int GetId() override { return IsOneMember() ? kTestOneBlessing : kTestBlessing; }
    void Armor(int& value) override { value += 1; }
    CSpell* Clone() override { return new CTestBlessing(GetOwner(), IsOneMember()); }
};

class CTestMark : public CMinionSpell {
public:
    explicit CTestMark(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
        SetName("Test Mark");
    }
    int GetId() override { return kTestMark; }
};

class CTestCounter : public CSpell {
public:
    explicit CTestCounter(CPlayer* owner) : CSpell(kKindAlteration, kTargetGlobal, owner) {
        SetName("Test Counter");
    }
    int GetId() override { return kTestCounter; }
    void OnTurnStart() override {
        if (++m_turns >= 3) RemoveFromPlay();
    }
    std::string DescribeState() override { return "turns=" + std::to_string(m_turns); }

private:
    int m_turns = 0;
};

// The maker for CardCase::cards.
inline CSpell* MakeEngineCard(int id, CPlayer* owner) {
    switch (id) {
        case kTestBolt:
            return new CTestBolt(owner);
        case kTestDice:
            return new CTestDice(owner);
        case kTestBlessing:
            return new CTestBlessing(owner, false);
        case kTestOneBlessing:
            return new CTestBlessing(owner, true);
        case kTestMark:
            return new CTestMark(owner);
        case kTestCounter:
            return new CTestCounter(owner);
        default:
            return nullptr;
    }
}

}  // namespace card_harness
