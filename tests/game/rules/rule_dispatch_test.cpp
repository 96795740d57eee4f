// Which spell operation each rule code reaches through each walk, with which arguments, and
// how its answer counts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/spell_cost.h"
#include "game/rules/spell.h"

namespace {

// Records every hook as "Name(arg,...)" with the arguments named by identity.
class RecordingSpell : public CSpell {
public:
    // The log is held by reference, so it must outlive the spell. The names are copied in, so each
    // spell keeps the identities that were known when it was built.
    RecordingSpell(std::vector<std::string>& log, std::map<const void*, std::string> names)
        : CSpell(kKindAlteration, kTargetMinion, nullptr), m_log(log), m_names(std::move(names)) {}
    int GetId() override { return 1; }

    RuleAnswer AllowBattleRound() override { return Ans("AllowBattleRound"); }
    // Despite its prefix this hook returns an answer, as HasExtraMove does, so a walk that reaches
    // it gives a veto. The return type decides how a hook counts, not the name, and kIsAnswer
    // below has to list it for the same reason.
    RuleAnswer OnEnterBattle() override { return Ans("OnEnterBattle"); }
    RuleAnswer AllowIncome() override { return Ans("AllowIncome"); }
    RuleAnswer AllowRecruiting() override { return Ans("AllowRecruiting"); }
    RuleAnswer ReflectDamage(CCreature* a) override { return Ans("ReflectDamage", a); }
    RuleAnswer AllowDeathOf(CCreature* a) override { return Ans("AllowDeathOf", a); }
    RuleAnswer AllowDeath() override { return Ans("AllowDeath"); }
    RuleAnswer AllowAttach(CSpell* a) override { return Ans("AllowAttach", a); }
    RuleAnswer AllowTarget(CSpell* a) override { return Ans("AllowTarget", a); }
    RuleAnswer AllowEnterFrom(CGroup* a, CSquare* b) override { return Ans("AllowEnterFrom", a, b); }
    RuleAnswer AllowExitTo(CGroup* a, CSquare* b) override { return Ans("AllowExitTo", a, b); }
    RuleAnswer AllowEnter(CSquare* a) override { return Ans("AllowEnter", a); }
    RuleAnswer AllowStep(CSquare* a) override { return Ans("AllowStep", a); }
    RuleAnswer HasExtraMove() override { return Ans("HasExtraMove"); }
    RuleAnswer AllowJoin(CCreature* a, CGroup* b) override { return Ans("AllowJoin", a, b); }
    RuleAnswer AllowShare(CCreature* a, CGroup* b) override { return Ans("AllowShare", a, b); }

    // The hooks in this group return nothing, so a walk that reaches one has no answer to merge
    // and must still come out as no objection. They write to the log through Ev directly instead
    // of through Ans.
    void OnTurnStart() override { Ev("OnTurnStart"); }
    void OnAfterMoves() override { Ev("OnAfterMoves"); }
    void OnBattleEnd() override { Ev("OnBattleEnd"); }
    void OnBattleEndSide() override { Ev("OnBattleEndSide"); }
    void OnStructureCaptured() override { Ev("OnStructureCaptured"); }
    void OnStructureOwnerChanged() override { Ev("OnStructureOwnerChanged"); }
    void OnRecruitCreated(CCreature* a) override { Ev("OnRecruitCreated", a); }
    void OnSpellCast(CSpellHost* a) override { Ev("OnSpellCast", a); }
    void OnStrikeHit(CCreature* a) override { Ev("OnStrikeHit", a); }
    void OnKill() override { Ev("OnKill"); }
    void OnGroupEnter(CGroup* a, CSquare* b) override { Ev("OnGroupEnter", a, b); }
    void OnGroupLeave(CGroup* a, CSquare* b) override { Ev("OnGroupLeave", a, b); }
    void OnBeforeMoves() override { Ev("OnBeforeMoves"); }

    // Value hooks get their number by reference, and its address is what is logged. The expected
    // "v" therefore proves that the hook was given the caller's own variable; a temporary copy
    // would have another address and be logged as "?".
    void HandDamageArea(CCreature* c, int& v) override { Ev("HandDamageArea", c, &v); }
    void HandDamage(int& v) override { Ev("HandDamage", &v); }
    void AttacksArea(CCreature* c, int& v) override { Ev("AttacksArea", c, &v); }
    void Attacks(int& v) override { Ev("Attacks", &v); }
    void MissileDamageArea(CCreature* c, int& v) override { Ev("MissileDamageArea", c, &v); }
    void MissileDamage(int& v) override { Ev("MissileDamage", &v); }
    void RecruitKind(int& v) override { Ev("RecruitKind", &v); }
    void RecruitCount(int& v) override { Ev("RecruitCount", &v); }
    void LevelArea(CCreature* c, int& v) override { Ev("LevelArea", c, &v); }
    void Level(int& v) override { Ev("Level", &v); }
    void ArmorArea(CCreature* c, int& v) override { Ev("ArmorArea", c, &v); }
    void Armor(int& v) override { Ev("Armor", &v); }
    void MaxHitPointsArea(CCreature* c, int& v) override { Ev("MaxHitPointsArea", c, &v); }
    void MaxHitPoints(int& v) override { Ev("MaxHitPoints", &v); }
    void RegenerationArea(CCreature* c, int& v) override { Ev("RegenerationArea", c, &v); }
    void Regeneration(int& v) override { Ev("Regeneration", &v); }
    void WaterCrossingArea(CCreature* c, int& v) override { Ev("WaterCrossingArea", c, &v); }
    void WaterCrossing(int& v) override { Ev("WaterCrossing", &v); }
    void DesertImmunityArea(CCreature* c, int& v) override { Ev("DesertImmunityArea", c, &v); }
    void DesertImmunity(int& v) override { Ev("DesertImmunity", &v); }
    void FlightArea(CCreature* c, int& v) override { Ev("FlightArea", c, &v); }
    void Flight(int& v) override { Ev("Flight", &v); }
    void MountainCrossingArea(CCreature* c, int& v) override { Ev("MountainCrossingArea", c, &v); }
    void MountainCrossing(int& v) override { Ev("MountainCrossing", &v); }
    void SwampExitArea(CCreature* c, int& v) override { Ev("SwampExitArea", c, &v); }
    void SwampExit(int& v) override { Ev("SwampExit", &v); }
    // Owner has no area form here, so the table expects the same "Owner(v)" for code 32 from both
    // Apply and ApplyArea, with the creature left out.
    void Owner(int& v) override { Ev("Owner", &v); }
    void AcceptsCasterArea(CPlayer* p, CCreature* c, int& v) override {
        Ev("AcceptsCasterArea", p, c, &v);
    }
    void AcceptsCaster(CPlayer* p, int& v) override { Ev("AcceptsCaster", p, &v); }
    void PlayerIncomeChange(CPlayer* p, int& a, int& b) override {
        Ev("PlayerIncomeChange", p, &a, &b);
    }
    // This one takes a plain spell host where DamageChangeArea takes a creature. Both are logged
    // as "creature" because the creature host and its cast pointer share one address.
    void IncomeChangeArea(CSpellHost* o, int& a, int& b) override {
        Ev("IncomeChangeArea", o, &a, &b);
    }
    void IncomeChange(int& a, int& b) override { Ev("IncomeChange", &a, &b); }
    void CostChange(CSpell* s, CSpellCost& c) override { Ev("CostChange", s, &c); }
    void DamageChange(int& a, int& b) override { Ev("DamageChange", &a, &b); }
    void DamageChangeArea(CCreature* c, int& a, int& b) override {
        Ev("DamageChangeArea", c, &a, &b);
    }
    void RecruitDelay(int& v) override { Ev("RecruitDelay", &v); }
    void RecruitRate(int& v) override { Ev("RecruitRate", &v); }

private:
    // Logs the call and then always vetoes, so the answer of a walk shows by itself whether an
    // answering hook was reached.
    template <class... A>
    RuleAnswer Ans(const char* name, A*... args) {
        Ev(name, args...);
        return kRuleVeto;
    }
    // Accepts only pointers, which is why the hooks above pass the address of their reference
    // parameters. All arguments can then be compared by identity in one map, whatever their types.
    template <class... A>
    void Ev(const char* name, A*... args) {
        std::string line = std::string(name) + "(";
        // The fold over the comma operator runs left to right, and firstArg suppresses the comma
        // before the first name. OnGroupEnter with a group and a square gives
        // "OnGroupEnter(group,square)"; a hook without arguments skips the fold and gives
        // "AllowRecruiting()". The strings in the table must match this format exactly, with no
        // spaces.
        bool firstArg = true;
        ((line += (firstArg ? "" : ","), line += Name(static_cast<const void*>(args)),
          firstArg = false),
         ...);
        m_log.push_back(line + ")");
    }
    // Null is tested before the lookup, so a null key in the map can never supply a name. An
    // address that is not in the map becomes "?", which matches no expected call and so fails the
    // test.
    std::string Name(const void* p) const {
        if (!p) return "null";
        auto it = m_names.find(p);
        return it == m_names.end() ? "?" : it->second;
    }
    std::vector<std::string>& m_log;
    std::map<const void*, std::string> m_names;
};

// A host standing in for a square: the walks hand square arguments on as squares.
class SquareHost : public CSpellHost {
public:
    // Returns the same address as the host itself, so a hook that takes a square and one that
    // takes a host both log "square". The result is only compared, never used as a real square.
    CSquare* AsSquare() override { return reinterpret_cast<CSquare*>(this); }
};
class CreatureHost : public CSpellHost {
public:
    CCreature* AsCreature() override { return reinterpret_cast<CCreature*>(this); }
};

// One value for each walk that Run can start. A new walk needs a value here, a case in the switch
// of Run and a row in ShapeTable, or the test will not exercise it.
enum class Shape {
    Q, QA, QA2, QA3, QAB, QAB2, Apply, ApplyArea, ApplyPair, ApplyPairArea, ApplyCaster,
    ApplyCasterArea, ApplyPlayerIncome, ApplyCost
};

struct ShapeCase {
    Shape shape;
    const char* name;
    bool answers;  // whether the walk merges answers
    // Maps a code to the exact log line expected from this walk. A code left out is an expectation
    // too: the walk must then call no hook at all.
    std::map<RuleCode, std::string> calls;
};

class RuleDispatch : public ::testing::Test {
protected:
    SquareHost squareHost;
    CreatureHost creatureHost;
    // Only the addresses of these two integers matter. They give the group and the player distinct
    // identities without building real ones, so nothing may look inside the pointers cast from
    // them.
    int groupToken = 0, playerToken = 0;
    CCreature* creature = reinterpret_cast<CCreature*>(&creatureHost);
    CGroup* group = reinterpret_cast<CGroup*>(&groupToken);
    CSquare* square = reinterpret_cast<CSquare*>(&squareHost);
    CPlayer* player = reinterpret_cast<CPlayer*>(&playerToken);
    // Separate from the log of a walk, so a hook called on the argument spell by mistake would not
    // appear among the calls of the spell under test. It is declared before argSpell and is
    // therefore destroyed after the spell that refers to it.
    std::vector<std::string> argLog;
    // Two separate integers, logged as "v" and "w", so that a walk which swaps its pair of values
    // produces a different line.
    int value = 0, value2 = 0;
    CSpellCost cost;
    // Owned by this pointer and never put in a list, so deleting the chain at the end of a run
    // leaves it alone and one spell serves every run.
    std::unique_ptr<RecordingSpell> argSpell;  // a spell passed as an argument

    // Built afresh on each call because argSpell changes during the test. The square and creature
    // are entered under both their cast and their host pointers; where the two addresses are equal
    // the map keeps the first entry, which has the same name.
    std::map<const void*, std::string> Names() {
        return {{creature, "creature"}, {group, "group"},      {square, "square"},
                {&squareHost, "square"}, {&creatureHost, "creature"}, {player, "player"},
                {&value, "v"},            {&value2, "w"},      {&cost, "cost"},
                {argSpell.get(), "spell"}};
    }

    // Runs one walk over a one-spell list and returns (calls, answer or -1 for broadcasts).
    std::pair<std::vector<std::string>, RuleAnswer> Run(Shape shape, RuleCode code) {
        std::vector<std::string> log;
        // The list takes a count on the new spell and is its only holder, so the spell needs no
        // delete of its own.
        auto* spell = new RecordingSpell(log, Names());
        auto* list = new CSpellList(spell);
        // Stays at -1 for walks that return nothing. That is none of the answers the test compares
        // with, so a broadcast cannot be mistaken for an answer.
        RuleAnswer answer = -1;
        switch (shape) {
            case Shape::Q: answer = list->Query(code); break;
            case Shape::QA: answer = list->QueryA(code, creature); break;
            case Shape::QA2: answer = list->QueryA2(code, argSpell.get()); break;
            // This walk takes the host pointer itself, while AllowStep and AllowEnter expect a
            // square. The run thus covers the conversion as well as the choice of the hook.
            case Shape::QA3: answer = list->QueryA3(code, &squareHost); break;
            case Shape::QAB: answer = list->QueryAB(code, creature, group); break;
            case Shape::QAB2: answer = list->QueryAB2(code, group, square); break;
            case Shape::Apply: list->Apply(code, value); break;
            case Shape::ApplyArea: list->ApplyArea(creature, code, value); break;
            case Shape::ApplyPair: list->ApplyPair(code, value, value2); break;
            // Takes the creature as a host, unlike ApplyArea above: code 30 has to turn it into a
            // creature for DamageChangeArea, while code 42 hands a host to IncomeChangeArea.
            case Shape::ApplyPairArea: list->ApplyPairArea(&creatureHost, code, value, value2); break;
            case Shape::ApplyCaster: list->ApplyCaster(player, code, value); break;
            case Shape::ApplyCasterArea: list->ApplyCasterArea(player, creature, code, value); break;
            case Shape::ApplyPlayerIncome: list->ApplyPlayerIncome(player, code, value, value2); break;
            case Shape::ApplyCost: list->ApplyCost(code, argSpell.get(), cost); break;
        }
        // Releases the spell while the local log it refers to still exists. The log is copied into
        // the result only after that.
        CSpellList::DeleteChain(list);
        return {log, answer};
    }
};

// The same code may lead to different hooks depending on the walk. Code 9 is AllowDeath() through
// Query but AllowDeathOf(creature) through QueryA, and code 42 reaches IncomeChange,
// IncomeChangeArea or PlayerIncomeChange. Some codes exist in one walk only: 8, 19 and 23 are
// mapped by Query alone, and 45 to 48 by Apply alone. When a mapping changes, each row that holds
// the code has to be looked at.
const std::vector<ShapeCase>& ShapeTable() {
    static const std::vector<ShapeCase> table = {
        {Shape::Q, "Query", true,
         {{3, "HasExtraMove()"}, {8, "AllowRecruiting()"}, {9, "AllowDeath()"}, {10, "OnKill()"},
          {13, "OnAfterMoves()"}, {14, "AllowBattleRound()"}, {15, "OnEnterBattle()"},
          {16, "OnBattleEnd()"}, {17, "OnBattleEndSide()"}, {18, "OnStructureCaptured()"},
          {19, "OnStructureOwnerChanged()"}, {20, "AllowIncome()"}, {21, "OnTurnStart()"},
          {23, "OnBeforeMoves()"}}},
        {Shape::QA, "QueryA", true,
         {{3, "HasExtraMove()"}, {7, "OnRecruitCreated(creature)"},
          {9, "AllowDeathOf(creature)"}, {10, "OnKill()"}, {11, "ReflectDamage(creature)"},
          {12, "OnStrikeHit(creature)"}, {13, "OnAfterMoves()"}, {14, "AllowBattleRound()"},
          {15, "OnEnterBattle()"}, {16, "OnBattleEnd()"}, {17, "OnBattleEndSide()"},
          {18, "OnStructureCaptured()"}, {20, "AllowIncome()"}, {21, "OnTurnStart()"}}},
        {Shape::QA2, "QueryA2", true, {{4, "AllowAttach(spell)"}, {5, "AllowTarget(spell)"}}},
        {Shape::QA3, "QueryA3", true,
         {{0, "AllowStep(square)"}, {6, "OnSpellCast(square)"}, {24, "AllowEnter(square)"}}},
        {Shape::QAB, "QueryAB", true,
         {{22, "AllowJoin(creature,group)"}, {27, "AllowShare(creature,group)"}}},
        {Shape::QAB2, "QueryAB2", true,
         {{1, "OnGroupLeave(group,square)"}, {2, "OnGroupEnter(group,square)"},
          {13, "OnAfterMoves()"}, {14, "AllowBattleRound()"}, {16, "OnBattleEnd()"},
          {17, "OnBattleEndSide()"}, {18, "OnStructureCaptured()"}, {20, "AllowIncome()"},
          {21, "OnTurnStart()"}, {25, "AllowExitTo(group,square)"},
          {26, "AllowEnterFrom(group,square)"}}},
        {Shape::Apply, "Apply", false,
         {{28, "HandDamage(v)"}, {29, "MissileDamage(v)"}, {31, "Regeneration(v)"},
          {32, "Owner(v)"}, {33, "Attacks(v)"}, {34, "Level(v)"}, {35, "Armor(v)"},
          {36, "MountainCrossing(v)"}, {37, "SwampExit(v)"}, {38, "WaterCrossing(v)"},
          {41, "MaxHitPoints(v)"}, {43, "DesertImmunity(v)"}, {44, "Flight(v)"},
          {45, "RecruitDelay(v)"}, {46, "RecruitRate(v)"}, {47, "RecruitKind(v)"},
          {48, "RecruitCount(v)"}}},
        {Shape::ApplyArea, "ApplyArea", false,
         {{28, "HandDamageArea(creature,v)"}, {29, "MissileDamageArea(creature,v)"},
          {31, "RegenerationArea(creature,v)"}, {32, "Owner(v)"}, {33, "AttacksArea(creature,v)"},
          {34, "LevelArea(creature,v)"}, {35, "ArmorArea(creature,v)"},
          {36, "MountainCrossingArea(creature,v)"}, {37, "SwampExitArea(creature,v)"},
          {38, "WaterCrossingArea(creature,v)"}, {41, "MaxHitPointsArea(creature,v)"},
          {43, "DesertImmunityArea(creature,v)"}, {44, "FlightArea(creature,v)"}}},
        {Shape::ApplyPair, "ApplyPair", false,
         {{30, "DamageChange(v,w)"}, {42, "IncomeChange(v,w)"}}},
        {Shape::ApplyPairArea, "ApplyPairArea", false,
         {{30, "DamageChangeArea(creature,v,w)"}, {42, "IncomeChangeArea(creature,v,w)"}}},
        {Shape::ApplyCaster, "ApplyCaster", false, {{40, "AcceptsCaster(player,v)"}}},
        {Shape::ApplyCasterArea, "ApplyCasterArea", false,
         {{40, "AcceptsCasterArea(player,creature,v)"}}},
        {Shape::ApplyPlayerIncome, "ApplyPlayerIncome", false,
         {{42, "PlayerIncomeChange(player,v,w)"}}},
        {Shape::ApplyCost, "ApplyCost", false, {{39, "CostChange(spell,cost)"}}},
    };
    return table;
}

// Every answer hook of the recording spell answers 1 (veto), so a walk gives 1 exactly when
// the code reaches an answer, and 2 for events and codes the walk does not map.
const std::map<std::string, bool> kIsAnswer = {
    {"HasExtraMove", true},     {"AllowRecruiting", true}, {"AllowDeath", true},
    {"AllowBattleRound", true}, {"OnEnterBattle", true},   {"AllowIncome", true},
    {"AllowDeathOf", true},     {"ReflectDamage", true},   {"AllowAttach", true},
    {"AllowTarget", true},      {"AllowStep", true},       {"AllowEnter", true},
    {"AllowJoin", true},        {"AllowShare", true},      {"AllowExitTo", true},
    {"AllowEnterFrom", true}};

TEST_F(RuleDispatch, EveryCodeReachesItsOperationInEveryWalk) {
    // Names() runs here while argSpell is still null, so this spell's own map lacks its name. That
    // does no harm, because Run calls Names() again once the pointer is set, and the spell under
    // test gets the full map.
    argSpell = std::make_unique<RecordingSpell>(argLog, Names());
    for (const ShapeCase& sc : ShapeTable()) {
        // Starts one below the first code and ends one past the last, so both neighbours of the
        // valid range are tried as well. Neither is in the table, so both must call nothing.
        for (RuleCode code = -1; code <= kRuleCodeCount; ++code) {
            SCOPED_TRACE(std::string(sc.name) + " code " + std::to_string(code));
            auto [calls, answer] = Run(sc.shape, code);
            auto it = sc.calls.find(code);
            if (it == sc.calls.end()) {
                // The streamed text is evaluated only when the expectation fails, that is when
                // there is a first call to show; front() is not reached on an empty vector.
                EXPECT_TRUE(calls.empty()) << calls.front();
                if (sc.answers) {
                    EXPECT_EQ(answer, kRuleNoObjection);
                }
                continue;
            }
            // An assertion rather than an expectation, because the next line indexes the vector.
            // It also catches a walk that calls the right hook twice.
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], it->second);
            if (sc.answers) {
                // Cuts the expected line at the bracket to get the bare hook name:
                // "AllowJoin(creature,group)" becomes "AllowJoin". That name is in kIsAnswer, so a
                // veto is expected; "OnKill" is not, so no objection is.
                const std::string op = it->second.substr(0, it->second.find('('));
                EXPECT_EQ(answer, kIsAnswer.count(op) ? kRuleVeto : kRuleNoObjection);
            }
        }
    }
}

}  // namespace
