/*
 * Plays scripted card cases on a live duel object and reports what went wrong. CaseRunner::Run
 * builds a fresh duel for one local seat, hands a CardDuel to each step's action, and stores a
 * dump and a hash of the duel after each step; RunCase repeats this per seat and compares the
 * dumps. Inside a step, casts and moves are queued, and EndTurn resolves them, casts before moves.
 * The duel object, piece services, clock mode and game random are global, so Run sets them up and
 * takes them down in a fixed order and runs cannot overlap.
 */
#include "card_harness.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "common/random.h"
#include "game/duel/duel_state.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/board_pieces.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"
#include "game/rules/terrain.h"
#include "game/rules/board_types.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"

namespace card_harness {

namespace {

// Measured with plat::nowMs(), which Run has put in virtual mode before the first step, so this is
// 600000 ms of that clock.
constexpr std::int64_t kStepClockLimitMs = 10 * 60 * 1000;
// The test is "greater than", so message 1000001 of a step is the one that trips the watchdog.
constexpr long kStepMessageLimit = 1000000;
// Mana enough for any card's cost.
constexpr int kCastMana = 1000;

// The real pieces, with the case's own cards asked before the installed factory.
class CHarnessPieces : public CBoardPieces {
public:
    // The factory is borrowed and must outlive this object.
    CHarnessPieces(CPieceServices* factory, std::function<CSpell*(int, CPlayer*)> cards)
        : m_factory(factory), m_cards(std::move(cards)) {}
    // A case's maker returns null for ids it does not know, and those fall through to the factory.
    // It is asked first, so it can also stand in for a real card by answering to that card's id.
    CSpell* CreateSpell(int id, CPlayer* owner) override {
        if (m_cards) {
            if (CSpell* spell = m_cards(id, owner)) return spell;
        }
        // The comparison with this keeps the call from recursing without end if the object were
        // given itself as its factory.
        return m_factory && m_factory != this ? m_factory->CreateSpell(id, owner) : nullptr;
    }

private:
    CPieceServices* m_factory;
    std::function<CSpell*(int, CPlayer*)> m_cards;
};

// Counts the messages of a step and stops a step that runs away.
class CWatchdogApp : public plat::App {
public:
    // Called before each step, so both limits count per step. Clearing the reason also lets the
    // watchdog trip again.
    void Arm() {
        m_messages = 0;
        m_start = plat::nowMs();
        m_reason.clear();
    }
    // While a reason is set nothing trips again, so a step gets at most one quit from here however
    // many messages follow. The message still goes on to the base class.
    bool preTranslateMessage(plat::Message& m) override {
        ++m_messages;
        if (m_reason.empty()) {
            if (m_messages > kStepMessageLimit) {
                Trip("more than a million messages");
            } else if (plat::nowMs() - m_start > kStepClockLimitMs) {
                Trip("more than 10 minutes of the clock");
            }
        }
        return plat::App::preTranslateMessage(m);
    }
    const std::string& Reason() const { return m_reason; }
    std::int64_t Start() const { return m_start; }

private:
    // The posted quit ends the message loop of the step, and the reason stays behind for Run to
    // report and for preTranslateMessage to see that it has already tripped.
    void Trip(const char* why) {
        m_reason = why;
        plat::postQuitMessage(0);
    }
    long m_messages = 0;
    std::int64_t m_start = 0;
    std::string m_reason;
};

// The kit's ward for the members a way of dying spares: it crosses water and flies.
constexpr int kKitWard = 900201;
class CKitWard final : public CMinionSpell {
public:
    explicit CKitWard(CPlayer* owner) : CMinionSpell(kKindAlteration, owner, kTargetMinion) {
        SetName("Kit Ward");
        SetVisible(false);
    }
    int GetId() override { return kKitWard; }
    // The hook answers by overwriting the value passed in, whatever it held before.
    void WaterCrossing(int& value) override { value = 1; }
    void Flight(int& value) override { value = 1; }
    CSpell* Clone() override { return new CKitWard(GetOwner()); }
};

// Marked entries do not count as in force. The guard is held for the whole walk over the attached
// list.
bool CarriesInForce(CCreature* creature, int id) {
    CSpellList::WalkGuard guard;
    for (CSpellList* n = creature->GetAttachedSpells(); n; n = n->GetNext()) {
        if (!n->IsMarked() && n->GetSpell() && n->GetSpell()->GetId() == id) return true;
    }
    return false;
}

// Compares addresses only and never reads through the creature pointer, so Kill may pass a member
// that has been freed by then. A null group holds nobody.
bool Holds(CGroup* group, const CCreature* creature) {
    for (CCreature* m = group ? group->GetFirstMember() : nullptr; m; m = m->GetNext()) {
        if (m == creature) return true;
    }
    return false;
}

// A static inside the function is built on first use, so cases can register from static
// initialisers of other source files whatever order those run in.
std::map<std::string, CaseMaker>& Registry() {
    static std::map<std::string, CaseMaker> cases;
    return cases;
}

// A newline at the end of the text adds no empty last line, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Profession, nation, missile and strikes keep the defaults of MemberSpec.
MemberSpec Warrior(int hand, int hitPoints, int armor, int level) {
    MemberSpec m;
    m.hand = hand;
    m.hitPoints = hitPoints;
    m.armor = armor;
    m.level = level;
    return m;
}

// Profession 2 is the value Group() tests to build a CArcherRecruit; every other value becomes a
// warrior.
MemberSpec Archer(int missile, int hitPoints, int armor, int level) {
    MemberSpec m;
    m.profession = 2;
    m.nation = 8;
    m.hand = 0;
    m.missile = missile;
    m.hitPoints = hitPoints;
    m.armor = armor;
    m.level = level;
    return m;
}

// ---- The duel of a run ----

CMageDlg& CardDuel::Dlg() { return *GetMageDlg(); }

CPlayer* CardDuel::Player(Seat seat) {
    switch (seat) {
        case Seat::First:
            return Dlg().GetFirstSeat();
        case Seat::Second:
            return Dlg().GetSecondSeat();
        case Seat::Neutral:
            return Dlg().GetNeutralPlayer();
    }
    return nullptr;
}

// Uses the grid's canonical lookup, so a step can name its squares once and run for either local
// seat. Null when there is no grid yet.
CSquare* CardDuel::At(int cx, int cy) {
    CSquareGrid* grid = Dlg().GetGrid();
    return grid ? grid->GetCanonicalSquare(cx, cy) : nullptr;
}

CGroup* CardDuel::GroupAt(int cx, int cy) {
    CSquare* square = At(cx, cy);
    return square ? square->GetGroup() : nullptr;
}

CCreature* CardDuel::Member(int cx, int cy, int index) {
    CGroup* group = GroupAt(cx, cy);
    return group ? group->GetMemberAt(index) : nullptr;
}

// Puts the terrain down at once as a helper spell of the neutral player, without queuing an order
// or waiting for EndTurn.
void CardDuel::Terrain(int cx, int cy, int chanceKind) {
    CSquare* square = At(cx, cy);
    CSpell* terrain = MakeTerrain(chanceKind, Player(Seat::Neutral), false);
    // Either one can be missing. A terrain spell that was made but has no square to go to is still
    // ours to discard.
    if (!square || !terrain) {
        if (terrain) DiscardSpell(terrain);
        Check(false, "terrain " + std::to_string(chanceKind) + " at " + std::to_string(cx) + "," +
                         std::to_string(cy));
        return;
    }
    terrain->SetTargetSquare(square);
    // A refused helper spell has not been taken over by the duel, so it is discarded here.
    if (!Dlg().CastHelperSpell(nullptr, terrain, true, true, false, false)) {
        DiscardSpell(terrain);
        Check(false, "terrain refused at " + std::to_string(cx) + "," + std::to_string(cy));
    }
}

// A neutral town is placed with a null owner, whereas Castle passes the neutral player object.
void CardDuel::Town(int cx, int cy, Seat owner) {
    if (CSquare* square = At(cx, cy)) {
        Dlg().PlaceTown(square, owner == Seat::Neutral ? nullptr : Player(owner));
    }
    Dlg().ResetStructureChanges();
}

void CardDuel::Castle(int cx, int cy, Seat owner) {
    if (CSquare* square = At(cx, cy)) {
        square->AddStructure(kStructureCastle, Player(owner));
    }
    Dlg().ResetStructureChanges();
}

// Builds the group directly on the square, so it stands there at once. Members are added in the
// order given, which is the order the memberIndex arguments count in as long as none is refused.
CGroup* CardDuel::Group(Seat owner, int cx, int cy, const std::vector<MemberSpec>& members) {
    CSquare* square = At(cx, cy);
    if (!square) return nullptr;
    CPlayer* player = Player(owner);
    auto* group = new CGroup(player, square, 0);
    square->AddGroup(group);
    for (const MemberSpec& m : members) {
        CCreature* creature = nullptr;
        if (m.profession == 2) {
            creature = new CArcherRecruit(player, group, m.hand, m.missile, m.hitPoints, m.armor,
                                          m.strikes, m.level, m.nation);
        } else {
            creature = new CWarriorRecruit(player, group, m.hand, m.missile, m.hitPoints, m.armor,
                                           m.strikes, m.level, m.nation);
        }
        // A refused member still belongs to the caller and is deleted here; the group goes on with
        // the others and the step records a failure.
        if (!group->AddMember(creature, -1)) {
            delete creature;
            Check(false, "member refused by its group");
        }
    }
    return group;
}

void CardDuel::SetEdge(Seat seat) { Dlg().SetEdgePlayer(Player(seat)); }

// The -1 passed as target kind makes EndTurn look up the card's own kind.
void CardDuel::Cast(Seat caster, int cardId, int cx, int cy, int memberIndex, int castTime) {
    CastRaw(caster, cardId, -1, cx, cy, memberIndex, castTime);
}

void CardDuel::CastGlobal(Seat caster, int cardId, int castTime) {
    CastRaw(caster, cardId, -1, -1, -1, -1, castTime);
}

// Queues the order for EndTurn, and when the caster is the local seat also casts the card right
// away. The targetKind argument affects only the queued order; the local cast uses the card's own
// kind. When the other seat casts, m_lastLocalCast keeps the answer of the last local cast.
void CardDuel::CastRaw(Seat caster, int cardId, int targetKind, int cx, int cy, int memberIndex,
                       int castTime) {
    // Queued before the local cast is tried, and it stays queued if that cast is refused. The turn
    // resolution therefore meets the same order in both seats' runs.
    m_orders.push_back({caster, cardId, targetKind, cx, cy, memberIndex, castTime});
    if (static_cast<int>(caster) != m_localSeat) return;
    // The local player casts the card during the turn, as a drop on the board does.
    CPlayer* owner = Player(caster);
    CSpell* spell = GetPieceServices().CreateSpell(cardId, owner);
    if (!spell) {
        m_lastLocalCast = 0;
        return;
    }
    // The same castTime travels in the queued order to MakeOrderedSpell.
    spell->SetSeed(castTime);
    if (CSquare* square = At(cx, cy)) {
        spell->SetTargetSquare(square);
        if (IsMinionTargetKind(spell->GetTargetKind())) {
            CCreature* target = Member(cx, cy, memberIndex);
            spell->SetTarget(target);
        }
    }
    CSpellCost mana;
    mana.AddAll(kCastMana, kCastMana, kCastMana, kCastMana, kCastMana, kCastMana);
    owner->GetPool().Add(mana);
    // Holds a reference across CastSpell, so the spell is still valid for the Detach() that
    // follows a refusal.
    const CSpellRef keep(spell);
    m_lastLocalCast = Dlg().CastSpell(spell);
    if (!m_lastLocalCast) spell->Detach();
}

// Only queued. EndTurn looks the group up by its square after the casts have resolved, so a card
// that removes the group or changes its owner in the same turn makes this move fail.
void CardDuel::Move(Seat owner, int fromX, int fromY, int toX, int toY) {
    m_moves.push_back({owner, fromX, fromY, toX, toY});
}

// Resolves one turn in two halves: all queued casts first, then the queued moves on the board
// those casts left behind.
void CardDuel::EndTurn() {
    CMageDlg& dlg = Dlg();
    CSpellList* list = nullptr;
    CPlayer* edge = dlg.GetPlayerByEdge(true);
    // Two passes put the edge player's casts first and keep the queued order within each side.
    // With the first seat on the edge and the queue second A, first B, second C, the list becomes
    // B, A, C.
    for (bool edgeSide : {true, false}) {
        for (const Order& order : m_orders) {
            CPlayer* owner = Player(order.caster);
            if ((owner == edge) != edgeSide) continue;
            int kind = order.targetKind;
            if (kind == -1) {
                // The card's own target kind, as the sender's order carries it.
                CSpell* probe = GetPieceServices().CreateSpell(order.id, owner);
                // The probe exists only to read the target kind. An order for an id nobody can
                // build is dropped without a failure.
                if (!probe) continue;
                kind = probe->GetTargetKind();
                DiscardSpell(probe);
            }
            CSpell* spell = dlg.MakeOrderedSpell(order.id, owner, kind, order.cx, order.cy,
                                                 order.member, order.castTime);
            if (!spell) continue;
            // The first spell starts the list and the later ones append to it. If no order gives a
            // spell, list stays null and SetCastList receives null.
            if (!list) {
                list = new CSpellList(spell);
            } else {
                list->Append(spell);
            }
        }
    }
    // Emptied so that each order resolves in one turn only; m_moves is treated the same way below.
    m_orders.clear();
    dlg.SetCastList(list);
    dlg.DoSpellsAndMoves(true, false);
    for (const MoveOrder& move : m_moves) {
        CGroup* group = GroupAt(move.fromX, move.fromY);
        CSquare* to = At(move.toX, move.toY);
        // The group may have gone or changed hands during the casts. That is recorded as a failure
        // and the remaining moves still run.
        if (!group || !to || group->GetOwner() != Player(move.owner)) {
            Check(false, "move from " + std::to_string(move.fromX) + "," +
                             std::to_string(move.fromY));
            continue;
        }
        // The destination is set before the group is queued with its owner, which the test above
        // has shown to be the seat that ordered the move.
        group->GetMotion()->SetDestination(to);
        group->GetOwner()->QueueMove(group);
    }
    m_moves.clear();
    dlg.DoSpellsAndMoves(false, true);
}

void CardDuel::EndTurns(int count) {
    for (int i = 0; i < count; ++i) EndTurn();
}

// ---- Ways of leaving play ----

const char* DeathName(Death way) {
    switch (way) {
        case Death::Battle:
            return "battle";
        case Death::CardDamage:
            return "card damage";
        case Death::Drowning:
            return "drowning";
        case Death::Void:
            return "the Void";
        case Death::Disintegration:
            return "disintegration";
        case Death::MergeAway:
            return "merge away";
    }
    return "?";
}

// Drowning and the Void act on the square and so on the whole group. Every member but the one
// meant to die gets a ward; for the other ways this does nothing.
void CardDuel::Spare(Death way, int cx, int cy, int memberIndex) {
    if (way != Death::Drowning && way != Death::Void) return;
    CGroup* group = GroupAt(cx, cy);
    CCreature* dying = Member(cx, cy, memberIndex);
    if (!group) return;
    for (CCreature* member : group->GetMembers()) {
        // A member that still has its ward from an earlier Kill does not get a second one.
        if (member == dying || CarriesInForce(member, kKitWard)) continue;
        auto* ward = new CKitWard(member->GetOwner());
        ward->SetTarget(member);
        ward->SetTargetSquare(At(cx, cy));
        if (!Dlg().CastHelperSpell(nullptr, ward, true, true, false, false)) {
            DiscardSpell(ward);
            Check(false, "a ward refused at " + std::to_string(cx) + "," + std::to_string(cy));
        }
    }
}

// Sets up the chosen death, ends the turn and checks the result. It returns the square where the
// rest of the group should now be: the neighbour for the Void and for a merge, otherwise the
// starting square. With expectGone false the checks of the outcome are skipped, while those of the
// setup still count. The Void takes two turns, the other ways one.
CardDuel::Spot CardDuel::Kill(Death way, int cx, int cy, int memberIndex, bool expectGone) {
    const std::string what = std::string(DeathName(way)) + " of member " +
                             std::to_string(memberIndex) + " at " + std::to_string(cx) + "," +
                             std::to_string(cy);
    CCreature* target = Member(cx, cy, memberIndex);
    if (!target) {
        Check(false, what + ": no member");
        return {cx, cy};
    }
    Seat owner = Seat::Neutral;
    for (Seat seat : {Seat::First, Seat::Second}) {
        if (target->GetOwner() == Player(seat)) owner = seat;
    }
    // A neutral member has no seat to cast for it, so the first seat does.
    const Seat caster = owner == Seat::Neutral ? Seat::First : owner;
    // A free orthogonal neighbour: on the board, plain, without group or structure.
    int nx = -1, ny = -1;
    // The first match wins, in the order up, right, down, left in grid terms: for (5,6) that is
    // (5,5), (6,6), (5,7), (4,6).
    for (const auto& [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}}) {
        CSquare* square = At(cx + dx, cy + dy);
        if (square && square->IsOnBoard() && !square->HasGroup() &&
            !square->HasStructureObject() && square->GetTerrainType() == kTerrainPlain) {
            nx = cx + dx;
            ny = cy + dy;
            break;
        }
    }
    // The other three ways act on the member's own square and need no neighbour.
    if ((way == Death::Battle || way == Death::Void || way == Death::MergeAway) && nx < 0) {
        Check(false, what + ": no free neighbour");
        return {cx, cy};
    }
    Spare(way, cx, cy, memberIndex);
    const int before = GroupAt(cx, cy)->CountMembers();
    switch (way) {
        case Death::Battle: {
            // One hit point is left, so a single point of damage kills. Against armor 3 the archer
            // below gets missile 5, which strikes as 4 in the opening volley, one above the armor.
            target->SetHitPoints(1);
            const Seat enemy = caster == Seat::First ? Seat::Second : Seat::First;
            // The opening volley strikes one weaker, and misses a creature of a higher level.
            Group(enemy, nx, ny, {Archer(2 + target->GetArmor(), 4, 0, target->GetLevel())});
            Move(enemy, nx, ny, cx, cy);
            break;
        }
        case Death::CardDamage:
            // Lightning Bolt: 5 damage, armor ignored; the last one kills.
            for (int left = target->GetHitPoints(); left > 0; left -= 5) {
                // With 12 hit points left runs 12, 7, 2, so three bolts are queued for the same
                // turn; with 10 it takes two.
                Cast(caster, 75, cx, cy, memberIndex);
            }
            break;
        case Death::Drowning:
            Terrain(cx, cy, kChanceWater);
            break;
        case Death::Void:
            // A Void is refused on a square with a group: the group steps in.
            Cast(caster, 91, nx, ny);
            // Resolves the Void in a turn of its own, so the check below sees it on the board
            // before the group is sent in.
            EndTurn();
            Check(At(nx, ny)->GetTerrainType() == kTerrainVoid, what + ": the Void is made");
            Move(owner, cx, cy, nx, ny);
            break;
        case Death::Disintegration:
            Cast(caster, 73, cx, cy, memberIndex);
            break;
        case Death::MergeAway:
            // The waiting warrior has the same owner, so the moving group joins it instead of
            // fighting.
            Group(owner, nx, ny, {Warrior()});
            Move(owner, cx, cy, nx, ny);
            break;
    }
    EndTurn();
    // Nobody dies in a merge, so the test is reversed: the target must be found in the merged
    // group, the old square must be empty, and three members must have become four.
    if (way == Death::MergeAway) {
        CGroup* merged = GroupAt(nx, ny);
        Check(!expectGone || (!GroupAt(cx, cy) && merged &&
                              merged->CountMembers() == before + 1 && Holds(merged, target)),
              what + ": the group merged into the waiting one");
        return {nx, ny};
    }
    const Spot now = way == Death::Void ? Spot{nx, ny} : Spot{cx, cy};
    CGroup* group = GroupAt(now.x, now.y);
    // The target may have been freed by now. Holds() only compares its address, and nothing here
    // may read through it.
    Check(!expectGone || !Holds(group, target), what + ": the member left play");
    // When the only member died there may be no group left; that counts as 0 and matches before -
    // 1.
    Check(!expectGone || (group ? group->CountMembers() : 0) == before - 1,
          what + ": the others live");
    return now;
}

// Records the failure and lets the step go on. Run adds the seat and the step label to each text.
void CardDuel::Check(bool condition, const std::string& what) {
    if (!condition) m_failures.push_back(what);
}

// ---- Runs ----

class CaseRunner {
public:
    // Plays every step for one local seat, even after failures. The live counts are read before
    // the duel is built and again after it is released, which shows what the duel left behind.
    static SeatRun Run(const CardCase& c, int seat) {
        SeatRun run;
        run.seat = seat;
        const int spells0 = CSpell::GetLiveCount();
        const int groups0 = CGroup::GetLiveCount();
        const int creatures0 = CCreature::GetLiveCount();
        const int structures0 = CStructure::GetLiveCount();
        const plat::ClockMode clock = plat::clockMode();
        plat::setClockMode(plat::ClockMode::Virtual);
        std::unique_ptr<CWatchdogApp> watchdog;
        // If the process already has an App, no watchdog is made, and only the clock test after
        // each step applies.
        if (!plat::App::instance()) watchdog = std::make_unique<CWatchdogApp>();

        ReleaseMageDlg();
        CMageDlg* dlg = GetMageDlg();
        // Taken before the harness's pieces are installed: it is both their fallback and what is
        // put back at the end.
        CPieceServices* installed = &GetPieceServices();
        CHarnessPieces pieces(installed, c.cards);
        SetPieceServices(&pieces);
        // Only the local seat and the house of the duel deck depend on the seat. Edge, board calls
        // and seed are the same in both runs, so that differing dumps point to the seat.
        dlg->SetLocalIsFirstSeat(seat == 1);
        dlg->CreatePlayers();
        dlg->GetFirstSeat()->LoadGroupSprites(1);
        dlg->GetSecondSeat()->LoadGroupSprites(2);
        dlg->GetNeutralPlayer()->LoadGroupSprites(0);
        dlg->GetDuelDeck().SetHouse(seat == 1 ? 1 : 2);
        dlg->SetEdgePlayer(dlg->GetFirstSeat());
        dlg->CreateBoard();
        Global::CreateGameRandom(c.seed);

        // One CardDuel serves all steps, so orders queued in one step and not resolved there carry
        // over into the next.
        CardDuel duel;
        duel.m_localSeat = seat;
        for (const CardCase::Action& step : c.steps) {
            if (watchdog) watchdog->Arm();
            const std::int64_t start = plat::nowMs();
            duel.m_failures.clear();
            step.act(duel);
            std::string where = "seat " + std::to_string(seat) + ", step \"" + step.label + "\": ";
            for (const std::string& f : duel.m_failures) run.failures.push_back(where + f);
            // The watchdog can only trip while messages are pumped. The clock test covers a step
            // that pumped none and a run without a watchdog.
            if (watchdog && !watchdog->Reason().empty()) {
                run.failures.push_back(where + "watchdog: " + watchdog->Reason());
            } else if (plat::nowMs() - start > kStepClockLimitMs) {
                run.failures.push_back(where + "watchdog: more than 10 minutes of the clock");
            }
            // A quit the watchdog posted is taken here, so the next step pumps again.
            if (plat::quitPending()) plat::runMessageLoop();
            // Labels, dumps and hashes grow together, one entry per step; RunCase relies on the
            // same index meaning the same step in each run.
            run.labels.push_back(step.label);
            run.dumps.push_back(DumpDuelState(*dlg));
            run.hashes.push_back(DuelStateHash(run.dumps.back()));
        }

        // The duel is released while its piece services and game random are still in place. The
        // pieces are a local of this function, so they must be uninstalled before it returns.
        ReleaseMageDlg();
        SetPieceServices(installed == &pieces ? nullptr : installed);
        Global::DeleteGameRandom();
        // Messages and a quit still pending are used up here, while the watchdog is still the App,
        // so they cannot reach the next run.
        plat::pumpPending();
        if (plat::quitPending()) plat::runMessageLoop();
        watchdog.reset();
        plat::setClockMode(clock);
        run.leftSpells = CSpell::GetLiveCount() - spells0;
        run.leftGroups = CGroup::GetLiveCount() - groups0;
        run.leftCreatures = CCreature::GetLiveCount() - creatures0;
        run.leftStructures = CStructure::GetLiveCount() - structures0;
        // Any difference from the starting counts is a failure, a negative one too.
        if (run.leftSpells || run.leftGroups || run.leftCreatures || run.leftStructures) {
            run.failures.push_back("seat " + std::to_string(seat) +
                                   ": left alive after release: spells " +
                                   std::to_string(run.leftSpells) + ", groups " +
                                   std::to_string(run.leftGroups) + ", creatures " +
                                   std::to_string(run.leftCreatures) + ", structures " +
                                   std::to_string(run.leftStructures));
        }
        return run;
    }
};

SeatRun RunSeat(const CardCase& c, int seat) { return CaseRunner::Run(c, seat); }

// Each later run is compared with the first run, step by step. With fewer than two seats there is
// nothing to compare, and only the failures of the run itself are reported.
CaseReport RunCase(const CardCase& c, const std::vector<int>& seats) {
    CaseReport report;
    for (int seat : seats) {
        report.runs.push_back(RunSeat(c, seat));
        for (const std::string& f : report.runs.back().failures) report.failures.push_back(f);
    }
    if (report.runs.size() < 2) return report;
    const SeatRun& a = report.runs[0];
    for (std::size_t r = 1; r < report.runs.size(); ++r) {
        const SeatRun& b = report.runs[r];
        for (std::size_t i = 0; i < a.dumps.size() && i < b.dumps.size(); ++i) {
            if (a.dumps[i] == b.dumps[i]) continue;
            std::string text = "step \"" + a.labels[i] + "\": the dumps of seat " +
                               std::to_string(a.seat) + " and seat " + std::to_string(b.seat) +
                               " differ:";
            const std::vector<std::string> la = SplitLines(a.dumps[i]);
            const std::vector<std::string> lb = SplitLines(b.dumps[i]);
            int shown = 0;
            // Lines are compared by position and a missing one shows as "(none)". One extra line
            // shifts all that follow, so the limit of 12 keeps the report short.
            for (std::size_t k = 0; k < std::max(la.size(), lb.size()) && shown < 12; ++k) {
                const std::string x = k < la.size() ? la[k] : "(none)";
                const std::string y = k < lb.size() ? lb[k] : "(none)";
                if (x == y) continue;
                text += "\n  line " + std::to_string(k + 1) + ":\n    " + x + "\n    " + y;
                ++shown;
            }
            report.failures.push_back(text);
            // Only the first differing step is reported, since later steps start from a state that
            // already differs.
            break;
        }
    }
    return report;
}

CaseReport RunBothSeats(const CardCase& c) { return RunCase(c, {1, 2}); }

std::string CaseReport::Text() const {
    std::string text;
    for (const std::string& f : failures) text += f + "\n";
    return text;
}

std::vector<std::uint64_t> CaseReport::FinalHashes() const {
    std::vector<std::uint64_t> hashes;
    // A run without steps gives 0, which keeps the hashes in line with the runs.
    for (const SeatRun& run : runs) hashes.push_back(run.hashes.empty() ? 0 : run.hashes.back());
    return hashes;
}

// Registering a name again replaces its maker. The constant true allows the call to initialise a
// static variable.
bool RegisterCase(const std::string& name, CaseMaker maker) {
    Registry()[name] = std::move(maker);
    return true;
}

// The pointer leads into the map's own element and stays valid when other cases are added, since
// std::map does not move its elements.
const CaseMaker* FindCase(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

// The names come out sorted, as the map keeps them, not in the order of registration.
std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    for (const auto& entry : Registry()) names.push_back(entry.first);
    return names;
}

}  // namespace card_harness
