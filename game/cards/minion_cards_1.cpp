/*
 * Carries out minion cards that react to events: an attacker is jinxed in return, attached spells
 * are counted, wounds heal at turn start, and a recruit dies to come back later. Several effects
 * span more than one call, so a field set in one hook is read in another, such as the attacker in
 * CJinx or the turn count in CEffect19. Helper spells get their target and square before they are
 * cast at once. The last function lists the classes under their ids for the factory.
 */
#include "game/cards/minion_cards_1.h"

#include <array>

#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"

namespace {

bool Ending() { return GetDuelServices().IsDuelEnding(); }

CSquare* SquareOf(CCreature* creature) { return creature ? creature->GetSquare() : nullptr; }

}  // namespace

// ---- Jinx ----

CJinx::CJinx(CPlayer* owner)
    : CMinionCard(7, kKindAlteration, owner, kTargetMinion,
                  {.values = {Lower(MV::Hand, 2), Lower(MV::Missile, 2)}}) {}

// Only notes who struck, for AllowDeath to use, and leaves the damage alone. A later striker
// replaces an earlier one.
RuleAnswer CJinx::ReflectDamage(CCreature* attacker) {
    m_lastAttacker = attacker;
    return kRuleNoObjection;
}

// Forgetting the attacker here keeps a death outside the battle from jinxing a creature that
// struck earlier.
void CJinx::OnBattleEnd() { m_lastAttacker = nullptr; }

// Passes the jinx on to the last attacker when its bearer dies, without ever preventing the death.
// With no recorded attacker nothing is cast.
RuleAnswer CJinx::AllowDeath() {
    CCreature* attacker = m_lastAttacker;
    if (!attacker || Ending()) return kRuleNoObjection;
    // Cleared before the cast, so a second call during or after it finds no attacker and cannot
    // pass the jinx on twice.
    m_lastAttacker = nullptr;
    // A striker that died meanwhile cannot take the jinx (the cast refuses a dead target).
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    const CBattlePause pause("Jinx Pause Combat", "Jinx Restart Combat");
    // Taken before the cast, so the bar can be refreshed for this square whatever the cast does to
    // the attacker.
    CSquare* square = SquareOf(attacker);
    CSpell* jinx = CreateSpell(GetId(), GetOwner());
    if (jinx) {
        jinx->SetVisible(true);
        jinx->SetTarget(attacker);
        jinx->SetTargetSquare(square);
        if (const CSpellRef cast = CastAtOnce(*this, jinx)) ShowCard(*cast.Get());
    }
    if (square) GetDuelServices().RefreshCreatureBar(square);
    return kRuleNoObjection;
}

// ---- Beast's Embrace ----

RuleAnswer CBeastsEmbrace::AllowAttach(CSpell* spell) {
    // Counts visible alterations other than this card itself. Hidden helpers add nothing, and the
    // answer never blocks the attachment.
    if (spell && spell != this && spell->GetKind() == kKindAlteration && spell->IsVisible()) {
        ++m_bonus;
    }
    return kRuleNoObjection;
}

// ---- Healing Hands ----

void CHealingHands::OnTurnStart() {
    if (Ending()) return;
    ForEachMember(GetTargetGroup(), [](CCreature* member) {
        // Members at full hit points are skipped. One at 2 of 4 is healed by 1, while one at 4 of
        // 4 is left alone.
        if (member->GetHitPoints() < member->GetMaxHitPoints()) HealBy(member, 1);
    });
}

// ---- Dryad's Favors ----

void CDryadsFavors::Cast() {
    // Cleanses the recruit, notes what is needed to make it again, kills it and leaves a hidden
    // effect on its square to bring it back.
    CCreature* target = GetTarget();
    if (!target) return;
    CSquare* square = SquareOf(target);
    // The recruit is cleansed of the other minion spells by a hidden Shell of Gold.
    if (CSpell* shell = CreateSpell(295, GetOwner())) {
        shell->SetVisible(false);
        shell->SetTarget(target);
        shell->SetTargetSquare(square);
        CastAtOnce(*this, shell);
    }
    const int nation = target->GetNation();
    // A recruit's kind (1 or 2) is its profession when it comes back; no card makes the
    // unarmed profession, which would come back armed.
    const int kind = target->GetKind();
    // Nation, kind, owner and square are all read before the kill, because the creature cannot be
    // relied on afterwards.
    CPlayer* recruitOwner = target->GetOwner();
    target->Update(false);
    if (!square) return;
    // The effect belongs to the caster, while the returning recruit goes to its former owner. The
    // two differ when the card was cast on another player's recruit.
    auto* effect = new CEffect19(GetOwner(), recruitOwner, nation, kind);
    effect->SetVisible(false);
    effect->SetTargetSquare(square);
    CastAtOnce(*this, effect, true, true, false, true);
}

CEffect19::CEffect19(CPlayer* owner, CPlayer* recruitOwner, int nation, int kind)
    : CSpell(kKindAlteration, kTargetSquare, owner),
      m_recruitOwner(recruitOwner),
      m_nation(nation),
      m_kind(kind) {}

void CEffect19::OnTurnStart() {
    if (Ending()) return;
    CSquare* square = GetTargetSquare();
    // An occupied square only delays the return: the effect stays and tests again at each later
    // turn start until no group stands there.
    if (m_turns >= 2 && square && !square->GetGroup()) {
        // The group is made with the recruit and dropped again when the recruit is refused,
        // so no empty group is left on the square.
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // A refused recruit is not tried again, since the effect leaves play either way and the
        // card is shown only on success.
        if (CreateRecruit(m_recruitOwner, square, m_kind, m_nation, nullptr, -1)) ShowCard(*this);
        RemoveFromPlay();
    }
    ++m_turns;
}

std::string CEffect19::DescribeState() {
    return "turns=" + std::to_string(m_turns) + " nation=" + std::to_string(m_nation) +
           " kind=" + std::to_string(m_kind);
}

// ---- Pixie Dust and Albatross ----

void CPixieDust::Cast() { RideOnCard(*this, new CEffect22(this, GetOwner(), GetTarget())); }

// Deals 1 damage at each turn start to the creature it rides on, unless OnCardCreature answers
// true or no target is left.
void CEffect29::OnTurnStart() {
    if (Ending() || OnCardCreature()) return;
    if (CCreature* creature = GetTarget()) DamageTarget(1, creature, true);
}

// The rider gets this card, its owner and its target, and does the turn-start damage itself.
void CAlbatross::Cast() { RideOnCard(*this, new CEffect29(this, GetOwner(), GetTarget())); }

// ---- The factory's list ----

std::span<const CCardClass> MinionCardClasses1() {
    // Static storage keeps the array alive after the return, which the span needs because it owns
    // nothing. An entry's id has to match the one its class passes to its base, as 7 does for
    // CJinx, which also creates its next copy by that id.
    static constexpr std::array kClasses = {
        CCardClass{4, MakeCard<CWrack>},
        CCardClass{6, MakeCard<CRiteOfGrowth>},
        CCardClass{7, MakeCard<CJinx>},
        CCardClass{8, MakeCard<CVeteran>},
        CCardClass{10, MakeCard<CBarkskin>},
        CCardClass{11, MakeCard<CBeastsEmbrace>},
        CCardClass{13, MakeCard<CHealingHands>},
        CCardClass{24, MakeCard<CVenomdArrow>},
        CCardClass{25, MakeCard<CDryadsFavors>},
        CCardClass{34, MakeCard<CSentinel>},
        CCardClass{36, MakeCard<CPixieDust>},
        CCardClass{37, MakeCard<CAlbatross>},
        CCardClass{44, MakeCard<CStrengthOfBody>},
        CCardClass{47, MakeCard<CAscension>},
        CCardClass{49, MakeCard<CArmorToMeat>},
        CCardClass{50, MakeCard<CBowOfQuickening>},
        CCardClass{73, MakeCard<CDisintegrate>},
        CCardClass{75, MakeCard<CLightningBolt>},
        CCardClass{78, MakeCard<CMinionOfOrder>},
        CCardClass{79, MakeCard<CRegenerate>},
    };
    return kClasses;
}
