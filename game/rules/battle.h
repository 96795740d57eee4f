#pragma once
// A battle between two groups on orthogonally adjacent squares: rounds of strikes, one strike
// per tick of the duel window's timer 101, the archers' weakened volley first, then random
// pairing and targeted strikes, misses against higher levels, at most ten rounds.
//
// Everything that decides the outcome happens in rule order on the ticks; the clock only
// paces them, so a battle on virtual time ends as it would in real time.
#include <cstdint>

class CCreature;
class CGroup;
class CSquare;

class CBattle {
public:
    static constexpr std::uintptr_t kStrikeTimer = 101;
    static constexpr unsigned kStrikeMs = 405;
    // Cards that paused a battle restart it with this period.
    static constexpr unsigned kResumeMs = 350;
    static constexpr unsigned kFrameMs = 50;
    static constexpr int kMaxRounds = 10;
    static constexpr int kOpeningMissCount = 999;

    // A is the group of the edge player's side (else the second group).
    CBattle(CGroup* first, CGroup* second);
    ~CBattle();
    CBattle(const CBattle&) = delete;
    CBattle& operator=(const CBattle&) = delete;

    // The whole fight of two groups: the attack animation, the panels, the rounds; returns
    // when it is over. Either group may be gone afterwards.
    static void Fight(CGroup* group, CGroup* partner);
    // The battle the duel window runs now, or null.
    static CBattle* GetCurrent();

    // The combat panel opened / closed.
    void Start();
    void Reset();
    // Cards that pause a battle: true when the strike timer was running.
    bool Pause();
    void Resume();

    int Round();
    void OnTick();
    // 0 while the battle goes on, 1 when it ended.
    int End(bool force);
    void AssignRandomAttacks(CGroup* candidates, CGroup* choosing);
    void AttackPass(CGroup* group);
    void ScheduleRound();
    void DoStrike();

    bool IsFinished() const { return m_finished != 0; }
    bool HasStarted() const { return m_started; }
    bool HasEnded() const { return m_ended; }
    CGroup* GetGroupA() const { return m_a; }
    CGroup* GetGroupB() const { return m_b; }
    int GetRound() const { return m_round; }
    bool IsOpening() const { return m_opening != 0; }

private:
    // The fight frames of both groups on a timer whose id is the battle, until they end.
    void RunFightAnimation();
    void OnFrameTick();
    CGroup* Other(CGroup* group) const { return group == m_a ? m_b : m_a; }

    std::int32_t m_finished = 0;
    std::int32_t m_round = 0;
    CGroup* m_a;
    CGroup* m_b;
    CSquare* m_squareA;
    CSquare* m_squareB;
    CCreature* m_attacker = nullptr;
    CCreature* m_target = nullptr;
    CCreature* m_cursorB = nullptr;
    CCreature* m_cursorA = nullptr;
    std::int32_t m_opening = 1;
    bool m_started = false;
    bool m_ended = false;
    // A tick that pumps messages (a card's wait) must not run the next tick inside it.
    bool m_inTick = false;
};
