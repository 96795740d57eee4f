/*
 * Checks the mana cost of a card, the table of costs by card id, and the text lines that fill it.
 * A house decides which two of the six kinds receive a cost's two amounts. Text passes through the
 * line parser into the loader, which stores costs in a table, and the table's checksum folds all
 * ids in order. Each test builds its own costs and tables, so nothing carries over between them.
 */
#include "common/spell_cost.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>

namespace {

// Feeds the lines to a loader one by one.
std::function<bool(std::string&)> Lines(std::deque<std::string> lines) {
    // The closure owns the deque and shortens it on each call, hence `mutable`. On an empty deque
    // it returns false and leaves `out` as it was.
    return [lines = std::move(lines)](std::string& out) mutable {
        if (lines.empty()) return false;
        out = lines.front();
        lines.pop_front();
        return true;
    };
}

TEST(SpellCost, HouseCostLandsInTheHousesTwoKinds) {
    CSpellCost c;
    c.SetFromHouse(3, 2, 1);  // Hope: Clarity, Order
    EXPECT_EQ(c.GetHouse(), 3);
    EXPECT_EQ(c.GetPower(MANA_CLARITY), 2);
    EXPECT_EQ(c.GetPower(MANA_ORDER), 1);
    for (int k : {MANA_WORLD, MANA_WILL, MANA_STRIFE, MANA_MYSTERY}) EXPECT_EQ(c.GetPower(k), 0) << k;
    EXPECT_EQ(c.Total(), 3);

    // Outside 1..12 only the house is kept.
    c.SetFromHouse(13, 4, 5);
    EXPECT_EQ(c.GetHouse(), 13);
    EXPECT_EQ(c.Total(), 0);
}

TEST(SpellCost, OnlySingleKindBitsNameAField) {
    CSpellCost c;
    // Zero has no bit set, 3 has two, 63 has six and -1 has all; 64 is a single bit but names none
    // of the six kinds. AddPower must drop the amount for each of them.
    for (int notAKind : {0, 3, 64, -1, 63}) {
        c.AddPower(notAKind, 5);
        EXPECT_EQ(c.GetPower(notAKind), 0) << notAKind;
    }
    EXPECT_EQ(c, CSpellCost());
}

TEST(SpellCost, FieldOrderAndArithmetic) {
    CSpellCost a;
    a.Set(1, 2, 3, 4, 5, 6);  // Clarity, Order, World, Will, Strife, Mystery
    const std::pair<int, int> byKind[] = {{MANA_CLARITY, 1}, {MANA_ORDER, 2}, {MANA_WORLD, 3},
                                          {MANA_WILL, 4},    {MANA_STRIFE, 5}, {MANA_MYSTERY, 6}};
    for (auto [kind, amount] : byKind) EXPECT_EQ(a.GetPower(kind), amount) << kind;

    CSpellCost b;
    b.SetFromHouse(8, 1, 1);  // Death: Mystery, Will
    a.SetHouse(2);
    a.Add(b);
    EXPECT_EQ(a.GetPower(MANA_MYSTERY), 7);
    EXPECT_EQ(a.GetPower(MANA_WILL), 5);
    EXPECT_EQ(a.GetHouse(), 2) << "Add leaves the house alone";
    // Death's cost was added once and is now taken off twice, so Mystery goes 6, 7, 5 and Will
    // goes 4, 5, 3. The sum at the end relies on these values.
    a.Subtract(b);
    a.Subtract(b);
    EXPECT_EQ(a.GetPower(MANA_MYSTERY), 5);
    EXPECT_EQ(a.GetHouse(), 2);
    a.AddAll(1, 1, 1, 1, 1, 1);
    EXPECT_EQ(a.Total(), 2 + 3 + 4 + 4 + 6 + 6);
}

TEST(SpellCost, SerializeWritesSevenLittleEndianIntegers) {
    CSpellCost c;
    c.SetFromHouse(11, 3, 2);  // War: Strife 3, Clarity 2
    auto ar = orv::Archive::ForStoring();
    c.Serialize(ar);
    // Six amounts in field order, then the house: Clarity 2 comes first, Strife 3 fifth and house
    // 11 last, as 0x0b. The length 28 is passed because the string would otherwise end at its
    // first zero byte.
    const std::string expected("\x02\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\x03\0\0\0" "\0\0\0\0" "\x0b\0\0\0", 28);
    EXPECT_EQ(ar.Bytes(), expected);

    CSpellCost back;
    auto in = orv::Archive::ForLoading(ar.Bytes());
    back.Serialize(in);
    EXPECT_EQ(back, c);

    // A short record leaves the target as it was.
    CSpellCost kept;
    kept.SetFromHouse(1, 1, 1);
    // 27 bytes lose only the last byte of the house, so all six amounts could still be read. The
    // load must throw without having stored any of them.
    auto cut = orv::Archive::ForLoading(expected.substr(0, 27));
    EXPECT_THROW(kept.Serialize(cut), orv::ArchiveError);
    CSpellCost one;
    one.SetFromHouse(1, 1, 1);
    EXPECT_EQ(kept, one);
}

TEST(SpellCostTable, GetOutsideTheTableGivesAZeroCost) {
    CSpellCostTable t;
    CSpellCost c;
    c.SetFromHouse(1, 1, 1);
    EXPECT_FALSE(t.Set(714, c));
    EXPECT_FALSE(t.Set(-1, c));
    EXPECT_TRUE(t.Set(713, c));
    EXPECT_EQ(t.Get(713), c);
    EXPECT_EQ(t.Get(714), CSpellCost());
    EXPECT_EQ(t.Get(INT_MIN), CSpellCost());
}

// Values worked out by hand from the rule s = ((w + s) * 2) rem 2e9 over ids 0..713,
// wrapping in 32 bits, the remainder keeping the sign.
TEST(SpellCostTable, ChecksumKnownValues) {
    struct Case {
        const char* what;
        std::function<void(CSpellCostTable&)> fill;
        std::int32_t expected;
    };
    // A cost at a low id is doubled more often. Clarity 2 and Order 1 give w = 4: at id 713 the
    // result is (4 + 0) * 2 = 8, and at 712 the empty id after it makes that (0 + 8) * 2 = 16.
    // From id 5 there are 708 further doublings, which wrap and are reduced on the way.
    const Case cases[] = {
        {"empty table", [](CSpellCostTable&) {}, 0},
        {"card 5 Clarity 2 Order 1",
         [](CSpellCostTable& t) {
             CSpellCost c;
             c.SetFromHouse(3, 2, 1);
             t.Set(5, c);
         },
         898891776},
        {"card 713 only",
         [](CSpellCostTable& t) {
             CSpellCost c;
             c.SetFromHouse(3, 2, 1);
             t.Set(713, c);
         },
         8},
        {"card 712 only",
         [](CSpellCostTable& t) {
             CSpellCost c;
             c.SetFromHouse(3, 2, 1);
             t.Set(712, c);
         },
         16},
        {"every card one of each kind, a negative result",
         [](CSpellCostTable& t) {
             CSpellCost c;
             c.Set(1, 1, 1, 1, 1, 1);
             for (int id = 0; id < kCardIdCount; ++id) t.Set(id, c);
         },
         -1497366570},
        {"extreme amounts wrap instead of overflowing",
         [](CSpellCostTable& t) {
             CSpellCost c;
             c.Set(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
             t.Set(0, c);
             c.Set(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
             t.Set(1, c);
         },
         -1398800384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSpellCostTable t;
        c.fill(t);
        EXPECT_EQ(t.Checksum(), c.expected);
    }
    // The house does not count.
    CSpellCostTable a, b;
    CSpellCost c1, c2;
    c1.Set(0, 1, 0, 0, 0, 0);
    c2 = c1;
    c2.SetHouse(7);
    a.Set(9, c1);
    b.Set(9, c2);
    EXPECT_EQ(a.Checksum(), b.Checksum());
}

TEST(CostLines, ParseTable) {
    struct Case {
        const char* line;
        CostLine::Kind kind;
        int id, first, second, house;
    };
    // The rows fix the ranges: ids 0 to 713, amounts 0 to 99, houses 1 to 12. Blanks may stand
    // before a number but not before a colon, and a trailing carriage return is accepted. Numbers
    // in rows that are not costs are fillers.
    const Case cases[] = {
        {"5:2:1:3", CostLine::Cost, 5, 2, 1, 3},
        {"5:2:1:3\r", CostLine::Cost, 5, 2, 1, 3},
        {" 713: 0: 99: 12", CostLine::Cost, 713, 0, 99, 12},
        {"713 :0:99:12", CostLine::Bad, 0, 0, 0, 0},
        {"0:0:0:1", CostLine::Cost, 0, 0, 0, 1},
        {"* a comment 1:2:3:4", CostLine::Comment, 0, 0, 0, 0},
        {"!Server down", CostLine::Error, 0, 0, 0, 0},
        {"714:1:1:1", CostLine::Bad, 0, 0, 0, 0},
        {"-1:1:1:1", CostLine::Bad, 0, 0, 0, 0},
        {"5:1:1:0", CostLine::Bad, 0, 0, 0, 0},
        {"5:1:1:13", CostLine::Bad, 0, 0, 0, 0},
        {"5:-1:1:3", CostLine::Bad, 0, 0, 0, 0},
        {"5:100:1:3", CostLine::Bad, 0, 0, 0, 0},
        {"5:1:1", CostLine::Bad, 0, 0, 0, 0},
        {"5:1:1:3:9", CostLine::Bad, 0, 0, 0, 0},
        {"5:1:1:3x", CostLine::Bad, 0, 0, 0, 0},
        {"99999999999:1:1:3", CostLine::Bad, 0, 0, 0, 0},
        {"", CostLine::Bad, 0, 0, 0, 0},
        {"a:b:c:d", CostLine::Bad, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CostLine l = ParseCostLine(c.line);
        EXPECT_EQ(l.kind, c.kind);
        if (c.kind == CostLine::Cost) {
            EXPECT_EQ(l.id, c.id);
            EXPECT_EQ(l.first, c.first);
            EXPECT_EQ(l.second, c.second);
            EXPECT_EQ(l.house, c.house);
            // Formatting gives the bare form, so what the parser tolerated does not come back: "
            // 713: 0: 99: 12" is written as 713:0:99:12.
            EXPECT_EQ(FormatCostLine(l.id, l.first, l.second, l.house),
                      std::to_string(c.id) + ":" + std::to_string(c.first) + ":" + std::to_string(c.second) + ":" +
                          std::to_string(c.house));
        }
    }
    EXPECT_EQ(ParseCostLine("!Wrong password.").text, "Wrong password.");
}

TEST(CostLines, LoadStoresCostsSkipsJunkAndStopsAtAnError) {
    CSpellCostTable t;
    // Cards 5 and 6 are applied, the garbage line and id 714 are refused, and the comment counts
    // as neither. Refused lines alone do not make a load fail.
    CostLoadResult r = LoadSpellCostLines(Lines({"* costs", "5:2:1:3", "garbage", "714:1:1:1", "6:1:0:8"}), t);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.applied, 2);
    EXPECT_EQ(r.refused, 2);
    EXPECT_EQ(t.Get(5).GetPower(MANA_CLARITY), 2);
    EXPECT_EQ(t.Get(5).GetPower(MANA_ORDER), 1);
    EXPECT_EQ(t.Get(6).GetPower(MANA_MYSTERY), 1);
    EXPECT_EQ(t.Get(6).GetHouse(), 8);

    // A later load overwrites what its lines name; an error line stops it, earlier lines stay.
    r = LoadSpellCostLines(Lines({"5:4:4:11", "!Unknown player or wrong password.", "6:9:9:9"}), t);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.serverError, "Unknown player or wrong password.");
    EXPECT_EQ(t.Get(5).GetHouse(), 11);
    EXPECT_EQ(t.Get(5).GetPower(MANA_STRIFE), 4);
    EXPECT_EQ(t.Get(6).GetHouse(), 8) << "lines after the error are not read";
}

}  // namespace
