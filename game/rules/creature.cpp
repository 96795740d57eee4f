/*
 * Implements the creatures of the board: their values, the spells on them, and how they fight, die
 * and recover. A value starts from a plain field and is then changed by the attached spells and by
 * the square, so code should use the getters and not the fields. In battle, RefreshBattleValues
 * resets the planning copies, AutoBattle picks an opponent, and Strike sends damage through the
 * opponent's TakeDamage and, on a kill, its Update. TakeDamage only reports a kill; Update decides
 * the death and unlinks the creature. TurnUpdate later restores armor, heals, and turns a kill
 * into a level.
 */
#include "game/rules/creature.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/random.h"
#include "game/rules/board_types.h"
#include "game/rules/duel_services.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/piece_view.h"
#include "game/rules/player.h"
#include "game/rules/square.h"

namespace {

void Log6(const std::string& text) { QM_Misc::Log(text, 6); }

// Plays the first sound of the kind found on an unmarked attached minion spell, else the
// creature's own.
template <class Pick>
void PlayFirstSound(CSpellList* attached, CGameSound* own, Pick pick) {
    {
        CSpellList::WalkGuard guard;
        for (CSpellList* n = attached; n; n = n->Next(true)) {
            // Update marks the spells of a dying creature but leaves them in the list, so walks
            // skip marked entries.
            if (n->IsMarked()) continue;
            auto* minion = dynamic_cast<CMinionSpell*>(n->GetSpell());
            if (!minion) continue;
            if (CGameSound* sound = pick(minion)) {
                sound->Play(0, 0);
                return;
            }
        }
    }
    if (own) own->Play(0, 0);
}

}  // namespace

CCreature::CCreature(CPlayer* owner, CGroup* group, int nation, int handDamage,
                     int missileDamage, int hitPoints, int armor, int level, int strikes)
    : m_firstOwner(owner),
      m_owner(owner),
      m_group(group),
      m_nation(nation),
      m_handDamage(handDamage),
      m_missileDamage(missileDamage),
      m_hitPoints(hitPoints),
      m_maxHitPoints(hitPoints),
      m_armor(armor),
      m_battleArmor(armor),
      m_level(level),
      m_strikes(strikes),
      m_strikesLeft(strikes) {
    CDuelServices& duel = GetDuelServices();
    m_hitSound = duel.LoadSound("WAV_HIT", 3, 0);
    m_bounceSound = duel.LoadSound("WAV_BOUNCE", 3, 0);
    m_missSound = duel.LoadSound("WAV_MISS", 3, 0);
}

CCreature::~CCreature() {
    // The chain after this creature is its own; a chain has at most a few members.
    CCreature* next = m_next;
    // Both links are cut first, so the next creature holds no pointer to a half-destroyed
    // neighbour. Its own destructor then deletes the one after it, and so on down the chain.
    m_next = nullptr;
    if (next) next->m_prev = nullptr;
    delete next;
    ReleasePicture();
    if (CSpellList* attached = TakeAttached()) attached->DeleteAll();
}

// ---- Host questions ----

CSpellHost* CCreature::SquareHost() const { return GetSquare(); }

// The position comes from the group alone: once out of its group a creature has no square, and the
// square drops out of every question below.
CSquare* CCreature::GetSquare() const { return m_group ? m_group->GetSquare() : nullptr; }

RuleAnswer CCreature::QueryA(RuleCode code, CCreature* a) {
    RuleAnswer answer = CSpellHost::QueryA(code, a);
    // The creature's own answer comes first and the square's is merged into it. Without a square
    // the own answer stands alone.
    if (CSpellHost* square = SquareHost()) answer = MergeRuleAnswers(answer, square->QueryA(code, a));
    return answer;
}

RuleAnswer CCreature::QueryA2(RuleCode code, CSpell* a) {
    RuleAnswer answer = CSpellHost::QueryA2(code, a);
    if (CSpellHost* square = SquareHost()) {
        answer = MergeRuleAnswers(answer, square->QueryA2(code, a));
    }
    return answer;
}

RuleAnswer CCreature::QueryA3(RuleCode code, CSpellHost* a) {
    RuleAnswer answer = CSpellHost::QueryA3(code, a);
    if (CSpellHost* square = SquareHost()) {
        answer = MergeRuleAnswers(answer, square->QueryA3(code, a));
    }
    return answer;
}

RuleAnswer CCreature::QueryA2B0(RuleCode code, CGroup* b) {
    // Unlike QueryA, this names the creature itself as the first party, both to its own spells and
    // to the square.
    RuleAnswer answer = m_attached ? m_attached->QueryAB(code, this, b) : kRuleNoObjection;
    if (CSpellHost* square = SquareHost()) {
        answer = MergeRuleAnswers(answer, square->QueryAB(code, this, b));
    }
    return answer;
}

RuleAnswer CCreature::Query(RuleCode code) {
    RuleAnswer answer = m_attached ? m_attached->Query(code) : kRuleNoObjection;
    if (CSpellHost* square = SquareHost()) {
        // The creature's spells get the bare question, while the square has to be told which
        // creature it is about.
        answer = MergeRuleAnswers(answer, square->QueryA(code, this));
    }
    return answer;
}

// Changes the value in place. The square works on what the attached spells left, so swapping the
// two lines could change results when one side adds and the other sets.
void CCreature::QueryStat(RuleCode code, int& value) {
    if (m_attached) m_attached->Apply(code, value);
    if (CSquare* square = GetSquare()) square->QueryXOut(this, code, value);
}

void CCreature::ApplyCaster(CPlayer* player, RuleCode code, int& value) {
    if (m_attached) m_attached->ApplyCaster(player, code, value);
    if (CSquare* square = GetSquare()) square->QueryAXZ(player, this, code, value);
}

void CCreature::ApplyDamageChange(RuleCode code, int& damage, int& damageMode) {
    if (m_attached) m_attached->ApplyPair(code, damage, damageMode);
    if (CSquare* square = GetSquare()) square->QueryXAB(this, code, damage, damageMode);
}

// ---- Group links ----

int CCreature::GetGroupIndex() const { return m_group ? m_group->IndexOf(this) : -1; }

// The position counts from the creature the call is made on, not from the start of the group. In a
// chain of three called on the first, 1 inserts before the second, while 2, -1 or anything larger
// appends at the end.
void CCreature::InsertMember(CCreature* creature, int position) {
    if (!creature || creature == this) return;
    // A creature is in one chain at a time.
    if (CGroup* old = creature->m_group) old->RemoveMember(creature);
    creature->m_group = m_group;
    int index = 0;
    for (CCreature* member = this; member; member = member->m_next, ++index) {
        if (member->m_next && index == position) {
            creature->m_prev = member->m_prev;
            creature->m_next = member;
            if (member->m_prev) member->m_prev->m_next = creature;
            member->m_prev = creature;
            // Inserting before the group's first member must also move the group's head, or the
            // new creature could not be reached from it.
            if (m_group && m_group->m_first == member) m_group->m_first = creature;
            return;
        }
        if (!member->m_next) {
            member->m_next = creature;
            creature->m_prev = member;
            creature->m_next = nullptr;
            return;
        }
    }
}

bool CCreature::MoveToGroup(CGroup* group) {
    // The creature leaves its old group even if the new one is null or refuses it; false then
    // means it may be in no group at all.
    if (m_group) m_group->RemoveMember(this);
    return group && group->AddMember(this, -1);
}

// ---- Owner ----

CPlayer* CCreature::GetOwner() {
    CDuelServices& duel = GetDuelServices();
    CPlayer* first = duel.GetFirstSeat();
    CPlayer* second = duel.GetSecondSeat();
    // Rules work on ints, so the owner is coded as 0 for the first seat, 1 for the second and 2
    // for anyone else. A creature of the second seat starts at 1; a rule that sets 0 hands it to
    // the first seat.
    const int side = m_owner && m_owner == first ? 0 : m_owner && m_owner == second ? 1 : 2;
    int changed = side;
    QueryStat(kCodeOwner, changed);
    // Unchanged, the owner is the field itself (also outside a duel, without seats).
    if (changed == side) return m_owner;
    if (changed == 0 && first) return first;
    if (changed == 1 && second) return second;
    // A changed side other than 0 or 1, or one whose seat is empty, belongs to the neutral player.
    return duel.GetNeutralPlayer();
}

CPlayer* CCreature::SetOwner(CPlayer* player) {
    // The result is the owner in effect before the change, which a rule may have set, not the old
    // field. A rule still in force can also override the new owner in later GetOwner calls.
    CPlayer* previous = GetOwner();
    if (player != m_owner) m_owner = player;
    return previous;
}

// ---- Values ----

int CCreature::GetHandDamage() {
    // The field itself is not touched, so a bonus ends by itself when its spell goes. A total
    // below zero reads as 0.
    int value = m_handDamage;
    QueryStat(kCodeHandDamage, value);
    return std::max(value, 0);
}

int CCreature::GetMissileDamage() {
    int value = m_missileDamage;
    QueryStat(kCodeMissileDamage, value);
    return std::max(value, 0);
}

int CCreature::GetAttacks() {
    int value = m_strikes;
    QueryStat(kCodeAttacks, value);
    return std::max(value, 0);
}

int CCreature::GetLevel() {
    int value = m_level;
    QueryStat(kCodeLevel, value);
    // Levels read as 0 to 5: a base of 4 raised by 3 gives 5.
    return std::clamp(value, 0, 5);
}

int CCreature::GetArmor() {
    int value = m_armor;
    QueryStat(kCodeArmor, value);
    return std::max(value, 0);
}

int CCreature::GetMaxHitPoints() {
    int value = m_maxHitPoints;
    QueryStat(kCodeMaxHitPoints, value);
    return std::max(value, 0);
}

int CCreature::GetHitPoints() {
    const int maximum = GetMaxHitPoints();
    // Reading also writes: stored points above the maximum are cut for good. With 5 points and a
    // maximum fallen to 3, the field becomes 3 and stays 3 when the maximum rises again.
    if (m_hitPoints > maximum) m_hitPoints = maximum;
    return m_hitPoints;
}

bool CCreature::CanCrossMountains() {
    // The abilities start at 0, so the answer is no unless a spell or the square makes the value
    // nonzero.
    int value = 0;
    QueryStat(kCodeMountainCrossing, value);
    return value != 0;
}

bool CCreature::CanExitSwamp() {
    int value = 0;
    QueryStat(kCodeSwampExit, value);
    return value != 0;
}

bool CCreature::CanCrossWater() {
    int value = 0;
    QueryStat(kCodeWaterCrossing, value);
    return value != 0;
}

bool CCreature::IsDesertImmune() {
    int value = 0;
    QueryStat(kCodeDesertImmunity, value);
    return value != 0;
}

bool CCreature::CanFly() {
    int value = 0;
    QueryStat(kCodeFlight, value);
    return value != 0;
}

bool CCreature::AcceptsSpellsFrom(CPlayer* player) {
    // Starts at 1, the other way round from the abilities: every caster is accepted until a rule
    // sets the value to 0.
    int value = 1;
    ApplyCaster(player, kCodeAcceptsCaster, value);
    return value != 0;
}

// Being an archer depends on a ranged spell that is attached and unmarked, not on the class, so it
// can change during a creature's life.
bool CCreature::IsArcher() {
    CSpellList::WalkGuard guard;
    for (CSpellList* n = m_attached; n; n = n->Next(true)) {
        if (n->IsMarked()) continue;
        CSpell* spell = n->GetSpell();
        if (spell && spell->IsRanged()) return true;
    }
    return false;
}

int CCreature::GetAttackDamage() { return IsArcher() ? GetMissileDamage() : GetHandDamage(); }

bool CCreature::HasVisibleSpell() {
    CSpellList::WalkGuard guard;
    for (CSpellList* n = m_attached; n; n = n->Next(true)) {
        if (n->IsMarked()) continue;
        CSpell* spell = n->GetSpell();
        if (spell && spell->IsVisible()) return true;
    }
    return false;
}

// ---- Spells ----

bool CCreature::CanReceiveSpell(bool byCode, CSpell* spell, bool /*byCodeFlag*/) {
    if (!spell) return false;
    // The target is set before the checks because CheckTarget gets no creature as argument. It
    // stays set when the answer is no, so asking is not free of side effects.
    spell->SetTarget(this);
    const std::int32_t kind = spell->GetTargetKind();
    const bool minion = IsMinionTargetKind(kind);
    if (minion && !byCode && !AcceptsSpellsFrom(spell->GetOwner())) return false;
    if (IsMonster() && (kind == kTargetRecruit || kind == kTargetRecruitGroup)) return false;
    if (IsRecruit() && (kind == kTargetMonster || kind == kTargetMonsterGroup)) return false;
    if (minion && !byCode && spell->GetOwner() != GetOwner()) {
        CSquare* square = GetSquare();
        // A forest shields its creatures from minion spells of other owners, unless the spell is
        // cast by code.
        if (square && square->GetTerrainType() == kTerrainForest) return false;
    }
    // A visible spell that does not stack may be on a creature only once, judged by id.
    if (spell->IsVisible() && !spell->GetStack()) {
        const int id = spell->GetId();
        auto clashes = [spell, id](CSpell* other) {
            return other && other != spell && other->GetId() == id && other->IsVisible();
        };
        CSpellList::WalkGuard guard;
        for (CSpellList* n = m_attached; n; n = n->Next(true)) {
            if (!n->IsMarked() && clashes(n->GetSpell())) return false;
        }
        // A copy still pending counts too, so two of the same card cannot both be accepted before
        // the first one lands.
        for (CSpellList* n = m_pending; n; n = n->GetNext()) {
            if (clashes(n->GetSpell())) return false;
        }
    }
    if (spell->IsVisible() && !byCode && !RulePasses(QueryA2(kCodeAllowTarget, spell))) {
        return false;
    }
    return RulePasses(spell->CheckTarget());
}

bool CCreature::AttachSpell(CSpell* spell) {
    if (!spell) return false;
    spell->SetTarget(this);
    // A refused spell is not added to the list, but its target already points here; the caller has
    // to deal with it.
    if (!RulePasses(QueryA2(kCodeAllowAttach, spell))) return false;
    AppendAttached(spell);
    if (m_picture) GetDuelServices().RedrawCreature(this);
    return true;
}

void CCreature::RemoveSpell(CSpell* spell) {
    if (!spell || !m_attached || !m_attached->Contains(spell)) return;
    // Taking the spell off the list may drop its last other reference, and it is still used on the
    // final line, so it is held until the method returns.
    const CSpellRef keep = CSpellRef::WhileHeld(spell);
    spell->ClearAttached();
    if (CPlayer* owner = spell->GetOwner()) GetDuelServices().MarkSpellRemoved(owner, spell);
    RemoveAttachedSpell(spell);
    spell->SetTarget(nullptr);
}

// ---- Pictures and sounds ----

CPicture* CCreature::MakePicture(int mode) {
    // The same mode keeps its picture: a new one would leave the old one's timer running.
    if (m_picture && m_pictureMode == mode) return m_picture.get();
    ReleasePicture();
    SetPicture(GetPieceView().MakeMinionPicture(this, mode));
    // With no picture made the mode goes back to -1, and the next call tries again.
    m_pictureMode = m_picture ? mode : -1;
    return m_picture.get();
}

void CCreature::ReleasePicture() {
    if (!m_picture) return;
    // The animation must stop while the picture it works on still exists.
    GetPieceView().StopCreatureAnimation(this);
    DeletePicture();
    m_pictureMode = -1;
}

void CCreature::PlayHitSound() {
    PlayFirstSound(m_attached, m_hitSound.get(), [](CMinionSpell* s) { return s->GetHitSound(); });
}

void CCreature::PlayBounceSound() {
    PlayFirstSound(m_attached, m_bounceSound.get(),
                   [](CMinionSpell* s) { return s->GetBounceSound(); });
}

void CCreature::PlayMissSound() {
    PlayFirstSound(m_attached, m_missSound.get(),
                   [](CMinionSpell* s) { return s->GetMissSound(); });
}

// ---- Fighting ----

std::string CCreature::Describe() {
    std::string side = GetOwner() == GetDuelServices().GetLocalPlayer() ? "Friendly " : "Enemy ";
    return side + (IsArcher() ? "Archer" : "Warrior") + std::to_string(GetGroupIndex());
}

int CCreature::TakeDamage(CCreature* attacker, int damage, bool ignoreArmor, int damageMode) {
    CPieceView& view = GetPieceView();
    // Mode 0 is used only for a creature in a group whose bar is not showing; without a group it
    // is mode 1.
    MakePicture(m_group && view.BarShowing(m_group) == 0 ? 0 : 1);
    // A rule may change the mode as well as the amount, and every later test uses the changed
    // mode.
    ApplyDamageChange(kCodeDamageChange, damage, damageMode);
    Log6(std::to_string(damage) + " after damage alter");
    // A rule that turns damage negative must not heal or arm the creature.
    damage = std::max(damage, 0);

    auto bounce = [&]() {
        if (damageMode != kDamageSpell) {
            PlayBounceSound();
            view.ShowCreatureFrame(this, kFrameBounce);
        }
        Log6("Damage Bounced");
        return kDamageBounced;
    };
    // Armor that covers the whole hit is used up by it and the hit bounces: armor 3 against 2
    // leaves 1. Equal values also bounce and leave 0.
    if (!ignoreArmor && m_battleArmor >= damage) {
        m_battleArmor -= damage;
        return bounce();
    }
    // Only the part above the armor reaches the hit points: 5 damage against armor 3 passes 2.
    // With armor ignored all 5 pass and the armor stays as it was.
    const int passes = ignoreArmor ? damage : damage - m_battleArmor;
    // Asked before armor and hit points change, so a reflected hit costs this creature neither.
    if (!RulePasses(QueryA(kCodeReflectDamage, attacker))) {
        // The creature may have died while the question was answered; then there is no sound and
        // no frame to show.
        if (!IsAlive()) {
            Log6("Damage Bounced");
            return kDamageBounced;
        }
        return bounce();
    }
    if (!ignoreArmor) m_battleArmor = 0;
    // Computed in 64 bits and then limited, since hit points may already be negative and a huge
    // hit would overflow 32 bits.
    const std::int64_t left = static_cast<std::int64_t>(GetHitPoints()) - passes;
    m_hitPoints = static_cast<std::int32_t>(std::max<std::int64_t>(left, INT32_MIN));
    // The creature is still alive and in its group on this return. The caller has to call Update
    // to carry out the death, as Strike does.
    if (GetHitPoints() < 1 && IsAlive()) {
        if (damageMode != kDamageSpell) {
            PlayHitSound();
            view.StopCreatureAnimation(this);
        }
        return kDamageKilled;
    }
    // Spell damage plays no sound and no hit frame; the creature is just redrawn.
    if (damageMode == kDamageSpell) {
        Log6("Damaged");
        GetDuelServices().RedrawCreature(this);
    } else if (IsAlive()) {
        if (attacker) PlayHitSound();
        view.ShowCreatureFrame(this, kFrameHit);
    }
    return kDamageDealt;
}

// Returns the creature to face next: the opponent while it lives, the one after it in its group
// once it has died, or null if there is none.
CCreature* CCreature::Strike(bool weakened) {
    CCreature* opponent = m_opponent;
    if (!opponent) return nullptr;
    int damage = GetAttackDamage();
    // A weakened strike does one point less: 3 becomes 2, and 0 stays 0.
    if (weakened) damage = std::max(damage - 1, 0);
    const int mode = IsArcher() ? kDamageMissile : kDamageMelee;
    Log6(Describe() + " does " + std::to_string(damage) + " pts dam to " + opponent->Describe());

    const int result = opponent->TakeDamage(this, damage, false, mode);
    if (result != kDamageBounced) QueryA(kCodeStrikeHit, opponent);
    if (result != kDamageKilled) return opponent;
    Log6("kicks the bucket");
    // Read before the death unlinks the opponent from its group.
    CCreature* next = opponent->m_next;
    // The kill counts only if the death rules allow it. A creature kept alive by a card earns the
    // striker nothing and stays the opponent.
    if (RulePasses(opponent->Update(true))) {
        Log6("died");
        Query(kCodeKill);
        // Only a flag, so several kills still count as one; TurnUpdate turns it into the level
        // effect.
        m_earnedLevel = 1;
        return next;
    }
    Log6("doesn't die!");
    return opponent;
}

RuleAnswer CCreature::Update(bool checkRules) {
    // While the death is being decided the creature is still alive, so that a card that
    // keeps it alive may aim spells at it; a death asked again meanwhile is not decided twice.
    if (m_dying) return kRuleDeny;
    m_dying = 1;
    // Without checkRules no card is asked and the death cannot be refused.
    const RuleAnswer answer = checkRules ? Query(kCodeAllowDeath) : kRuleNoObjection;
    m_dying = 0;
    CDuelServices& duel = GetDuelServices();
    if (!RulePasses(answer)) {
        // Something kept the creature alive, so the group's effects and the creature's looks are
        // brought up to date.
        if (m_group) m_group->ApplyMemberEffects();
        duel.RedrawCreature(this);
        return answer;
    }
    m_alive = 0;
    ReleasePicture();
    CGroup* group = m_group;
    // A partner means the group is in a battle. The group pointer is kept because m_group may no
    // longer lead there after the removal below.
    CGroup* partner = group ? group->GetPartner() : nullptr;
    if (partner) {
        // Both sides drop the dead creature as an opponent while it is still a member of its
        // group.
        group->ReassignOpponents(this);
        partner->ReassignOpponents(this);
    }
    if (group) group->RemoveMember(this);
    {
        CSpellList::WalkGuard guard;
        for (CSpellList* n = m_attached; n; n = n->GetNext()) {
            CSpell* spell = n->GetSpell();
            if (!spell || n->IsMarked()) continue;
            // The entries are marked and not removed, so the list stays whole while it is being
            // walked.
            n->SetMark(true);
            if (CPlayer* caster = spell->GetOwner()) duel.MarkSpellRemoved(caster, spell);
            spell->SetTarget(nullptr);
            // Effects riding on a card leave with it, whichever way its creature went: a
            // death without the death question asks no card to let them go. The card has
            // no creature by then, as when the sweep takes it off later.
            if (!duel.IsDuelEnding()) {
                const CSpellRef keep(spell);
                spell->ClearAttached();
            }
        }
    }
    CPlayer* owner = GetOwner();
    // GetOwner can give null when a rule moved the creature to a neutral player that does not
    // exist; the plain field is the fallback.
    if (!owner) owner = m_owner;
    if (owner) {
        owner->AddCreatureHolder(this);
    } else {
        QM_Misc::Log("****GLITCH: a creature without an owner died", 2);
    }
    // In a battle even an emptied group stays on the board, since the battle still points at it.
    if (group && !group->GetPartner()) {
        if (group->CountMembers() == 0) {
            // Square and owner are read before the group is taken off the board, because both are
            // still needed afterwards.
            CSquare* square = group->GetSquare();
            CPlayer* groupOwner = group->GetOwner();
            if (square) square->RemoveGroup(group);
            if (groupOwner) {
                groupOwner->RemoveGroup(group);
                groupOwner->RetireGroup(group);
            }
        } else {
            group->DrawSprite(true);
        }
    }
    return answer;
}

void CCreature::TurnUpdate() {
    m_opponent = nullptr;
    // Armor worn down by hits returns in full each turn; lost hit points only come back through
    // regeneration below.
    m_battleArmor = GetArmor();
    // Monsters stop here: they gain no level and do not regenerate.
    if (IsMonster()) return;
    if (m_earnedLevel) {
        bool hasLevel = false;
        for (CSpellList* n = m_attached; n && !hasLevel; n = n->GetNext()) {
            CSpell* spell = n->GetSpell();
            // One unmarked level effect is enough. The flag is not cleared here, so a later turn
            // casts the effect again if it has gone.
            hasLevel = !n->IsMarked() && spell && spell->GetId() == CAddLevel::kId;
        }
        if (!hasLevel) {
            CSpell* effect = new CAddLevel(GetOwner());
            effect->SetVisible(false);
            effect->SetTarget(this);
            if (!GetDuelServices().CastHelperSpell(nullptr, effect, false, false, false, true)) {
                // If the cast fails nobody else takes the new effect, so it is discarded here.
                DiscardSpell(effect);
            }
            if (m_group && GetPieceView().BarShowing(m_group) == 0) {
                GetDuelServices().RedrawCreature(this);
            }
        }
    }
    int regeneration = 0;
    QueryStat(kCodeRegeneration, regeneration);
    regeneration = std::max(regeneration, 0);
    const std::int64_t healed = static_cast<std::int64_t>(GetHitPoints()) + regeneration;
    // Healing stops at the maximum: 2 points with regeneration 3 and a maximum of 4 gives 4.
    m_hitPoints = static_cast<std::int32_t>(std::min<std::int64_t>(healed, GetMaxHitPoints()));
}

RuleAnswer CCreature::RefreshBattleValues() {
    // The planned values are copies that PlanDamage uses up while opponents are chosen; the real
    // hit points and armor change only when strikes land.
    m_plannedHitPoints = GetHitPoints();
    m_strikesLeft = GetAttacks();
    m_plannedArmor = m_battleArmor = GetArmor();
    // A dead opponent is forgotten, so that Strike does not hit it again.
    if (m_opponent && !m_opponent->IsAlive()) m_opponent = nullptr;
    return Query(kCodeEnterBattle);
}

// Books the expected damage on the targets without hurting them. Damage 5 against planned armor 2
// and 4 points leaves armor 0 and 1 point. With allMembers the walk runs from this creature to the
// end of its chain, so call it on the first member to cover the group.
void CCreature::PlanDamage(bool allMembers, bool alsoArchers) {
    for (CCreature* c = this; c; c = allMembers ? c->m_next : nullptr) {
        CCreature* target = c->m_opponent;
        if (!c->IsAlive() || !target || !target->IsAlive()) continue;
        if (!alsoArchers && c->IsArcher()) continue;
        const int damage = c->GetAttackDamage();
        // Damage is never negative here, as the getters stop at 0, so the clamp's bounds are in
        // order.
        const int absorbed = std::clamp(target->m_plannedArmor, 0, damage);
        target->m_plannedArmor -= absorbed;
        target->m_plannedHitPoints -= damage - absorbed;
    }
}

// Takes the first enemy this strike is expected to finish; failing that, it narrows the enemies
// down by armor, then attack, then hit points.
void CCreature::AutoBattle() {
    CGroup* enemy = m_group ? m_group->GetPartner() : nullptr;
    if (!enemy) return;
    std::vector<CCreature*> members = enemy->GetMembers();
    if (members.empty()) return;
    const int damage = GetAttackDamage();
    CCreature* chosen = nullptr;
    for (CCreature* m : members) {
        // With damage 4, an enemy planned at 3 points and armor 1 is chosen. One already planned
        // to fall has a low or negative sum and matches as well.
        if (static_cast<std::int64_t>(m->m_plannedHitPoints) + m->m_plannedArmor <= damage) {
            chosen = m;
            Log6(std::string("Friendly ") + (IsArcher() ? "Archer" : "Warrior") +
                 std::to_string(GetGroupIndex()) + " assigned to " + "Enemy " +
                 (m->IsArcher() ? "Archer" : "Warrior") + std::to_string(m->GetGroupIndex()));
            break;
        }
    }
    if (!chosen) {
        auto keepHighest = [&members](auto value) {
            int best = 0;
            bool any = false;
            for (CCreature* m : members) {
                const int v = value(m);
                // The first value is taken whatever it is, so negative hit points still give a
                // proper highest value and at least one enemy is kept.
                if (!any || v > best) best = v;
                any = true;
            }
            std::vector<CCreature*> kept;
            for (CCreature* m : members) {
                if (value(m) == best) kept.push_back(m);
            }
            members.swap(kept);
        };
        // The order decides: an enemy with armor 2 and attack 1 beats one with armor 1 and attack
        // 9. Each step sees only the ties of the step before.
        keepHighest([](CCreature* m) { return m->GetArmor(); });
        keepHighest([](CCreature* m) { return m->GetAttackDamage(); });
        keepHighest([](CCreature* m) { return m->GetHitPoints(); });
        // A single enemy left needs no draw, so the shared generator moves on only for real ties.
        if (members.size() == 1) {
            chosen = members.front();
        } else {
            // The draw includes its upper bound, hence size minus 1: three tied enemies give 0 to
            // 2. The log shows the number counted from 1.
            const int r = Global::GetRandomNumber(static_cast<int>(members.size()) - 1);
            chosen = members[static_cast<std::size_t>(std::clamp<int>(
                r, 0, static_cast<int>(members.size()) - 1))];
            Log6("auto battle assign random number: " + std::to_string(r + 1));
        }
    }
    m_opponent = chosen;
    // Booked at once, for this creature only, so the next one to choose sees what is left of the
    // target.
    PlanDamage(false, true);
}

// ---- Derived classes ----

CWarriorRecruit::CWarriorRecruit(CPlayer* owner, CGroup* group, int handDamage,
                                 int missileDamage, int hitPoints, int armor, int strikes,
                                 int level, int nation)
    : CCreature(owner, group, nation, handDamage, missileDamage, hitPoints, armor, level,
                strikes) {}

// Strikes come before level here, but the base constructor takes level first; the order in the
// initializer matters.
CArcherRecruit::CArcherRecruit(CPlayer* owner, CGroup* group, int handDamage,
                               int missileDamage, int hitPoints, int armor, int strikes,
                               int level, int nation)
    : CCreature(owner, group, nation, handDamage, missileDamage, hitPoints, armor, level,
                strikes) {
    // The bow is a hidden spell cast on the finished base creature, so the creature has to exist
    // before the body runs.
    CSpell* bow = new CBowAbility(GetOwner(), true);
    bow->SetVisible(false);
    bow->SetTarget(this);
    if (!GetDuelServices().CastHelperSpell(nullptr, bow, false, false, false, true)) {
        DiscardSpell(bow);
    }
}

// Passes level before strikes to the base, the reverse of its own parameters.
CMonster::CMonster(CPlayer* owner, CGroup* group, int handDamage, int missileDamage,
                   int hitPoints, int armor, int strikes, int level, int nation, int house,
                   const char* /*name*/, int pictureId, int cardId)
    : CCreature(owner, group, nation, handDamage, missileDamage, hitPoints, armor, level,
                strikes),
      m_cardId(cardId),
      m_pictureId(pictureId),
      m_house(house) {}
