/*
 * Lets the real square, player and spell code run in tests without a window or real groups and
 * creatures. The rules reach groups and creatures through the piece services, and StubPieces
 * answers from public fields that a test sets, noting many requests in a journal. RecordingDlg
 * does the same for requests to the window, and BoardSpell for questions put to a card.
 * BoardTest::Start joins them in a fixed order: old window gone, pieces reset and installed, new
 * window, players, board, random numbers. StubPieces owns the stub groups and creatures, so
 * pointers to them last until the next Start.
 */
#pragma once
// A duel window without its window, with stand-in groups and creatures that answer the
// board's questions from plain fields, for the board, structure and player tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/random.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/board_random.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

namespace board_test {

class StubGroup;

// Stands in for a CCreature without being one. The board gets its address as a CCreature pointer,
// which serves purely as a handle: it must be turned back with Stub() before use, and reading it
// as a real CCreature would be undefined behaviour.
class StubCreature : public CSpellHost {
public:
    explicit StubCreature(std::string name) : name(std::move(name)) {}
    CCreature* AsCreature() override { return reinterpret_cast<CCreature*>(this); }
    // Adds to the attached list without asking accepts or alive. The accepts test is made earlier,
    // in StubPieces::CanReceiveSpell.
    void Attach(CSpell* spell) { AppendAttached(spell); }
    std::string name;
    bool monster = false;
    bool alive = true;
    bool accepts = true;  // CanReceiveSpell
    // Must agree with the group's members list. NewStub, Merge and AddMember update both sides;
    // MakeRecruit sets just this pointer, and AddMember is what enters a creature in members.
    StubGroup* group = nullptr;
};

// The group's counterpart of StubCreature, handed out as a CGroup handle on the same terms. The
// enter, share and join questions are answered from fields, so spells attached to the group don't
// affect them; other codes go to the normal CSpellHost handling.
class StubGroup : public CSpellHost {
public:
    explicit StubGroup(std::string name) : name(std::move(name)) {}
    CGroup* AsGroup() override { return reinterpret_cast<CGroup*>(this); }
    CGroup* Id() { return reinterpret_cast<CGroup*>(this); }
    void Attach(CSpell* spell) { AppendAttached(spell); }
    // Codes 24 (enter) and 27 (share) of the group.
    RuleAnswer QueryA3(RuleCode code, CSpellHost* a) override {
        return code == kCodeAllowEnter ? enter : CSpellHost::QueryA3(code, a);
    }
    RuleAnswer QueryA(RuleCode code, CCreature* a) override {
        if (code == kCodeAllowShare) return share;
        if (code == kCodeAllowJoin) return join;
        return CSpellHost::QueryA(code, a);
    }
    // Dead creatures stay in members, so size limits and strength go by this count and not by
    // members.size().
    int Living() const {
        return static_cast<int>(std::count_if(members.begin(), members.end(),
                                              [](StubCreature* c) { return c->alive; }));
    }

    std::string name;
    CPlayer* owner = nullptr;
    // Null after NewStub. The board fills it in through SetGroupSquare.
    CSquare* square = nullptr;
    std::vector<StubCreature*> members;
    bool monsterGroup = false;
    CSquare* origin = nullptr;  // motion; both null when not moving
    CSquare* destination = nullptr;
    RuleAnswer enter = kRuleNoObjection;
    RuleAnswer share = kRuleNoObjection;
    RuleAnswer join = kRuleNoObjection;
    bool acceptsGroupSpells = true;  // CanBeTargeted
    bool extraMove = false;
    bool monsterStep = false;  // MoveTowardTarget chooses a step
    int combatWord = 1;
};

// Undoes AsGroup, AsCreature and Id. A null handle gives a null pointer, so callers that allow
// null have to check before using the result.
inline StubGroup* Stub(CGroup* group) { return reinterpret_cast<StubGroup*>(group); }
inline StubCreature* Stub(CCreature* creature) { return reinterpret_cast<StubCreature*>(creature); }

// Groups and creatures as the board sees them, with a journal of what it asked them to do.
class StubPieces : public CPieceServices {
public:
    std::vector<std::string> journal;
    // Held by unique_ptr so that a stub's address, which is also its handle, stays the same when
    // the vector grows. DeleteGroup only writes to the journal, so a test can still look at a
    // deleted group until Reset.
    std::vector<std::unique_ptr<StubGroup>> groups;
    std::vector<std::unique_ptr<StubCreature>> creatures;
    std::function<void(CGroup*, CGroup*)> onBattle;
    std::function<CSpell*(int, CPlayer*)> cardFactory;
    std::function<CSpell*(int, CPlayer*)> trainingEffect;
    // Set to false to make NewGroup fail. Reset leaves this and cardFactory alone, so both keep
    // their values when a test calls Start again.
    bool makeGroups = true;
    RuleAnswer newGroupJoin = kRuleNoObjection;

    // Forgets the previous duel's pieces (while no board exists).
    void Reset() {
        journal.clear();
        groups.clear();
        creatures.clear();
        recruits.clear();
        onBattle = nullptr;
        // These point into the groups just destroyed; left set, GetBattleGroups would hand out
        // dangling handles.
        battleA = battleB = nullptr;
        newGroupJoin = kRuleNoObjection;
        trainingEffect = nullptr;
    }

    // Makes a group with numbered creatures, so "band" with two members gets band.0 and band.1. A
    // non-null owner has the group added to its list, but no square is set: Place or the board
    // does that.
    StubGroup* NewStub(const std::string& name, CPlayer* owner, int members = 1) {
        groups.push_back(std::make_unique<StubGroup>(name));
        StubGroup* g = groups.back().get();
        g->owner = owner;
        for (int i = 0; i < members; ++i) {
            creatures.push_back(std::make_unique<StubCreature>(name + "." + std::to_string(i)));
            creatures.back()->group = g;
            g->members.push_back(creatures.back().get());
        }
        if (owner) owner->AddGroup(g->Id());
        return g;
    }

    CSpellHost* GroupHost(CGroup* group) override { return Stub(group); }
    // Null is allowed here and in GetGroupSquare, as the board may ask about an empty place; most
    // other calls need a real group.
    CPlayer* GetGroupOwner(CGroup* group) override { return group ? Stub(group)->owner : nullptr; }
    void SetGroupOwner(CGroup* group, CPlayer* owner) override { Stub(group)->owner = owner; }
    CSquare* GetGroupSquare(CGroup* group) override { return group ? Stub(group)->square : nullptr; }
    void SetGroupSquare(CGroup* group, CSquare* square) override { Stub(group)->square = square; }
    std::vector<CCreature*> GetMembers(CGroup* group) override {
        std::vector<CCreature*> out;
        // Includes dead members, unlike CountMembers, so callers have to ask IsAlive themselves.
        for (StubCreature* c : Stub(group)->members) out.push_back(c->AsCreature());
        return out;
    }
    int CountMembers(CGroup* group) override { return Stub(group)->Living(); }
    bool IsMonsterGroup(CGroup* group) override { return Stub(group)->monsterGroup; }
    // Which group keeps a square: a standing one; else by members (same owner) or edge.
    CGroup* Stronger(CGroup* a, CGroup* b) override {
        if (!a) return b;
        if (!b) return a;
        if (!Moving(a)) return a;
        if (!Moving(b)) return b;
        // Both groups are moving at this point. With one owner, b wins only with strictly more
        // living members: 2 against 3 gives b, 3 against 3 keeps a. With different owners, a wins
        // if its owner has the edge, otherwise b, also when a has no owner.
        if (Stub(a)->owner == Stub(b)->owner) return Stub(b)->Living() > Stub(a)->Living() ? b : a;
        return Stub(a)->owner && Stub(a)->owner->HasEdge() ? a : b;
    }
    CSquare* GetMotionOrigin(CGroup* group) override {
        // Without a motion, origin and destination both fall back to the current square, which is
        // how Moving sees a standing group.
        return Stub(group)->origin ? Stub(group)->origin : Stub(group)->square;
    }
    CSquare* GetMotionDestination(CGroup* group) override {
        return Stub(group)->destination ? Stub(group)->destination : Stub(group)->square;
    }
    void SetDestination(CGroup* group, CSquare* square) override {
        // The origin is kept from the first call, so choosing another destination before the step
        // still starts from the square the group stands on.
        if (!Stub(group)->origin) Stub(group)->origin = Stub(group)->square;
        Stub(group)->destination = square;
    }
    void StopMotion(CGroup* group) override {
        Stub(group)->origin = nullptr;
        Stub(group)->destination = nullptr;
    }
    // The step's rules as the group code asks them; refused steps go back to the origin.
    void AnimateMovement(CGroup* group) override {
        StubGroup* g = Stub(group);
        CSquare* from = GetMotionOrigin(group);
        CSquare* to = GetMotionDestination(group);
        journal.push_back("animate " + g->name);
        if (from == to || !RulePasses(from->QueryAB2(kCodeAllowExitTo, group, to)) ||
            !RulePasses(to->QueryAB2(kCodeAllowEnterFrom, group, from)) ||
            !RulePasses(g->enter)) {
            DoBounceAnimation(group);
            return;
        }
        // Leaves the old square before joining the new one, so the group is not listed on two
        // squares at once.
        if (g->square) g->square->RemoveGroup(group);
        to->AddGroup(group);
        // Clears the motion last; with the old origin still set, Moving would report the arrived
        // group as under way.
        StopMotion(group);
    }
    void DoBounceAnimation(CGroup* group) override {
        journal.push_back("bounce " + Stub(group)->name);
        StopMotion(group);
    }
    bool Merge(CGroup* from, CGroup* into) override {
        StubGroup* f = Stub(from);
        StubGroup* t = Stub(into);
        // Eight living members is the limit: 5 and 3 merge, 5 and 4 are refused with both groups
        // unchanged. Dead creatures don't count but move over with the rest.
        if (f->Living() + t->Living() > 8) return false;
        journal.push_back("merge " + f->name + " into " + t->name);
        for (StubCreature* c : f->members) {
            c->group = t;
            t->members.push_back(c);
        }
        // Empties the source so that no creature is in two groups. The group itself remains;
        // removing it is up to the caller.
        f->members.clear();
        return true;
    }
    bool CanBeTargeted(CGroup* group, bool, CSpell*, int) override {
        return Stub(group)->acceptsGroupSpells;
    }
    // Accepts without attaching or keeping the spell, so whoever cast it still has to dispose of
    // it.
    bool ReceiveSpell(CGroup* group, CSpell*) override {
        journal.push_back("receive " + Stub(group)->name);
        return true;
    }
    void DeleteGroup(CGroup* group) override { journal.push_back("delete " + Stub(group)->name); }
    void DeleteSpriteStrip(CGroup*) override {}
    void TurnUpdate(CGroup* group) override { journal.push_back("turn " + Stub(group)->name); }
    bool HasExtraMove(CGroup* group) override { return Stub(group)->extraMove; }
    void ApplyMemberEffects(CGroup* group) override {
        journal.push_back("effects " + Stub(group)->name);
    }
    bool MoveTowardTarget(CGroup* group) override { return Stub(group)->monsterStep; }
    int GetCombatWord(CGroup* group) override { return Stub(group)->combatWord; }
    void FightBattle(CGroup* a, CGroup* b) override {
        journal.push_back("battle " + Stub(a)->name + " " + Stub(b)->name);
        // A battle has no outcome of its own. A test that needs losses sets onBattle and marks the
        // dead there.
        if (onBattle) onBattle(a, b);
    }
    bool GetBattleGroups(CGroup*& a, CGroup*& b) override {
        // Both outputs are written even when the result is false, so a caller may see one group
        // and one null.
        a = battleA;
        b = battleB;
        return a && b;
    }
    void NextSpriteFrame(CGroup* group, int state) override {
        journal.push_back("tick " + Stub(group)->name + " " + std::to_string(state));
    }
    CGroup* NewGroup(CPlayer* owner, CSquare*) override {
        if (!makeGroups) return nullptr;
        // The new group is empty and on the owner's list but on no square; the square argument is
        // ignored, so the caller has to place it.
        StubGroup* g = NewStub("new", owner, 0);
        g->join = newGroupJoin;
        return g->Id();
    }
    bool AddMember(CGroup* group, CCreature* creature, int) override {
        StubGroup* g = Stub(group);
        // Dead members take no room: a group of seven living and two dead accepts one more.
        if (g->Living() >= 8) return false;
        Stub(creature)->group = g;
        g->members.push_back(Stub(creature));
        return true;
    }
    CGroup* MakeCreatureHolder(CPlayer* owner, CSquare* square, CCreature* creature) override {
        // Created with a null owner so that NewStub does not enter the holder in the player's
        // group list; the owner is set afterwards. The square is likewise set on the holder alone,
        // so the square does not list it as a group.
        StubGroup* holder = NewStub("holder", nullptr, 0);
        holder->owner = owner;
        holder->square = square;
        holder->members.push_back(Stub(creature));
        Stub(creature)->group = holder;
        return holder->Id();
    }
    CSpellHost* CreatureHost(CCreature* creature) override { return Stub(creature); }
    CGroup* GetCreatureGroup(CCreature* creature) override {
        return Stub(creature)->group ? Stub(creature)->group->Id() : nullptr;
    }
    bool IsMonster(CCreature* creature) override { return Stub(creature)->monster; }
    bool IsAlive(CCreature* creature) override { return Stub(creature)->alive; }
    CCreature* MakeRecruit(const CRecruitValues& values) override {
        recruits.push_back(values);
        creatures.push_back(std::make_unique<StubCreature>("recruit"));
        // A recruit may come without a group. With one, it points to the group but is not yet
        // among its members.
        creatures.back()->group = values.group ? Stub(values.group) : nullptr;
        return creatures.back()->AsCreature();
    }
    bool CanReceiveSpell(CCreature* creature, bool, CSpell* spell, bool) override {
        if (!Stub(creature)->accepts) return false;
        // The target is set only on acceptance; a refusal leaves the spell as it was.
        spell->SetTarget(Stub(creature));
        return true;
    }
    void AttachSpell(CCreature* creature, CSpell* spell) override {
        Stub(creature)->Attach(spell);
    }
    CSpell* MakeTrainingEffect(int nation, CPlayer* owner) override {
        return trainingEffect ? trainingEffect(nation, owner) : nullptr;
    }
    CSpell* CreateSpell(int id, CPlayer* owner) override {
        return cardFactory ? cardFactory(id, owner) : nullptr;
    }

    std::vector<CRecruitValues> recruits;
    CGroup* battleA = nullptr;
    CGroup* battleB = nullptr;

private:
    // True only when a destination other than the origin is set, since both getters fall back to
    // the same square.
    bool Moving(CGroup* g) { return GetMotionOrigin(g) != GetMotionDestination(g); }
};

// A card with an id whose questions and target checks answer as set.
class BoardSpell : public CGroupSpell {
public:
    BoardSpell(std::string label, int id, std::int32_t targetKind, CPlayer* owner,
               std::int32_t kind = kKindAlteration, bool oneMember = false)
        : CGroupSpell(kind, owner, targetKind, oneMember), m_id(id) {
        SetName(std::move(label));
    }
    int GetId() override { return m_id; }
    int GetTerrainType() override { return terrainType; }
    // These overrides return fields that start at no objection, so a new spell influences no rule
    // until a test changes a field. Changes made after the cast take effect at the next question.
    RuleAnswer CheckTarget() override { return targetAnswer; }
    RuleAnswer AllowRecruiting() override { return allowRecruiting; }
    RuleAnswer AllowIncome() override { return allowIncome; }
    RuleAnswer AllowAttach(CSpell*) override { return allowAttach; }
    RuleAnswer AllowTarget(CSpell*) override { return allowTarget; }
    RuleAnswer AllowExitTo(CGroup*, CSquare*) override { return allowExit; }
    RuleAnswer AllowEnterFrom(CGroup*, CSquare*) override { return allowEnterFrom; }
    // Adds to the running value and doesn't replace it, so bonuses from several spells sum up.
    void RecruitCount(int& value) override { value += recruitCountBonus; }
    void RecruitRate(int& value) override { value += recruitRateBonus; }
    void IncomeChange(int& income, int&) override {
        // The check is needed because calling an empty std::function throws. Both income hooks
        // share this function and pass it the first amount only.
        if (incomeChange) incomeChange(income);
    }
    void PlayerIncomeChange(CPlayer*, int& income, int&) override {
        if (incomeChange) incomeChange(income);
    }
    void Cast() override { ++casts; }
    void OnStructureOwnerChanged() override { ++ownerChanges; }
    void OnStructureCaptured() override { ++captures; }
    void OnSpellCast(CSpellHost*) override { ++castEvents; }
    // Copies just what the constructor takes: name, id, target kind, owner, kind and the
    // one-member flag. Answers and counters start afresh, so a test that wants a copy to answer
    // differently sets it through clones, which doesn't own the copies.
    CSpell* Clone() override {
        auto* copy =
            new BoardSpell(GetName(), m_id, GetTargetKind(), GetOwner(), GetKind(), IsOneMember());
        clones.push_back(copy);
        return copy;
    }
    // Decided by the target kind, since every BoardSpell derives from CGroupSpell, even one aimed
    // at a plain square.
    bool IsGroupSpell() override { return IsGroupTargetKind(GetTargetKind()); }

    int terrainType = 0;
    RuleAnswer targetAnswer = kRuleNoObjection;
    RuleAnswer allowRecruiting = kRuleNoObjection;
    RuleAnswer allowIncome = kRuleNoObjection;
    RuleAnswer allowAttach = kRuleNoObjection;
    RuleAnswer allowTarget = kRuleNoObjection;
    RuleAnswer allowExit = kRuleNoObjection;
    RuleAnswer allowEnterFrom = kRuleNoObjection;
    int recruitCountBonus = 0;
    int recruitRateBonus = 0;
    std::function<void(int&)> incomeChange;
    int casts = 0;
    int castEvents = 0;
    int ownerChanges = 0;
    int captures = 0;
    std::vector<BoardSpell*> clones;

private:
    int m_id;
};

// A recruit button that remembers where it was shown.
class RecordingView : public CRecruitView {
public:
    explicit RecordingView(int nation) : nation(nation) {}
    void Show(int x, int y) override {
        shown = true;
        place = {x, y};
    }
    // Leaves place alone, so the last position can still be read after hiding.
    void Hide() override { shown = false; }
    int nation;
    bool shown = false;
    plat::Point place{-1, -1};
};

// The duel window object, recording what the board asked of the window.
class RecordingDlg : public CMageDlg {
public:
    std::function<int(CStructure*)> chooseMana;
    int manaAsks = 0;
    int repaints = 0;
    CSquare* barSquare = nullptr;  // the square the creature bar shows
    CSquare* selected = nullptr;
    std::vector<std::string> messages;
    std::vector<std::pair<CSpell*, int>> cardPlaces;

    int ChooseMana(CStructure* structure) override {
        ++manaAsks;
        // Without a chooser the answer is -1; manaAsks has counted the question either way.
        return chooseMana ? chooseMana(structure) : -1;
    }
    void RepaintNow() override { ++repaints; }
    // Null is ruled out first because barSquare starts as null, and a missing square would
    // otherwise count as shown.
    bool CreatureBarShows(CSquare* square) override { return square && square == barSquare; }
    void HideCreatureBarGroup(CSquare* square) override {
        if (square == barSquare) barSquare = nullptr;
    }
    void ShowSquareOnBar(CSquare* square) override { barSquare = square; }
    CSquare* GetSelectedSquare() override { return selected; }
    void ClearSelectedSquare() override { selected = nullptr; }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        // Stored with the caption in front although it is the second argument, so expected texts
        // read "caption: text".
        messages.push_back(caption + ": " + text);
    }
    void PlaceCardPicture(CSpell* spell, int x, int) override { cardPlaces.emplace_back(spell, x); }
    std::unique_ptr<CRecruitView> MakeRecruitButton(CStructure*, int nation) override {
        return std::make_unique<RecordingView>(nation);
    }
};

// The duel window object with three players and an empty board, installed with stub pieces.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }
    void TearDown() override {
        // The window goes first, while the piece services are still installed, so whatever its
        // teardown asks about groups still finds them. The global hooks are cleared after that so
        // nothing carries over to the next test.
        holder.reset();
        ReleaseMageDlg();
        SetPieceServices(nullptr);
        SetGameDrawWatcher({});
        Global::DeleteGameRandom();
    }

    // A fresh duel seen from the first seat's computer or the second's.
    void Start(bool localFirst) {
        holder.reset();
        ReleaseMageDlg();
        // Has to wait until the old window is gone, as its board holds raw handles to the stubs
        // destroyed here.
        pieces.Reset();
        SetPieceServices(&pieces);
        holder = std::make_unique<RecordingDlg>();
        dlg = holder.get();
        SetDuelServices(dlg);
        // Set before the players and the board are created, so both are built for the chosen seat.
        dlg->SetLocalIsFirstSeat(localFirst);
        dlg->CreatePlayers();
        dlg->GetFirstSeat()->LoadGroupSprites(1);
        dlg->GetSecondSeat()->LoadGroupSprites(2);
        dlg->GetNeutralPlayer()->LoadGroupSprites(0);
        dlg->SetEdgePlayer(dlg->GetFirstSeat());
        dlg->CreateBoard();
        // The fixed seed gives each Start the same sequence of random numbers, so results don't
        // depend on which cases ran before.
        Global::CreateGameRandom(4711);
    }

    CSquareGrid& Grid() { return *dlg->GetGrid(); }
    // The square at canonical (x, y).
    CSquare* At(int x, int y) { return Grid().GetCanonicalSquare(x, y); }
    CPlayer* First() { return dlg->GetFirstSeat(); }
    CPlayer* Second() { return dlg->GetSecondSeat(); }
    CPlayer* Neutral() { return dlg->GetNeutralPlayer(); }

    // A group of the owner standing on the square.
    StubGroup* Place(const std::string& name, CPlayer* owner, CSquare* square, int members = 1) {
        StubGroup* g = pieces.NewStub(name, owner, members);
        // Goes through the square's real AddGroup, so its rules for arriving groups apply; a
        // second group placed on the same square is not simply put beside the first.
        square->AddGroup(g->Id());
        return g;
    }
    // A spell attached to the square directly (as if it had resolved there).
    BoardSpell* Attach(CSquare* square, const std::string& name, int id, CPlayer* owner = nullptr,
                       std::int32_t targetKind = kTargetSquare) {
        // The owner is passed on as given, so the default makes a spell without an owner. The cast
        // skips CastHelperSpell and its admission checks, which lets a test set up squares
        // quickly.
        auto* spell = new BoardSpell(name, id, targetKind, owner);
        spell->SetTargetSquare(square);
        EXPECT_TRUE(square->CastSpellHere(spell));
        // Returned so that a test can change its answers afterwards, as in
        // Attach(...)->allowTarget = kRuleVeto.
        return spell;
    }

    // Declared before holder so that it is destroyed after it: the window's board refers to these
    // pieces to the end.
    StubPieces pieces;
    std::unique_ptr<RecordingDlg> holder;
    // A plain copy of holder's pointer, replaced on each Start; holder is the owner.
    RecordingDlg* dlg = nullptr;
};

}  // namespace board_test
