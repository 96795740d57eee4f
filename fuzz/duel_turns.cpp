// Turns of a duel from any bytes: the bytes are read as the two seats' orders (cards with
// any caster, target square, member and cast time, the ends of the integer range included,
// orders with fields no card takes, and moves), turn after turn, on a board with every
// terrain, towns, castles and groups of both seats. The duel is played from each seat; both
// seats' state dumps must agree after every turn, no step may run away, and nothing may be
// left alive after the duel.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

#include "card_harness.h"
#include "common/card_names.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square_grid.h"

namespace {

using card_harness::CardCase;
using card_harness::CardDuel;
using card_harness::Seat;

constexpr int kMaxTurns = 6;
constexpr int kMaxOrdersPerTurn = 8;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_size == 0; }
    int Byte() {
        if (m_size == 0) return 0;
        --m_size;
        return *m_data++;
    }
    int Int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint32_t>(Byte());
        return static_cast<int>(v);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

struct CardOrder {
    Seat caster;
    int id;
    int targetKind;  // -1: the card's own
    int cx, cy, member, castTime;
};
struct MoveOrder {
    Seat owner;
    int fromX, fromY, toX, toY;
};
struct Turn {
    std::vector<CardOrder> cards;
    std::vector<MoveOrder> moves;
};

int CastTime(Reader& in) {
    switch (in.Byte() % 6) {
        case 0: return 1;
        case 1: return 0;
        case 2: return -1;
        case 3: return INT_MIN;
        case 4: return INT_MAX;
        default: return in.Int32();
    }
}

int TargetKind(Reader& in) {
    static constexpr int kKinds[] = {1, 2, 3, 4, 8, 12, 16, 32, 64, 128};
    const int b = in.Byte();
    return b < 200 ? kKinds[b % 10] : b - 230;
}

std::vector<Turn> ReadTurns(Reader& in) {
    const auto cards = GetCardList();
    std::vector<Turn> turns;
    while (!in.Done() && static_cast<int>(turns.size()) < kMaxTurns) {
        Turn turn;
        for (int n = 0; n < kMaxOrdersPerTurn && !in.Done(); ++n) {
            const int op = in.Byte() % 4;
            if (op == 2) break;  // the end of the turn's orders
            const Seat seat = in.Byte() % 2 ? Seat::Second : Seat::First;
            if (op == 1) {
                MoveOrder move{seat, in.Byte() % 12, in.Byte() % 12, 0, 0};
                static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
                const int* step = kSteps[in.Byte() % 4];
                move.toX = move.fromX + step[0];
                move.toY = move.fromY + step[1];
                turn.moves.push_back(move);
                continue;
            }
            CardOrder order{seat, 0, -1, 0, 0, 0, 0};
            if (op == 0) {
                order.id = cards[static_cast<std::size_t>(in.Byte()) % cards.size()].id;
            } else {
                // An order as a hostile message may carry it.
                order.id = (in.Byte() << 8 | in.Byte()) - 100;
                order.targetKind = TargetKind(in);
            }
            order.cx = in.Byte() % 13 - 1;
            order.cy = in.Byte() % 13 - 1;
            order.member = in.Byte() % 10 - 1;
            order.castTime = CastTime(in);
            turn.cards.push_back(order);
        }
        turns.push_back(std::move(turn));
    }
    return turns;
}

void Board(CardDuel& d) {
    d.Castle(8, 9, Seat::First);
    d.Castle(3, 2, Seat::Second);
    d.Town(9, 6, Seat::Neutral);
    d.Town(2, 5, Seat::Neutral);
    // 1 forest, 2 mountain, 3 water, 4 desert, 5 swamp, 6 ice.
    for (auto [cx, cy, kind] : {std::tuple{5, 5, 1}, {6, 5, 1}, {5, 6, 1}, {7, 4, 2}, {2, 6, 3},
                                {6, 3, 3}, {4, 8, 4}, {8, 4, 5}, {3, 7, 6}}) {
        d.Terrain(cx, cy, kind);
    }
    using card_harness::Archer;
    using card_harness::Warrior;
    d.Group(Seat::First, 6, 7, {Warrior(), Archer(), Warrior(3, 12, 2)});
    d.Group(Seat::First, 7, 7, {Warrior(2, 5, 0)});
    d.Group(Seat::Second, 4, 4, {Warrior(), Warrior()});
    d.Group(Seat::Second, 5, 3, {Archer()});
    d.Group(Seat::Neutral, 3, 8, {Warrior()});
}

void PlayTurn(CardDuel& d, const Turn& turn) {
    for (const CardOrder& o : turn.cards) {
        d.CastRaw(o.caster, o.id, o.targetKind, o.cx, o.cy, o.member, o.castTime);
    }
    for (const MoveOrder& m : turn.moves) {
        CGroup* group = d.GroupAt(m.fromX, m.fromY);
        // Only orders the move input could give: an own group, one step onto the board.
        if (!group || group->GetOwner() != d.Player(m.owner) ||
            !CSquareGrid::IsBoardCell(m.toX, m.toY)) {
            continue;
        }
        d.Move(m.owner, m.fromX, m.fromY, m.toX, m.toY);
    }
    d.EndTurn();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const std::vector<Turn> turns = ReadTurns(in);
    CardCase c("duel_turns");
    c.Step("board", Board);
    for (const Turn& turn : turns) {
        c.Step("turn", [turn](CardDuel& d) { PlayTurn(d, turn); });
    }
    const card_harness::CaseReport report = card_harness::RunBothSeats(c);
    if (!report.ok()) {
        std::fprintf(stderr, "%s", report.Text().c_str());
        __builtin_trap();
    }
    return 0;
}
