/*
 * Gives each test a small world in which spells, hosts and the board write what happens to them
 * into one shared journal, so that tests can compare the order of calls. The fixture installs the
 * board as the duel services, and rules code that asks for players, groups or creatures is
 * answered from plain vectors that the test fills. Test spells carry callbacks, through which a
 * test can change lists in the middle of a walk. Hosts belong to the fixture, while spells belong
 * to the lists that count them.
 */
#pragma once
// A small stand-in board for the rules tests: players with active lists, squares, groups
// and creatures as plain spell hosts, and a duel window that records what it was asked.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/rules/duel_services.h"
#include "game/rules/global_spells.h"
#include "game/rules/spell.h"

namespace rules_test {

// The journal that spells and the board write into, in call order.
using Journal = std::vector<std::string>;

class FakeHost : public CSpellHost {
public:
    explicit FakeHost(std::string name) : m_name(std::move(name)) {}
    // Only adds the spell to this host's list. It does not set the spell's target, so a test that
    // later takes the spell out of play by way of its host also calls SetTarget.
    void Attach(CSpell* spell) { AppendAttached(spell); }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// The rules never look inside these; the casts only give them the right pointer types.
class FakeSquare : public FakeHost {
public:
    using FakeHost::FakeHost;
    CSquare* AsSquare() override { return reinterpret_cast<CSquare*>(this); }
    bool structure = false;
    int state = 1;  // animation state word
};

class FakeGroup;

class FakeCreature : public FakeHost {
public:
    using FakeHost::FakeHost;
    CCreature* AsCreature() override { return reinterpret_cast<CCreature*>(this); }
    // Membership is stored on both sides and neither follows the other: GetCreatureGroup reads
    // this pointer, GetGroupMembers reads the group's vector. A test that needs both directions
    // has to set both.
    FakeGroup* group = nullptr;
    int hitPoints = 10;
};

class FakeGroup : public FakeHost {
public:
    using FakeHost::FakeHost;
    CGroup* AsGroup() override { return reinterpret_cast<CGroup*>(this); }
    std::vector<FakeCreature*> members;
    FakeSquare* square = nullptr;
};

// Its address serves as the player's identity in the rules. The active list is deleted by the
// fixture's destructor, so a test that deletes it earlier must set the pointer to null.
struct FakePlayer {
    CSpellList* active = nullptr;
    std::vector<FakeGroup*> groups;
    CPlayer* Id() { return reinterpret_cast<CPlayer*>(this); }
    void AddActive(CSpell* spell) {
        if (!active) {
            active = new CSpellList(spell);
        } else {
            active->Append(spell);
        }
    }
    // Looks at the first node that holds the spell. A spell that is not in the list gives false as
    // well, so the result alone does not prove that the spell is still active.
    bool IsMarked(CSpell* spell) const {
        for (CSpellList* n = active; n; n = n->GetNext()) {
            if (n->GetSpell() == spell) return n->IsMarked();
        }
        return false;
    }
};

// Reverses FakePlayer::Id and is valid only for pointers that came from it.
inline FakePlayer* AsFake(CPlayer* player) { return reinterpret_cast<FakePlayer*>(player); }

class FakeBoard : public CDuelServices {
public:
    explicit FakeBoard(Journal& journal) : m_journal(journal) {}

    bool boardExists = true;
    CGlobalSpells* global = nullptr;
    std::vector<FakeSquare*> squares;  // for GetFirstGroup
    // GetFirstGroup searches this vector in order, so when several groups stand on one square the
    // one added first is returned.
    std::vector<FakeGroup*> groups;
    int pumpsLeft = 0;                 // PumpForWait answers true this many times
    std::function<void()> onPump;
    std::vector<std::pair<int, int>> damage;  // TakeDamage results: (result, update result)

    bool BoardExists() override { return boardExists; }
    CGlobalSpells* GetGlobalSpells() override { return global; }
    CSpellList* GetActiveSpells(CPlayer* player) override {
        return player ? AsFake(player)->active : nullptr;
    }
    std::vector<CSpellHost*> GetPlayerGroups(CPlayer* player) override {
        std::vector<CSpellHost*> out;
        if (player) {
            for (FakeGroup* g : AsFake(player)->groups) out.push_back(g);
        }
        return out;
    }
    std::vector<CSpellHost*> GetGroupMembers(CSpellHost* group) override {
        std::vector<CSpellHost*> out;
        // The checked cast turns null, or a host of another type, into an empty result instead of
        // a bad read. GetCreatureGroup and HasStructure guard themselves in the same way.
        if (auto* g = dynamic_cast<FakeGroup*>(group)) {
            for (FakeCreature* c : g->members) out.push_back(c);
        }
        return out;
    }
    CSpellHost* GetCreatureGroup(CSpellHost* creature) override {
        auto* c = dynamic_cast<FakeCreature*>(creature);
        return c ? c->group : nullptr;
    }
    CSpellHost* GetFirstGroup(CSpellHost* square) override {
        for (FakeGroup* g : groups) {
            if (g->square == square) return g;
        }
        return nullptr;
    }
    bool HasStructure(CSpellHost* square) override {
        auto* s = dynamic_cast<FakeSquare*>(square);
        return s && s->structure;
    }
    int TakeDamage(CSpellHost* creature, int amount, bool, int mode) override {
        Record("TakeDamage", creature, std::to_string(amount) + "/" + std::to_string(mode));
        // Reads the front entry without removing it, so one pair answers all calls until the test
        // changes the vector. With an empty vector the results are 1 here and 2 from
        // UpdateCreature.
        return damage.empty() ? 1 : damage.front().first;
    }
    int UpdateCreature(CSpellHost* creature, bool) override {
        Record("UpdateCreature", creature);
        return damage.empty() ? 2 : damage.front().second;
    }
    void RedrawSquare(CSpellHost* square) override { Record("RedrawSquare", square); }
    void RefreshCreatureBar(CSpellHost* square) override { Record("RefreshCreatureBar", square); }
    void RedrawCreature(CSpellHost* creature) override { Record("RedrawCreature", creature); }
    void DropCreatureOutline(CSpellHost* creature) override {
        Record("DropCreatureOutline", creature);
    }
    void SpellLeftPlay(CSpell* spell) override { m_journal.push_back("SpellLeftPlay " + spell->GetName()); }
    std::unique_ptr<CGameSound> LoadSound(const std::string& name, int voices, int flags) override {
        m_journal.push_back("LoadSound " + name + " " + std::to_string(voices) + " " +
                            std::to_string(flags));
        return CDuelServices::LoadSound(name, voices, flags);
    }
    bool PumpForWait() override {
        m_journal.push_back("Pump");
        // The callback runs before the counter is tested, so it can still change pumpsLeft for
        // this very call, and it also runs on the call that returns false. With pumpsLeft at 2 the
        // answers are true, true, false, with three "Pump" entries.
        if (onPump) onPump();
        if (pumpsLeft <= 0) return false;
        --pumpsLeft;
        return true;
    }

private:
    // Builds lines such as "TakeDamage ogre 3/1" for a host named ogre, amount 3 and mode 1. A
    // host that is null or not a fake is written as "?".
    void Record(const std::string& what, CSpellHost* host, const std::string& extra = "") {
        auto* fake = dynamic_cast<FakeHost*>(host);
        std::string line = what + " " + (fake ? fake->Name() : std::string("?"));
        if (!extra.empty()) line += " " + extra;
        m_journal.push_back(line);
    }
    Journal& m_journal;
};

// Counts live test spells, so that tests can tell when the last list released one.
inline int& LiveSpells() {
    // A static inside an inline function is shared by all source files of the program, so the
    // count covers every test spell wherever it was made.
    static int live = 0;
    return live;
}

// A configurable test card: answers, value changes and side effects per hook.
class TestSpell : public CGroupSpell {
public:
    // The base class takes the owner before the target kind, the reverse of the order here.
    TestSpell(std::string name, int id, std::int32_t kind, std::int32_t targetKind,
              CPlayer* owner, Journal* journal = nullptr)
        : CGroupSpell(kind, owner, targetKind, false),
          m_label(std::move(name)),
          m_id(id),
          m_journal(journal) {
        ++LiveSpells();
    }
    ~TestSpell() override {
        --LiveSpells();
        // Runs in the destructor's body, when the spell's own members still exist but the live
        // count has already gone down.
        if (onDelete) onDelete();
    }

    int GetId() override { return m_id; }
    std::string GetName() override { return m_label; }
    bool IsGroupSpell() override { return IsGroupTargetKind(GetTargetKind()); }

    RuleAnswer answer = kRuleNoObjection;  // every question
    RuleAnswer targetAnswer = kRuleNoObjection;  // CheckTarget
    std::function<void(int&)> change;           // every own value hook
    std::function<void()> onAsk;                // side effect of every question or event
    std::function<void()> onDelete;
    std::function<void()> onClearAttached;

    RuleAnswer AllowIncome() override { return Ask("AllowIncome"); }
    // Goes through Ask for the journal entry and the side effect; the answer is dropped, since an
    // event has none.
    void OnTurnStart() override { Ask("OnTurnStart"); }
    RuleAnswer AllowTarget(CSpell*) override { return Ask("AllowTarget"); }
    RuleAnswer CheckTarget() override {
        Note("CheckTarget");
        return targetAnswer;
    }
    void HandDamage(int& value) override {
        Note("HandDamage");
        if (change) change(value);
    }
    void CostChange(CSpell*, CSpellCost& cost) override;
    std::function<void(CSpellCost&)> costChange;
    void ClearAttached() override {
        Note("ClearAttached");
        if (onClearAttached) onClearAttached();
        CGroupSpell::ClearAttached();
    }

private:
    RuleAnswer Ask(const char* what) {
        Note(what);
        // The side effect comes after the journal entry and before the answer is read. A callback
        // may therefore change the answer for the current question, and the spell must stay alive
        // until this method returns, even if the callback detaches it from its list.
        if (onAsk) onAsk();
        return answer;
    }
    void Note(const char* what) {
        if (m_journal) m_journal->push_back(m_label + "." + what);
    }
    std::string m_label;
    int m_id;
    Journal* m_journal;
};

// A card that is neither a minion nor a group spell (square, structure and global cards).
class PlainSpell : public CSpell {
public:
    PlainSpell(std::string name, int id, std::int32_t targetKind, CPlayer* owner = nullptr,
               Journal* journal = nullptr)
        : CSpell(kKindAlteration, targetKind, owner),
          m_label(std::move(name)),
          m_id(id),
          m_journal(journal) {
        ++LiveSpells();
    }
    ~PlainSpell() override { --LiveSpells(); }
    int GetId() override { return m_id; }
    std::string GetName() override { return m_label; }

    RuleAnswer answer = kRuleNoObjection;        // AllowTarget
    RuleAnswer targetAnswer = kRuleNoObjection;  // CheckTarget
    std::function<void(int&)> change;            // every own value hook

    RuleAnswer AllowTarget(CSpell*) override {
        if (m_journal) m_journal->push_back(m_label + ".AllowTarget");
        return answer;
    }
    RuleAnswer CheckTarget() override { return targetAnswer; }
    void HandDamage(int& value) override {
        if (change) change(value);
    }
    // Shares the callback with HandDamage, so a card changes the value in the same way whether it
    // is reached through Apply or through ApplyArea.
    void HandDamageArea(CCreature*, int& value) override {
        if (change) change(value);
    }

private:
    std::string m_label;
    int m_id;
    Journal* m_journal;
};

// The test fixture: a board with two players and the game-wide holder, installed as the
// duel services for the length of a test.
class RulesTest : public ::testing::Test {
protected:
    // The board keeps a reference to the journal, which is why the journal is declared before it.
    RulesTest() : board(journal) {
        board.global = &global;
        SetDuelServices(&board);
    }
    ~RulesTest() override {
        // Hosts first, while the board still answers; then the players' lists.
        hosts.clear();
        global.ClearPendingSpells();
        while (global.GetAttachedHead()) global.DetachSpell(global.GetAttachedHead()->GetSpell());
        for (FakePlayer* p : {&first, &second}) {
            CSpellList::DeleteChain(p->active);
            p->active = nullptr;
        }
        // The board is a member of the fixture, so it is uninstalled here, before the members are
        // destroyed and the installed pointer would dangle.
        SetDuelServices(nullptr);
    }

    // The returned pointer does not own the host. It stays valid until the fixture's destructor
    // clears the vector, or until a test does so.
    template <class T>
    T* Make(const std::string& name) {
        auto host = std::make_unique<T>(name);
        T* raw = host.get();
        hosts.push_back(std::move(host));
        return raw;
    }

    // The new spell has a count of zero and no owner in memory. It has to go into a list, or be
    // given to DiscardSpell, or it leaks and upsets the LiveSpells checks of later tests.
    TestSpell* Spell(const std::string& name, int id = 100,
                     std::int32_t targetKind = kTargetMinion,
                     std::int32_t kind = kKindAlteration, CPlayer* owner = nullptr) {
        return new TestSpell(name, id, kind, targetKind, owner, &journal);
    }
    PlainSpell* Card(const std::string& name, int id, std::int32_t targetKind,
                     CPlayer* owner = nullptr) {
        return new PlainSpell(name, id, targetKind, owner, &journal);
    }

    Journal journal;
    FakeBoard board;
    FakePlayer first, second;
    CGlobalSpells global;
    std::vector<std::unique_ptr<FakeHost>> hosts;
};

// Defined outside the class, and not to be confused with the callback costChange, which differs
// only in its first letter.
inline void TestSpell::CostChange(CSpell*, CSpellCost& cost) {
    Note("CostChange");
    if (costChange) costChange(cost);
}

}  // namespace rules_test
