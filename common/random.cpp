/*
 * Holds two independent generators: CRandom, whose shared game instance lives from
 * CreateGameRandom to DeleteGameRandom, and a process-wide 32-bit state. None of this state is
 * locked, and each draw moves its generator on by one step.
 */
#include "common/random.h"

#include <memory>
#include <string>

#include "common/log.h"

namespace {
constexpr std::int64_t kModulus = 100000000;
constexpr int kMultiplier = 31425821;
}  // namespace

void CRandom::SetState(int seed) {
    if (seed >= 0) {
        m_state = seed;
    } else {
        // Widened before the minus sign, because INT_MIN has no positive int; it becomes
        // 2147483648 and leaves 47483648.
        m_state = static_cast<int>((-static_cast<std::int64_t>(seed)) % kModulus);
    }
}

void CRandom::Step() {
    m_state = static_cast<int>((MulMod(m_state, kMultiplier) + 1) % kModulus);
}

int CRandom::MulMod(int p, int q) {
    // Base-10000 halves; 64-bit intermediates keep it exact for any non-negative p and q.
    const std::int64_t p1 = p / 10000, p0 = p % 10000;
    const std::int64_t q1 = q / 10000, q0 = q % 10000;
    // p1 * q1 is left out, as it would be multiplied by 10^8 and vanish in the remainder.
    const std::int64_t middle = (p0 * q1 + p1 * q0) % 10000;
    return static_cast<int>((middle * 10000 + p0 * q0) % kModulus);
}

int CRandom::RandomInt(int n) {
    Step();
    // With seed 1 the step gives 31425822, so high is 3142 and RandomInt(99) gives 3142 * 100 /
    // 10000 = 31.
    const std::int64_t high = m_state / 10000;
    return static_cast<int>(high * (static_cast<std::int64_t>(n) + 1) / 10000);
}

namespace Global {
namespace {
std::unique_ptr<CRandom>& GameRandom() {
    static std::unique_ptr<CRandom> generator;
    return generator;
}
}  // namespace

CRandom* GetGameRandom() { return GameRandom().get(); }

void CreateGameRandom(int seed) { GameRandom() = std::make_unique<CRandom>(seed); }

void DeleteGameRandom() { GameRandom().reset(); }

int GetRandomNumber(int n) {
    CRandom* generator = GetGameRandom();
    if (!generator) {
        QM_Misc::Log("****GLITCH: Global::GetRandomNumber called without a game generator", 2);
        return 0;
    }
    int value = generator->RandomInt(n);
    QM_Misc::Log("Global::GetRandomNumber returns " + std::to_string(value), 6);
    return value;
}

}  // namespace Global

namespace {
std::uint32_t g_localState = 1;
}  // namespace

void SeedLocalRandom(std::uint32_t seed) { g_localState = seed; }

int LocalRandom() {
    // Unsigned arithmetic wraps at 2^32 by definition. State 1 becomes 1103527590, whose upper
    // bits give 16838.
    g_localState = g_localState * 1103515245u + 12345u;
    return static_cast<int>((g_localState / 65536u) % 32768u);
}
