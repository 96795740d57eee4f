#pragma once
// A player for headless duels: each turn it finds legal orders with the checks the screens
// use (cards it can pay for on targets they accept, one orthogonal step per group, recruits
// from the offers into a group with room) and gives them through the same calls. It draws
// only from its own generator, never the shared one.
#include <functional>
#include <string>

#include "common/random.h"

class CMageDlg;

class CDuelBot {
public:
    explicit CDuelBot(int seed) : m_rng(seed) {}
    // The local player's orders of this turn; a line of what was ordered, for the log.
    std::string PlayTurn(CMageDlg& dlg);
    void SetRecruits(bool on) { m_recruits = on; }

private:
    // 0 .. n.
    int Draw(int n) { return m_rng.RandomInt(n); }

    CRandom m_rng;
    bool m_recruits = true;
};

// Plays a training duel started on the duel window object: per turn the bot's orders, END
// TURN, and one line "turn N checksum C hash H" written by `out`. Returns the turns played;
// stops early when the game ended. Helpers shared by duelrun and the tests.
struct TrainingRun {
    int seed = 7;
    int botSeed = 1;
    int turns = 40;
    bool bot = true;
    std::string deckPath;
};
int RunTrainingDuel(const TrainingRun& run, std::string& error,
                    const std::function<void(const std::string&)>& out);
