/*
 * Runs a battle between two groups from its opening to the parting of the fighters. Fight owns the
 * CBattle and pumps events until it is finished, while a game timer drives the strikes through
 * OnTick. A round sets both cursors on the groups' first members; ticks let one creature after
 * another use up its strikes, and when both cursors run out End either closes the battle or lets
 * Round set up the next one. m_ended stops further strikes, and m_finished follows once End has
 * tidied up.
 */
#include "game/rules/battle.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/random.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/piece_view.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "platform/core/clock.h"
#include "platform/core/event_loop.h"

namespace {

CBattle* g_current = nullptr;

// A battle whose strike timer stays off this long with nothing else running was left paused
// for good (a card that paused it did not restart it here, or the panel never started it):
// its strikes are started again rather than waited on for ever. That only paces the battle;
// its outcome is the one the other computer computes.
constexpr std::int64_t kStalledMs = 10000;

bool HasMembers(CGroup* group) { return group && group->CountMembers() > 0; }

}  // namespace

// If the player that GetPlayerByEdge(true) returns owns one of the groups, that group becomes m_a
// whichever way round the two are passed, so the order of play does not hang on the caller. If
// that player owns neither, first becomes m_b.
CBattle::CBattle(CGroup* first, CGroup* second) {
    CPlayer* edge = GetDuelServices().GetPlayerByEdge(true);
    const bool firstIsA = first && edge && first->GetOwner() == edge;
    m_a = firstIsA ? first : second;
    m_b = firstIsA ? second : first;
    m_squareA = m_a ? m_a->GetSquare() : nullptr;
    m_squareB = m_b ? m_b->GetSquare() : nullptr;
}

// Both timers call back into this object, so they must be gone before it is.
CBattle::~CBattle() {
    CPieceView& view = GetPieceView();
    view.KillGameTimer(kStrikeTimer);
    view.KillGameTimer(reinterpret_cast<std::uintptr_t>(this));
    if (g_current == this) g_current = nullptr;
}

CBattle* CBattle::GetCurrent() { return g_current; }

void CBattle::Fight(CGroup* group, CGroup* partner) {
    if (!group || !partner) return;
    auto* battle = new CBattle(group, partner);
    g_current = battle;
    group->SetFight(partner, false);
    partner->SetFight(group, false);
    battle->RunFightAnimation();

    CPieceView& view = GetPieceView();
    view.OpenCombatPanels(battle);
    std::int64_t stalledSince = -1;
    while (!battle->IsFinished()) {
        if (plat::pumpUntil([battle] { return battle->IsFinished(); }, 1000) ==
            plat::PumpResult::Quit) {
            break;
        }
        plat::Window* window = view.GetGameWindow();
        if (!window) break;
        // Idle means no strike timer and no animation. The first idle check notes the time; a
        // later one more than 10000 ms after it restarts the strikes, and activity seen in between
        // clears the count.
        const bool idle = !view.HasGameTimer(kStrikeTimer) && view.RunningAnimations() == 0;
        if (!idle || battle->IsFinished()) {
            stalledSince = -1;
        } else if (stalledSince < 0) {
            stalledSince = plat::nowMs();
        } else if (plat::nowMs() - stalledSince > kStalledMs) {
            QM_Misc::Log("****GLITCH: a battle stayed paused; its strikes go on", 2);
            stalledSince = -1;
            // A battle that has not begun needs Start, which sets up the opening round; Resume
            // merely sets the timer again.
            if (!battle->HasStarted()) {
                battle->Start();
            } else {
                battle->Resume();
            }
        }
    }
    delete battle;
}

void CBattle::Start() {
    // Started once, whether by its panel or by a stalled wait.
    if (m_started || m_ended) return;
    m_started = true;
    m_attacker = nullptr;
    Round();
}

void CBattle::Reset() {
    m_attacker = nullptr;
    m_finished = 1;
}

bool CBattle::Pause() { return GetPieceView().KillGameTimer(kStrikeTimer); }

void CBattle::Resume() {
    if (m_ended) return;
    GetPieceView().SetGameTimer(kStrikeTimer, kResumeMs, [this] { OnTick(); });
}

int CBattle::Round() {
    if (!m_a || !m_b) return End(true);
    if (m_opening) {
        CPieceView& view = GetPieceView();
        view.DrawSquare(m_squareA, 4096);
        view.DrawSquare(m_squareB, 4096);
        // Both groups are asked before either answer is tested, so a refusal by m_a does not skip
        // m_b's query.
        const RuleAnswer allowA = m_a->Query(kCodeAllowBattleRound);
        const RuleAnswer allowB = m_b->Query(kCodeAllowBattleRound);
        if (!RulePasses(allowA) || !RulePasses(allowB) || !HasMembers(m_a) || !HasMembers(m_b) ||
            !RulePasses(m_a->PrepareForBattle()) || !RulePasses(m_b->PrepareForBattle())) {
            return End(true);
        }
        m_round = 1;
        for (CGroup* group : {m_a, m_b}) {
            for (CCreature* m : group->GetMembers()) {
                m->SetMissCount(kOpeningMissCount);
                if (m->IsArcher()) m->AutoBattle();
            }
        }
        // A second loop, after the archers' AutoBattle calls: whatever those set, non-archers
        // enter the opening round without an opponent and OnTick passes them over.
        for (CGroup* group : {m_a, m_b}) {
            for (CCreature* m : group->GetMembers()) {
                if (!m->IsArcher()) m->SetOpponent(nullptr);
            }
        }
        ScheduleRound();
        return 0;
    }
    if (!HasMembers(m_a) || !HasMembers(m_b)) return End(false);
    if (!RulePasses(m_a->PrepareForBattle()) || !RulePasses(m_b->PrepareForBattle())) {
        return End(true);
    }
    // First round after the opening: m_a's creatures choose first, then m_b's choose among those
    // of m_a still without an opponent.
    if (m_round == 1) {
        AssignRandomAttacks(m_b, m_a);
        AssignRandomAttacks(m_a, m_b);
    }
    ++m_round;
    AttackPass(m_a);
    AttackPass(m_b);
    ScheduleRound();
    return 0;
}

void CBattle::ScheduleRound() {
    m_cursorB = m_b ? m_b->GetFirstMember() : nullptr;
    m_cursorA = m_a ? m_a->GetFirstMember() : nullptr;
    GetPieceView().SetGameTimer(kStrikeTimer, kStrikeMs, [this] { OnTick(); });
}

// Pairs choosers with random free candidates; the two then face each other, and a chooser's
// earlier opponent is replaced. With three free and a random result of 1, r is 2, so free[1] is
// taken and two remain. Choosers left over when free runs out are not changed. Member order and
// the number of draws shape the outcome.
void CBattle::AssignRandomAttacks(CGroup* candidates, CGroup* choosing) {
    if (!candidates || !choosing) return;
    std::vector<CCreature*> free;
    for (CCreature* m : candidates->GetMembers()) {
        if (!m->GetOpponent()) free.push_back(m);
    }
    for (CCreature* chooser : choosing->GetMembers()) {
        if (free.empty()) break;
        if (chooser->IsArcher()) continue;
        const int count = static_cast<int>(free.size());
        const int r = std::clamp(Global::GetRandomNumber(count - 1) + 1, 1, count);
        QM_Misc::Log("Assign Random Attacks rand num: " + std::to_string(r), 6);
        CCreature* picked = free[static_cast<std::size_t>(r - 1)];
        picked->SetOpponent(chooser);
        chooser->SetOpponent(picked);
        free.erase(free.begin() + (r - 1));
    }
}

void CBattle::AttackPass(CGroup* group) {
    if (!group) return;
    group->StrikeAll();
    for (CGroup* side : {group, Other(group)}) {
        if (!side) continue;
        for (CCreature* m : side->GetMembers()) {
            if (!m->GetOpponent()) m->AutoBattle();
        }
    }
}

void CBattle::OnTick() {
    // End waits for animations from within a tick, and a timer call arriving then is dropped here.
    // TickScope clears the flag on every return.
    if (m_inTick) return;
    struct TickScope {
        bool& flag;
        explicit TickScope(bool& f) : flag(f) { flag = true; }
        ~TickScope() { flag = false; }
    } scope(m_inTick);
    if (m_ended) {
        GetPieceView().KillGameTimer(kStrikeTimer);
        return;
    }
    // An attacker keeps its turn until its strikes are spent: with 2 left it has two ticks, and
    // the third moves on.
    const bool nextAttacker = !m_attacker || m_attacker->GetStrikesLeft() <= 0;
    if (nextAttacker) {
        while (m_cursorB && !m_cursorB->GetOpponent()) m_cursorB = m_cursorB->GetNext();
        while (m_cursorA && !m_cursorA->GetOpponent()) m_cursorA = m_cursorA->GetNext();
        if (!m_cursorA && !m_cursorB) {
            GetPieceView().KillGameTimer(kStrikeTimer);
            m_opening = 0;
            // End may have set m_a or m_b to null, so return at once; when it gives 0 both groups
            // still have members.
            if (End(false)) return;
            m_cursorB = m_b->GetFirstMember();
            m_cursorA = m_a->GetFirstMember();
            m_attacker = nullptr;
            Round();
            return;
        }
        // m_a's cursor goes first until it runs out, then m_b's. The reference lets the chosen
        // cursor advance before the strike, which may remove a creature.
        CCreature*& cursor = m_cursorB && !m_cursorA ? m_cursorB : m_cursorA;
        m_attacker = cursor;
        cursor = m_attacker->GetNext();
        m_target = m_attacker->GetOpponent();
    }
    // A creature without strikes uses up its turn without striking.
    const bool hasStrike = m_attacker->GetStrikesLeft() > 0;
    m_attacker->SetStrikesLeft(m_attacker->GetStrikesLeft() - 1);
    // A target that died was replaced by the death's reassignment: strike the one now set.
    m_target = m_attacker->GetOpponent();
    if (hasStrike && m_attacker->IsAlive() && m_target) {
        GetPieceView().ShowCreatureFrame(m_attacker, kFrameAttack);
        DoStrike();
    }
}

void CBattle::DoStrike() {
    CCreature* attacker = m_attacker;
    CCreature* target = m_target;
    if (!attacker || !target) return;
    // A lower-level attacker misses until its misses make up the level difference: level 2 against
    // level 5, from a count of 0, misses three times and hits on the fourth strike. The hit sets
    // the count back to 0.
    if (attacker->GetMissCount() < target->GetLevel() - attacker->GetLevel()) {
        GetPieceView().ShowCreatureFrame(target, kFrameMiss);
        attacker->SetMissCount(attacker->GetMissCount() + 1);
        attacker->PlayMissSound();
        return;
    }
    attacker->SetMissCount(0);
    // Compared before Strike, as the target may be gone afterwards; a cursor that stood on it
    // takes Strike's result instead of keeping the old pointer.
    const bool atB = target == m_cursorB;
    const bool atA = target == m_cursorA;
    CCreature* result = attacker->Strike(m_opening != 0);
    if (atB) m_cursorB = result;
    if (atA) m_cursorA = result;
}

// Returns 0 and changes nothing while both sides have members and kMaxRounds is not reached,
// unless forced; otherwise winds the battle up and returns 1.
int CBattle::End(bool force) {
    if (!force && HasMembers(m_a) && HasMembers(m_b) && m_round < kMaxRounds) return 0;
    // Set before the queries and the animation, so that Start, Resume and late ticks do not strike
    // while this runs.
    m_ended = true;
    CPieceView& view = GetPieceView();
    view.KillGameTimer(kStrikeTimer);
    if (m_a) m_a->Query(kCodeBattleEnd);
    if (m_squareA) m_squareA->Query(kCodeBattleEnd);
    if (m_b) m_b->Query(kCodeBattleEnd);
    if (m_squareB) m_squareB->Query(kCodeBattleEnd);
    if (HasMembers(m_a) && !HasMembers(m_b)) {
        m_a->Query(kCodeBattleEndSide);
    } else if (HasMembers(m_b) && !HasMembers(m_a)) {
        m_b->Query(kCodeBattleEndSide);
    }
    view.HideBattleGroups(m_a, m_b);

    bool animate = false;
    for (CGroup* group : {m_a, m_b}) {
        if (!HasMembers(group)) continue;
        if (CPlayer* owner = group->GetOwner()) owner->QueueMove(group);
        group->SetFight(Other(group), true);
        animate = true;
    }
    if (animate) RunFightAnimation();
    // The fighters part here, not in a frame tick: ticks only draw, and a computer that
    // misses some (a stall, a given-up wait) must still hold the same state.
    for (CGroup* group : {m_a, m_b}) {
        if (!group) continue;
        group->SetPartner(nullptr);
        if (HasMembers(group)) group->DrawSprite(true);
    }
    for (CGroup* group : {m_a, m_b}) {
        if (group && group->GetOwner()) group->GetOwner()->ClearMovingGroups();
    }
    // An emptied group goes now; nothing reads it afterwards.
    for (CGroup** slot : {&m_a, &m_b}) {
        CGroup* group = *slot;
        if (!group || HasMembers(group)) continue;
        CPlayer* owner = group->GetOwner();
        if (CSquare* square = group->GetSquare()) square->RemoveGroup(group);
        const auto& retired = owner ? owner->GetRetiredGroups() : std::vector<CGroup*>{};
        // Looked up before the owner's RemoveGroup call; a group on the owner's retired list is
        // not deleted here.
        const bool retiredAlready = std::find(retired.begin(), retired.end(), group) != retired.end();
        if (owner) owner->RemoveGroup(group);
        if (!retiredAlready) delete group;
        *slot = nullptr;
    }
    view.DrawSquare(m_squareA, 0);
    view.DrawSquare(m_squareB, 0);
    view.CloseSidePanel();
    Reset();
    return 1;
}

void CBattle::RunFightAnimation() {
    for (CGroup* group : {m_a, m_b}) {
        if (group && group->GetOwner()) group->GetOwner()->SetMovementState(CPlayer::kFighting);
    }
    CPieceView& view = GetPieceView();
    const auto id = reinterpret_cast<std::uintptr_t>(this);
    view.SetGameTimer(id, kFrameMs, [this] { OnFrameTick(); });
    view.WaitForAnimations();
    view.KillGameTimer(id);
}

void CBattle::OnFrameTick() {
    // Both fighting groups are stepped here, whoever owns them, so the neutral side's group
    // ends its animation as surely as a seat's.
    const bool bFirst = m_squareA && m_squareB && m_squareA->GetY() >= m_squareB->GetY();
    // The group with the smaller Y is stepped first: with Y 5 for m_a and 3 for m_b, m_b comes
    // first. Equal values also put m_b first, a missing square m_a.
    CGroup* order[2] = {bFirst ? m_b : m_a, bFirst ? m_a : m_b};
    for (CGroup* group : order) {
        if (group) group->NextSpriteFrame(CPlayer::kFighting);
    }
}
