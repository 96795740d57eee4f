/*
 * Pins the exact number sequences of CRandom, of the shared game generator and of the local
 * generator, so that a change in their arithmetic shows up at once. Steps and Draws build a fresh
 * CRandom from a seed and collect either raw states or scaled draws, which the tables compare with
 * fixed values. The game generator is checked against the same numbers as a CRandom with its seed.
 * Both it and the local generator keep state between calls, so their tests create or seed them
 * first.
 */
#include "common/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

std::vector<int> Steps(int seed, int count) {
    CRandom r(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        r.Step();
        out.push_back(r.GetState());
    }
    return out;
}

std::vector<int> Draws(int seed, int n, int count) {
    CRandom r(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(r.RandomInt(n));
    return out;
}

TEST(CRandomTest, StepSequencesFromSeveralSeeds) {
    struct Case {
        int seed;
        std::vector<int> states;
    };
    // The row for seed 0 shows the rule: 0 goes to 1, and 1 goes to 31425822, which is 1 *
    // 31425821 + 1. The next state, 56949863, is 31425822 * 31425821 + 1 modulo 10^8.
    const Case cases[] = {
        {0, {1, 31425822, 56949863, 612524, 69582205, 19115306, 84716227, 85497368}},
        {123456789, {52348770, 75590171, 83205392, 55226833, 68254894, 81217975, 44332476, 55262797}},
        {1700000123, {65375984, 70882865, 27457166, 83883287, 62153628, 88028589, 80796570, 46233971}},
        {INT_MAX, {91049188, 84283349, 38954530, 86919131, 52281552, 94754193, 8217454, 38479735}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(Steps(c.seed, 8), c.states);
    }
}

TEST(CRandomTest, MulModIsTheExactProductModuloTenToTheEighth) {
    const int values[] = {0, 1, 9999, 10000, 31425821, 99999999, 100000000, 123456789, 1700000123, INT_MAX};
    for (int p : values) {
        for (int q : values) {
            // Even INT_MAX * INT_MAX, about 4.6 * 10^18, fits in 64 bits, so the reference value
            // is exact. The cast must come before the multiplication, or the product would
            // overflow int.
            const std::int64_t exact = static_cast<std::int64_t>(p) * q % 100000000;
            EXPECT_EQ(CRandom::MulMod(p, q), exact) << p << " x " << q;
        }
    }
    // 99999999 is -1 modulo 10^8, and (-1) * (-1) is 1.
    EXPECT_EQ(CRandom::MulMod(99999999, 99999999), 1);
}

TEST(CRandomTest, RandomIntSequences) {
    struct Case {
        int seed;
        int n;
        std::vector<int> values;
    };
    // A draw steps the state, drops its last four digits and scales the rest. Seed 1700000123
    // first reaches 65375984, giving 6537; for n = 6 that is 6537 * 7 / 10000 = 4, and for n = 12
    // it is 6537 * 13 / 10000 = 8. With n = -1 the factor n + 1 is 0, so the draws are 0.
    const Case cases[] = {
        {1700000123, 0, {0, 0, 0, 0, 0, 0}},
        {1700000123, 1, {1, 1, 0, 1, 1, 1}},
        {1700000123, 6, {4, 4, 1, 5, 4, 6}},
        {1700000123, 12, {8, 9, 3, 10, 8, 11}},
        {42, 99, {19, 3, 90, 97, 49, 74}},
        // The largest n whose product still fits in 32 bits.
        {42, 214748, {42692, 7365, 194949, 209015, 107310, 159665}},
        // Card code passes values near 10^9; the product needs 64 bits.
        {42, 1000000000, {198800000, 34300000, 907800000, 973300000, 499700000, 743500000}},
        {987654321, INT_MAX, {34789235, 310311387, 1287416446, 1250909224, 102220221, 136150463}},
        {42, -1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed << ", n " << c.n);
        EXPECT_EQ(Draws(c.seed, c.n, 6), c.values);
    }
}

TEST(CRandomTest, RandomIntMatchesThe32BitFormulaUpToItsLimitAndStaysInRange) {
    const int ns[] = {0, 1, 6, 99, 1000, 214748};
    for (int n : ns) {
        CRandom r(1700000123);
        for (int i = 0; i < 20000; ++i) {
            // RandomInt steps the generator itself, so a copy is stepped first to see the state
            // that the draw from r will use.
            CRandom copy = r;
            copy.Step();
            // The first quotient is at most 9999, so the result stays below n + 1. For the largest
            // n here the product is at most 9999 * 214749 = 2147275251, which still fits in an
            // int.
            const std::int32_t plain = (copy.GetState() / 10000) * (n + 1) / 10000;
            const int v = r.RandomInt(n);
            ASSERT_EQ(v, plain) << "n " << n << " draw " << i;
            ASSERT_GE(v, 0);
            ASSERT_LE(v, n);
        }
    }
}

TEST(CRandomTest, NegativeSeedsAreFoldedIntoRange) {
    EXPECT_EQ(CRandom(-5).GetState(), 5);
    // The magnitude of INT_MIN, 2147483648, does not fit in an int; modulo 10^8 it leaves
    // 47483648.
    EXPECT_EQ(CRandom(INT_MIN).GetState(), 47483648);
    EXPECT_EQ(Steps(-1, 3), Steps(1, 3));
}

TEST(CRandomTest, TwoGeneratorsSeededAlikeStayInStep) {
    CRandom a(1234567890), b(1234567890);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.RandomInt(i), b.RandomInt(i));
}

TEST(GameRandomTest, DrawsFromTheSharedGeneratorOnlyInsideADuel) {
    // The generator is global, so deleting it first gives a known start whatever ran before.
    // Without one, GetRandomNumber returns 0.
    Global::DeleteGameRandom();
    EXPECT_EQ(Global::GetGameRandom(), nullptr);
    EXPECT_EQ(Global::GetRandomNumber(12), 0);

    Global::CreateGameRandom(1700000123);
    ASSERT_NE(Global::GetGameRandom(), nullptr);
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) got.push_back(Global::GetRandomNumber(12));
    // The same values as the table row for seed 1700000123 and n = 12.
    EXPECT_EQ(got, (std::vector<int>{8, 9, 3, 10, 8, 11}));
    Global::DeleteGameRandom();
    EXPECT_EQ(Global::GetGameRandom(), nullptr);
}

TEST(LocalRandomTest, SeededSequencesStayWithinFifteenBits) {
    struct Case {
        std::uint32_t seed;
        std::vector<int> values;
    };
    const Case cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051, 5627}},
        {12345, {21468, 9988, 22117, 3498, 16927, 16045}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SeedLocalRandom(c.seed);
        std::vector<int> got;
        for (size_t i = 0; i < c.values.size(); ++i) got.push_back(LocalRandom());
        EXPECT_EQ(got, c.values);
    }
    SeedLocalRandom(7);
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = LocalRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kLocalRandomMax);
        highest = std::max(highest, v);
    }
    // The bounds above would also hold for a generator stuck at small values; this shows that the
    // draws reach the top of the range.
    EXPECT_GT(highest, 32000);
}

}  // namespace
