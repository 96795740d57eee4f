#pragma once
// The card harness: one scripted duel played from both seats.
//
// A case is a list of steps. Each step acts on a CardDuel: it sets up the board in canonical
// coordinates (the first seat's view: its castle at (8, 9), the second seat's at (3, 2)),
// gives either seat's orders for the coming turn (casts by card id, moves) and ends turns;
// it may check what it expects with Check. The runner plays the case twice, once with the
// local player in each seat, and after every step
//   - writes the duel's state dump (DumpDuelState) and its hash; both seats' dumps must be
//     equal, and every Check must hold on both;
//   - a watchdog fails the step when it moved the virtual clock on by more than 10 minutes
//     or dispatched more than a million messages.
// After the duel is released, no spell, group, creature or structure may be left alive.
//
// Cards are made through the installed piece services' CreateSpell (the card factory), and
// cast through the real path: the local seat's cards through CMageDlg::CastSpell, then both
// seats' orders (edge player first) through CMageDlg::MakeOrderedSpell, SetCastList and
// DoSpellsAndMoves, with the moves set as the move orders set them. Battles run on the
// layer's virtual clock. Cards that the factory does not make (tests of the engine itself)
// can be offered with CardCase::cards; they are asked first.
//
// Example:
//   CardCase c("rain");
//   c.Step("board", [](CardDuel& d) { d.Group(Seat::First, 5, 5, {Warrior(), Archer()}); });
//   c.Step("cast", [](CardDuel& d) {
//       d.Cast(Seat::Second, 51, 5, 5);
//       d.EndTurn();
//       d.Check(d.Member(5, 5, 0)->GetRawValues().hitPoints < 9, "the rain hurt");
//   });
//   CaseReport report = RunBothSeats(c);   // report.ok, report.Text()
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCreature;
class CGroup;
class CMageDlg;
class CPlayer;
class CSpell;
class CSquare;

namespace card_harness {

enum class Seat { Neutral = 0, First = 1, Second = 2 };

// One member of a scripted group: a warrior (profession 1) or an archer (2) with its values.
struct MemberSpec {
    int profession = 1;
    int nation = 32;
    int hand = 2;
    int missile = 0;
    int hitPoints = 9;
    int armor = 1;
    int level = 1;
    int strikes = 1;
};
MemberSpec Warrior(int hand = 2, int hitPoints = 9, int armor = 1, int level = 1);
MemberSpec Archer(int missile = 2, int hitPoints = 7, int armor = 0, int level = 1);

// The ways a creature leaves play, for the cards that ride on a creature or last "until it
// dies". Each goes through the rules' own path:
//   Battle          the member's hit points become 1 and an enemy archer of the other seat
//                   (the first seat's for a neutral member) steps in from a free orthogonal
//                   neighbour; its opening shot is a kill for the first member it can kill
//                   at once, so the member must be the only one that weak. The archer has
//                   4 hit points.
//   CardDamage      Lightning Bolts of the member's owner, as many as its hit points need.
//   Drowning        the square turns to water under the group (the other members spared).
//   Void            the member's owner casts a Void on a free orthogonal neighbour, and
//                   the group steps into it the next turn (the others spared).
//   Disintegration  the member's owner casts Disintegrate on it.
//   MergeAway       the group steps onto a free orthogonal neighbour where a warrior of
//                   its owner waits and merges into that group; the member stays in play,
//                   in the other group.
// Drowning and the Void kill without the death question, the others ask it.
enum class Death { Battle, CardDamage, Drowning, Void, Disintegration, MergeAway };
inline constexpr Death kEveryDeath[] = {Death::Battle,   Death::CardDamage,
                                        Death::Drowning, Death::Void,
                                        Death::Disintegration, Death::MergeAway};
const char* DeathName(Death way);

// The duel of one run, as a step sees it. Everything is named in canonical coordinates and
// by seat, whichever seat is local in this run.
class CardDuel {
public:
    CMageDlg& Dlg();
    CPlayer* Player(Seat seat);
    // 1 or 2: the seat this computer plays in this run.
    int LocalSeat() const { return m_localSeat; }
    // The square at canonical (cx, cy), or null off the grid.
    CSquare* At(int cx, int cy);
    // The first group on the square, and its member at the index.
    CGroup* GroupAt(int cx, int cy);
    CCreature* Member(int cx, int cy, int index);

    // ---- Board ----
    // A terrain of a start-terrain kind (1 forest, 2 mountain, 3 water, 4 desert, 5 swamp,
    // 6 ice) placed by the neutral side, as the board set-up places it.
    void Terrain(int cx, int cy, int chanceKind);
    // A town or a castle for the seat (Neutral: an unowned town); placing is no gain for
    // the structure-change counters.
    void Town(int cx, int cy, Seat owner);
    void Castle(int cx, int cy, Seat owner);
    // A group of the seat with the members, standing on the square.
    CGroup* Group(Seat owner, int cx, int cy, const std::vector<MemberSpec>& members);
    // The seat whose player holds the edge.
    void SetEdge(Seat seat);

    // ---- Orders of the coming turn ----
    // A card of the seat aimed at the square (and, for minion cards, at the member of the
    // first group there); the target kind is the card's own. castTime seeds dice cards.
    void Cast(Seat caster, int cardId, int cx, int cy, int memberIndex = -1, int castTime = 1);
    // A card that aims at nothing on the board (game-wide cards).
    void CastGlobal(Seat caster, int cardId, int castTime = 1);
    // An order as the opponent's message may carry it, fields unchecked.
    void CastRaw(Seat caster, int cardId, int targetKind, int cx, int cy, int memberIndex,
                 int castTime);
    // The first group on (fromX, fromY) steps toward (toX, toY).
    void Move(Seat owner, int fromX, int fromY, int toX, int toY);
    // Both seats' orders are exchanged and the turn resolves: spells (edge player first),
    // moves, bounces, battles and the start of the next turn.
    void EndTurn();
    // Turn starts without orders.
    void EndTurns(int count);

    // ---- Ways of leaving play ----
    // Takes the member at (cx, cy, memberIndex) out of play the given way, through the
    // rules' own code, and ends the turn (see Death). With `expectGone` it checks that the
    // member went (merged, for MergeAway) and the others stayed; without, a card that keeps
    // the member alive is no failure. Returns the canonical square where the group stands
    // now (the one it walked or merged into).
    struct Spot {
        int x, y;
    };
    Spot Kill(Death way, int cx, int cy, int memberIndex, bool expectGone = true);
    // Gives the other members of the group what they need to outlive the way (a ward that
    // crosses water and flies, for drowning and the Void), so that only the member goes.
    // Kill does it too; a case calls it first to read the survivors' values with the ward.
    void Spare(Death way, int cx, int cy, int memberIndex);

    // ---- Probes ----
    // Records a failure (with the seat) when the condition does not hold.
    void Check(bool condition, const std::string& what);
    // The local cast of the last Cast call by the local seat: 1 cast, 0 refused, -1 none.
    int LastLocalCast() const { return m_lastLocalCast; }

private:
    friend class CaseRunner;
    struct Order {
        Seat caster;
        int id;
        int targetKind;  // -1: the card's own
        int cx;
        int cy;
        int member;
        int castTime;
    };
    struct MoveOrder {
        Seat owner;
        int fromX, fromY, toX, toY;
    };
    int m_localSeat = 1;
    int m_lastLocalCast = -1;
    std::vector<Order> m_orders;
    std::vector<MoveOrder> m_moves;
    std::vector<std::string> m_failures;
};

struct CardCase {
    explicit CardCase(std::string caseName) : name(std::move(caseName)) {}
    CardCase& Step(std::string label, std::function<void(CardDuel&)> act) {
        steps.push_back({std::move(label), std::move(act)});
        return *this;
    }

    std::string name;
    struct Action {
        std::string label;
        std::function<void(CardDuel&)> act;
    };
    std::vector<Action> steps;
    // Cards of the case's own, asked before the installed factory; null for ids they do
    // not make.
    std::function<CSpell*(int id, CPlayer* owner)> cards;
    // The shared generator's seed.
    int seed = 4711;
};

// One seat's run.
struct SeatRun {
    int seat = 0;
    std::vector<std::string> labels;
    std::vector<std::string> dumps;
    std::vector<std::uint64_t> hashes;
    std::vector<std::string> failures;
    int leftSpells = 0, leftGroups = 0, leftCreatures = 0, leftStructures = 0;
};
SeatRun RunSeat(const CardCase& c, int seat);

struct CaseReport {
    std::vector<SeatRun> runs;
    std::vector<std::string> failures;
    bool ok() const { return failures.empty(); }
    // Every failure, and for the first step whose dumps differ, the differing lines.
    std::string Text() const;
    // The final state hash of each run.
    std::vector<std::uint64_t> FinalHashes() const;
};
// Runs the case from the given seats (1, 2 or both) and compares them step by step.
CaseReport RunCase(const CardCase& c, const std::vector<int>& seats);
CaseReport RunBothSeats(const CardCase& c);

// ---- Named cases, for the cardrun tool and the tests ----
using CaseMaker = std::function<CardCase()>;
// Registers a case under its name (at static initialisation); returns true.
bool RegisterCase(const std::string& name, CaseMaker maker);
// The registered case, or null when none has the name.
const CaseMaker* FindCase(const std::string& name);
std::vector<std::string> CaseNames();

}  // namespace card_harness

// Defines and registers a named case: CARD_CASE(apocalypse) { CardCase c("apocalypse"); ...
// return c; }
#define CARD_CASE(ident)                                                                    \
    static card_harness::CardCase MakeCardCase_##ident();                                   \
    [[maybe_unused]] static const bool kCardCaseRegistered_##ident =                        \
        card_harness::RegisterCase(#ident, MakeCardCase_##ident);                           \
    static card_harness::CardCase MakeCardCase_##ident()
