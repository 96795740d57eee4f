#pragma once
// Random numbers.
//
// CRandom is the generator that both computers of a duel run in step: a fixed
// multiplicative step modulo 10^8 and a range formula, exact and free of overflow, so the
// same seed and the same draws give the same numbers everywhere.
//
// The local generator (SeedLocalRandom / LocalRandom) is for draws the two sides need not
// share, such as deck shuffles: one process-wide 15-bit generator, values 0 .. 32767.
#include <cstdint>

class CRandom {
public:
    // The state starts as the seed; a negative seed is taken as its magnitude modulo 10^8.
    explicit CRandom(int seed = 0) { SetState(seed); }

    void SetState(int seed);
    int GetState() const { return m_state; }

    // state = (MulMod(state, 31425821) + 1) mod 10^8.
    void Step();

    // (p x q) mod 10^8 for non-negative p and q, exact.
    static int MulMod(int p, int q);

    // One step, then ((state / 10000) x (n + 1)) / 10000: a value in 0 .. n for n >= 0.
    // The product is taken in 64 bits, so large n (up to INT_MAX) gives the same value on
    // every computer; for n up to 214748 this is the plain 32-bit formula. A negative n
    // gives a value in n + 1 .. 0 (so -1 gives 0).
    int RandomInt(int n);

private:
    int m_state = 0;
};

namespace Global {

// The shared game generator: exists from a duel's board set-up until the board goes.
CRandom* GetGameRandom();
void CreateGameRandom(int seed);
void DeleteGameRandom();

// RandomInt(n) on the shared game generator, logged at level 6. Outside a duel there is
// no generator: the call is logged as a GLITCH and gives 0.
int GetRandomNumber(int n);

}  // namespace Global

constexpr int kLocalRandomMax = 32767;
// Restarts the local generator's sequence (the sequence starts as if seeded with 1).
void SeedLocalRandom(std::uint32_t seed);
// The next value of the local generator, 0 .. kLocalRandomMax.
int LocalRandom();
