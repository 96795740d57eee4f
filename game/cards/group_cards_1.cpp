/*
 * Gives the group cards their effects, mostly through copies that sit on the single members. Hooks
 * that change a value serve the copy's own member. Where something must happen once for the whole
 * group, one copy marks itself as acting and the others stand back or are removed. Domesticate,
 * Civilize and Outlaws leave a separate helper spell behind that carries the lasting part and, for
 * two of them, undoes it when it leaves play. Random choices come from dice seeded with the cast
 * time and run over canonically ordered squares, so both computers choose alike.
 */
#include "game/cards/group_cards_1.h"

#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "game/cards/group_kit.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/monster_group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

namespace {

// A card shown in the middle of a strike: the strikes wait while the card is up.
void ShowCardInBattle(CSpell& card) {
    // Pause tells whether this call stopped a running battle, and only then is the battle resumed
    // here. A battle that was already waiting stays paused.
    CBattle* battle = CBattle::GetCurrent();
    const bool ran = battle && battle->Pause();
    QM_Misc::Log(card.GetName() + " Pause Combat: " + std::to_string(ran ? 1 : 0), 6);
    ShowCard(card);
    // The battle may have ended while the card was up. The old pointer is only compared until the
    // current battle proves to be the same one.
    if (ran && CBattle::GetCurrent() == battle) {
        battle->Resume();
        QM_Misc::Log(card.GetName() + " Restart Combat", 6);
    }
}

}  // namespace

// ---- 5 Forced March ----

class CForcedMarch final : public CMarchCard {
public:
    // The march itself comes from CMarchCard. Amok makes this card by its id 5 to set a group
    // walking.
    explicit CForcedMarch(CPlayer* owner) : CMarchCard(5, owner) {}
};

// ---- 19 Domesticate ----

// The members of a domesticated group answer as the caster's; when the effect leaves play
// the group turns wild again with the words it had.
class CEffect42 final : public CGroupCard {
public:
    explicit CEffect42(CPlayer* owner)
        : CGroupCard(19, kKindAlteration, owner, kTargetGroup, false) {}
    // The base was built with card id 19, which belongs to Domesticate, so the effect has to
    // report an id of its own. Its name is the one Domesticate sets, not a card list entry.
    int GetId() override { return 2000000042; }
    std::string GetName() override { return CSpell::GetName(); }
    // Hides the seeding in CCard: the number is only stored, to be handed to the new wild group,
    // and the dice stay untouched.
    void SetSeed(int seed) override { m_seed = seed; }
    // Must be called while the group is still wild and on its old side, since these facts are gone
    // after the change.
    void Keep(const CMonsterGroupWords& words, bool territory, CPlayer* previous) {
        m_words = words;
        m_territory = territory ? 1 : 0;
        m_previous = previous;
    }
    void Owner(int& side) override {
        // Once m_active is 0 the copy no longer claims the member for the caster, which the return
        // to the old side relies on.
        if (m_active) side = SideOf(GetOwner());
    }
    RuleAnswer AllowShare(CCreature* /*creature*/, CGroup* /*other*/) override {
        return kRuleVeto;
    }
    void ClearAttached() override {
        // Several copies leave play for one group, but the group may turn wild only once. The
        // tests below let through a single member copy that is still active.
        CGroupCard::ClearAttached();
        // The object the copies were made from leaves play too, on no member of its own.
        if (Ending() || !IsMemberCopy() || IsOtherCopyActing() || !m_active) return;
        // Cleared before the side changes, so that Owner stops answering for the caster and a
        // second call of this method does nothing.
        m_active = 0;
        CGroup* group = TargetGroup();
        CCreature* creature = GetTarget();
        // A group that is already a monster group has nothing to restore.
        if (!group || !creature || group->IsMonsterGroup()) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // The turn resolution made the members the caster's own: the group goes back to
        // the side it had before it was domesticated.
        ChangeGroupSide(group, m_previous ? m_previous : creature->GetOwner());
        CGroup* wild = group->ReplaceByNewGroup(
            m_words.home, m_words.spare, m_words.movesPerTurn, m_words.preyKinds,
            m_words.preySide, m_words.largestPrey, m_words.preyChoice, m_words.searchDepth,
            m_words.goal, m_seed);
        auto* monsters = dynamic_cast<CMonsterGroup*>(wild);
        // The old territory is not stored, only that there was one. The new one is the square
        // where the group stands now and its neighbours. The walk is given the first seat, not the
        // local player, so the call is the same on both computers.
        if (monsters && m_territory) {
            CSquare* square = monsters->GetSquare();
            monsters->AddTerritorySquare(square);
            square->ForEachNeighbour(
                [monsters](CSquare* next) { monsters->AddTerritorySquare(next); }, false,
                GetDuelServices().GetFirstSeat());
        }
        // Marked as acting before the others are removed, because their own ClearAttached then
        // sees an acting copy and returns.
        MakeActingCopy();
        RemoveOtherCopies();
    }
    // CCard's Clone would create a card by id 19 and so yield a Domesticate. The effect is
    // therefore made directly, with the remembered wild state; m_active keeps its starting value
    // of 1.
    CSpell* Clone() override {
        auto* copy = new CEffect42(GetOwner());
        copy->m_seed = m_seed;
        copy->m_words = m_words;
        copy->m_territory = m_territory;
        copy->m_previous = m_previous;
        return copy;
    }
    std::string DescribeState() override { return "active=" + std::to_string(m_active); }

private:
    std::int32_t m_active = 1;
    std::int32_t m_seed = 0;
    CMonsterGroupWords m_words;
    std::int32_t m_territory = 0;
    CPlayer* m_previous = nullptr;
};

class CDomesticate final : public CGroupCard {
public:
    explicit CDomesticate(CPlayer* owner)
        : CGroupCard(19, kKindAlteration, owner, kTargetGroup, true) {}
    // Cast before it has a member: the members' copies are asked when it resolves.
    RuleAnswer CheckTarget() override {
        CGroup* group = TargetGroup();
        // Without a target creature the card passes, and with one the group must be a monster
        // group.
        return !GetTarget() || (group && group->IsMonsterGroup()) ? kRuleNoObjection
                                                                    : kRuleVeto;
    }
    void Cast() override {
        auto* group = dynamic_cast<CMonsterGroup*>(TargetGroup());
        if (!group) return;
        // Holds the card through the steps below, which replace the group it is attached to.
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        auto* effect = new CEffect42(GetOwner());
        // The wild group's seed, when it turns wild again, is the card's cast time, which
        // both computers hold.
        effect->SetSeed(GetSeed());
        // Words, territory and owner are taken here because the next steps give the group to the
        // caster and replace it by a plain one.
        effect->Keep(group->GetWords(), group->HasTerritory(), group->GetOwner());
        effect->SetName(GetName());
        effect->SetVisible(true);
        effect->SetTargetSquare(group->GetSquare());
        CastHeld(*this, effect, false, false, false, true);
        // The effect is cast first, then the side changes, then the group becomes plain.
        ChangeGroupSide(group, GetOwner());
        group->ReplaceByPlainGroup();
        TakeCopiesOff();
    }
};

// ---- 20 Civilize ----

// The town that Civilize leaves never offers recruits.
class CCivilized final : public CSpell {
public:
    // Stays on the square after Civilize has done its work, so the recruiting veto lasts as long
    // as this spell does.
    explicit CCivilized(CPlayer* owner) : CSpell(kKindAlteration, kTargetStructure, owner) {
        SetName("Civilize");
        SetDescription("Town does not create recruits.");
    }
    int GetId() override { return 2000000013; }
    RuleAnswer AllowRecruiting() override { return kRuleVeto; }
};

class CCivilize final : public CGroupCard {
public:
    explicit CCivilize(CPlayer* owner)
        : CGroupCard(20, kKindManifestation, owner, kTargetMonsterGroup, false) {}
    RuleAnswer CheckTargetSquare(CSpellHost* host) override {
        // Anything that is not a square, or a square without a group or members, ends in a veto.
        // Only the first member is asked whether it is a monster.
        CSquare* square = host ? host->AsSquare() : nullptr;
        CGroup* group = square ? square->GetGroup() : nullptr;
        CCreature* first = group ? group->GetFirstMember() : nullptr;
        return first && first->IsMonster() ? kRuleNoObjection : kRuleVeto;
    }
    RuleAnswer AllowRecruiting() override { return kRuleVeto; }
    void Cast() override {
        CSquare* square = GetTargetSquare();
        CGroup* group = square ? square->GetGroup() : nullptr;
        if (!group) return;
        // The group is not used after this point; what follows needs only the square, which was
        // fetched before.
        KillMembers(group, false);
        // A square that holds a structure already keeps it: a second one would be lost.
        if (square->HasStructureObject()) return;
        GetDuelServices().PlaceTown(square, nullptr);
        auto* civilized = new CCivilized(GetOwner());
        civilized->SetTargetSquare(square);
        civilized->SetVisible(true);
        // The second flag is set here, unlike in the other helper casts, because the square now
        // holds the town just placed.
        CastHeld(*this, civilized, false, true, false, true);
    }
};

// ---- 22 Sword of Zana ----

class CSwordOfZana final : public CGroupCard {
public:
    explicit CSwordOfZana(CPlayer* owner)
        : CGroupCard(22, kKindConjuration, owner, kTargetRecruitGroup, false) {}
    // Strikes when the battle round is asked about: the opposing group dies, the card is used up,
    // and the round itself meets no objection.
    RuleAnswer AllowBattleRound() override {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ShowCard(*this);
        CGroup* group = TargetGroup();
        if (CGroup* partner = group ? group->GetPartner() : nullptr) {
            // The square is fetched before the killing, since the partner may no longer exist when
            // the redraw needs it.
            CSquare* square = partner->GetSquare();
            KillMembers(partner, true);
            RemoveOtherCopies();
            GetDuelServices().RedrawSquare(square);
        }
        // Without a partner the other copies stay, and only this one is shown and leaves play.
        RemoveFromPlay();
        return kRuleNoObjection;
    }
};


// ---- 23 Pyrrhic Victory ----

class CPyrrhicVictory final : public CGroupCard {
public:
    explicit CPyrrhicVictory(CPlayer* owner)
        : CGroupCard(23, kKindConjuration, owner, kTargetGroup, false) {}
    RuleAnswer AllowDeath() override {
        CGroup* group = TargetGroup();
        CGroup* partner = group ? group->GetPartner() : nullptr;
        // While CountMembers(7) still finds someone in the group, nothing happens. Only the death
        // that leaves the group empty brings the partner down, and that death is not prevented.
        if (!group || !partner || group->CountMembers(7) > 0) return kRuleNoObjection;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        KillMembers(partner, true);
        ShowCardInBattle(*this);
        return kRuleNoObjection;
    }
};

// ---- 27 Zana's Blessing ----

class CZanasBlessing final : public CGroupCard {
public:
    explicit CZanasBlessing(CPlayer* owner)
        : CGroupCard(27, kKindConjuration, owner, kTargetRecruitGroup, false) {}
    RuleAnswer AllowBattleRound() override {
        CGroup* group = TargetGroup();
        CCreature* self = GetTarget();
        // Each member's copy may be asked in the same round. The first one fills the group, and
        // those asked later find it full and stop here.
        if (!group || !self || group->CountMembers(7) >= CGroup::kMaxMembers) {
            return kRuleNoObjection;
        }
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        CSquare* square = group->GetSquare();
        CPlayer* owner = self->GetOwner();
        bool made = false;
        for (int i = 0; i < CGroup::kMaxMembers; ++i) {
            // Read afresh for each place, as every new recruit may have changed the group. An
            // empty place 2 asks CreateRecruit with 1, an empty place 5 with 2.
            if (group->GetMemberAt(i)) continue;
            CCreature* recruit = CreateRecruit(owner, square, i < 4 ? 1 : 2, 2048, nullptr, -1);
            if (!recruit) continue;
            m_recruits->push_back(recruit);
            made = true;
        }
        // If no recruit could be made, the card is not shown and stays for a later round.
        if (!made) return kRuleNoObjection;
        ShowCard(*this);
        // The recruits may have gone to the square's first group; the target's group holds.
        if (CGroup* now = TargetGroup()) {
            now->ApplyMemberEffects();
            GetDuelServices().RedrawSquare(now->GetSquare());
        }
        ShowGroupAgain();
        return kRuleNoObjection;
    }
    void OnBattleEnd() override {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // Only recruits that still stand somewhere count; the list holds no others.
        for (CCreature* recruit : std::vector<CCreature*>(*m_recruits)) {
            if (recruit->IsAlive()) recruit->Update(false);
        }
        m_recruits->clear();
        RemoveFromPlay();
    }
    // The copy takes over the pointer, not the contents, so a recruit added by one copy is seen by
    // the rest.
    CSpell* Clone() override {
        return CloneTaking<CZanasBlessing>(
            [this](CZanasBlessing& copy) { copy.m_recruits = m_recruits; });
    }

private:
    // Made with the card, so every copy shares it, also the copies that the recruits' own
    // arrival makes before the first one is listed; whichever copy hears the battle's end
    // knows them all.
    std::shared_ptr<std::vector<CCreature*>> m_recruits =
        std::make_shared<std::vector<CCreature*>>();
};

// ---- Cards that change one value of every member ----

class CFaerieFire final : public CGroupCard {
public:
    explicit CFaerieFire(CPlayer* owner)
        : CGroupCard(30, kKindConjuration, owner, kTargetRecruitGroup, false) {}
    RuleAnswer CheckTarget() override { return ArcherMembersOnly(*this); }
    // The bonus is added anew each time the value is asked for. Nothing has to be undone when the
    // card leaves at the end of the battle.
    void MissileDamage(int& value) override { value += 2; }
    void OnBattleEnd() override { RemoveFromPlay(); }
};

// Works like Faerie Fire, for one battle and for archers, but adds an attack instead of damage.
class CRainOfArrows final : public CGroupCard {
public:
    explicit CRainOfArrows(CPlayer* owner)
        : CGroupCard(51, kKindConjuration, owner, kTargetRecruitGroup, false) {}
    RuleAnswer CheckTarget() override { return ArcherMembersOnly(*this); }
    void Attacks(int& value) override { value += 1; }
    void OnBattleEnd() override { RemoveFromPlay(); }
};

// Differs from Water Breathing below only in its card id: both hand the same rule code and the
// value 1 to CCrossingCard.
class CWaterWalking final : public CCrossingCard {
public:
    explicit CWaterWalking(CPlayer* owner)
        : CCrossingCard(43, owner, kTargetGroup, kCodeWaterCrossing, 1) {}
};

class CWaterBreathing final : public CCrossingCard {
public:
    explicit CWaterBreathing(CPlayer* owner)
        : CCrossingCard(83, owner, kTargetGroup, kCodeWaterCrossing, 1) {}
};

class CNgozisWay final : public CGroupCard {
public:
    explicit CNgozisWay(CPlayer* owner)
        : CGroupCard(99, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    // There is no battle end hook here, so the level stays raised beyond a battle. Two such cards
    // on a member add 2.
    void Level(int& value) override { value += 1; }
};

class CLegionnaires final : public CGroupCard {
public:
    explicit CLegionnaires(CPlayer* owner)
        : CGroupCard(105, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    // Passes while there is no target creature yet, so the choice is really made when the single
    // members are tested.
    RuleAnswer CheckTarget() override { return NonArchersOnly(*this); }
    void HandDamage(int& value) override { value += 1; }
};

class CShieldbearers final : public CGroupCard {
public:
    explicit CShieldbearers(CPlayer* owner)
        : CGroupCard(106, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    // Unlike Legionnaires there is no target test of its own, so archers may carry it as well.
    void Armor(int& value) override { value += 1; }
};

// ---- 33 Binding Cube ----

class CBindingCube final : public CHoldCard {
public:
    explicit CBindingCube(CPlayer* owner) : CHoldCard(33, owner, 0) {}
};

// ---- 52 Berserkers ----

class CBerserkers final : public CGroupCard {
public:
    explicit CBerserkers(CPlayer* owner)
        : CGroupCard(52, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    void HandDamage(int& value) override { value += m_bonus; }
    // Only the bonus ends with the battle; the card stays and starts again from 0 in the next one.
    void OnBattleEnd() override { m_bonus = 0; }
    // The dying member's copy raises itself and the others by 1. With copies that all start at 0,
    // three deaths bring the survivors to +3, and the fourth dying copy finds 3 and adds nothing.
    // Deaths outside a shown combat do not count.
    RuleAnswer AllowDeath() override {
        // The cap is asked of this copy only: a copy that joined the group during the
        // battle at 0 raises the others beyond 3.
        if (m_bonus >= 3 || !GetDuelServices().IsCombatPanelActive()) return kRuleNoObjection;
        ++m_bonus;
        ForEachOtherCopy<CBerserkers>([](CBerserkers& copy) { ++copy.m_bonus; });
        return kRuleNoObjection;
    }
    std::string DescribeState() override { return "bonus=" + std::to_string(m_bonus); }

private:
    std::int32_t m_bonus = 0;
};

// ---- 54 Bolt of Somersaults ----

class CBoltOfSomersaults final : public CGroupCard {
public:
    explicit CBoltOfSomersaults(CPlayer* owner)
        : CGroupCard(54, kKindManifestation, owner, kTargetGroup, true) {
        SetSound(GetDuelServices().LoadSound("WAV_SOMERSAULT", 3, 0));
    }
    CSpell* Clone() override {
        // The copy's seed is drawn on this card's dice from the cast time.
        const int seed = Dice().Random(GetSeed());
        CSpell* copy = CCard::Clone();
        // Replaces the seed that CCard's Clone has just passed on, which would give the copy the
        // same throws as this card.
        if (copy) copy->SetSeed(seed);
        return copy;
    }
    void Cast() override {
        CGroup* group = TargetGroup();
        CSquareGrid* grid = GetDuelServices().GetGrid();
        if (!group || !grid) return;
        // Free squares are gathered in canonical order, so an index means the same square on both
        // computers. The list is made once and serves all three jumps, so a square can come up
        // more than once.
        std::vector<CSquare*> candidates;
        grid->ForEachCanonical([&candidates](CSquare* square, int, int) {
            if (square->IsOnBoard() && !square->HasGroup() && !square->HasStructureObject()) {
                candidates.push_back(square);
            }
        });
        if (candidates.empty()) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        CDuelServices& duel = GetDuelServices();
        for (int jump = 0; jump < 3; ++jump) {
            if (CGameSound* sound = GetSound()) sound->Play(0, 0);
            const int count = static_cast<int>(candidates.size());
            // With 5 candidates the dice are asked for 4, and a result outside 0 to 4 falls back
            // to the first square.
            int r = Dice().Random(count - 1);
            if (r < 0 || r >= count) r = 0;
            CSquare* to = candidates[static_cast<std::size_t>(r)];
            // A group waiting in its owner's list of moves is taken off before it is put
            // elsewhere, so that no move goes on from the old square.
            if (CPlayer* owner = group->GetOwner()) owner->RemoveMovingGroup(group);
            QM_Misc::Log(GetName() + " -- bounce", 6);
            CSquare* from = group->GetSquare();
            if (from) {
                // The group leaves the old square's list before it joins the new one, and it
                // learns its new square last.
                from->RemoveGroup(group);
                duel.RedrawSquare(from);
            }
            to->AddGroup(group);
            group->SetSquare(to);
            group->DrawSprite(true);
            ShowCard(*this);
        }
        // A destination chosen before the jumps no longer fits the place where the group landed.
        group->StopMotion();
    }
};

// ---- 55 Disorient ----

class CDisorient final : public CGroupCard {
public:
    explicit CDisorient(CPlayer* owner)
        : CGroupCard(55, kKindManifestation, owner, kTargetGroup, true) {}
    CSpell* Clone() override {
        CSpell* copy = CCard::Clone();
        // CCard's Clone passes the seed only if one was set. Here the copy is seeded in any case,
        // also with 0.
        if (copy) copy->SetSeed(GetSeed());
        return copy;
    }
    void Cast() override {
        CGroup* group = TargetGroup();
        CSquare* square = group ? group->GetSquare() : nullptr;
        if (!square) return;
        CSquare* destination = group->GetMotionDestination();
        std::vector<CSquare*> candidates;
        square->ForEachOrthogonalNeighbour([&](CSquare* next) {
            // The present destination is left out, so the group is really turned aside. Neighbours
            // it may not share a square with are left out too.
            if (next != destination && square->CanGroupsShare(next)) candidates.push_back(next);
        });
        // With nowhere else to go the group keeps its old course.
        if (candidates.empty()) return;
        const int count = static_cast<int>(candidates.size());
        int r = Dice().Random(count - 1);
        if (r < 0 || r >= count) r = 0;
        CGroup* first = square->GetGroup();
        // The destination has to be in place before the group is queued to move.
        first->GetMotion()->SetDestination(candidates[static_cast<std::size_t>(r)]);
        if (CPlayer* owner = first->GetOwner()) owner->QueueMove(first);
    }
};

// ---- 56 Amok ----

class CAmok final : public CGroupCard {
public:
    explicit CAmok(CPlayer* owner)
        : CGroupCard(56, kKindManifestation, owner, kTargetRecruitGroup, true) {}
    // Joins two other cards: a hidden Disorient picks a new direction, then a hidden Forced March
    // makes the group walk. The order matters, because the march follows the destination that was
    // just set.
    void Cast() override {
        CSquare* square = GroupSquare();
        if (!square) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        if (CSpell* disorient = CreateSpell(55, GetOwner())) {
            // Taken from this card's dice, so the hidden card makes the same choice on both
            // computers.
            disorient->SetSeed(Dice().GetState());
            disorient->SetTargetSquare(square);
            disorient->SetVisible(false);
            CastHeld(*this, disorient, false, false, false, true);
        }
        // The group walks from where it stands now.
        CSquare* now = GroupSquare();
        // If the group is no longer on a square, no march is made.
        if (CSpell* march = now ? CreateSpell(5, GetOwner()) : nullptr) {
            march->SetTargetSquare(now);
            march->SetVisible(false);
            CastHeld(*this, march, false, false, false, true);
        }
    }
};

// ---- 57 Outlaws ----

// The outlaws' mark: when it leaves play the group stops roaming (it stays neutral).
class CEffect41 final : public CGroupCard {
public:
    explicit CEffect41(CPlayer* owner)
        : CGroupCard(57, kKindAlteration, owner, kTargetGroup, false) {}
    // The base holds card id 57, which belongs to Outlaws, so the mark reports an id of its own.
    int GetId() override { return 2000000041; }
    std::string GetName() override { return CSpell::GetName(); }
    // Made directly, because a clone by card id 57 would be another Outlaws card instead of a
    // mark.
    CSpell* Clone() override { return new CEffect41(GetOwner()); }
    void ClearAttached() override {
        CGroupCard::ClearAttached();
        // The object the copies were made from leaves play too, on no member of its own.
        if (Ending() || !IsMemberCopy() || IsOtherCopyActing()) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // Set before the others are removed: their ClearAttached then finds an acting copy and
        // leaves the group alone.
        MakeActingCopy();
        // The other copies go too, so the group is replaced once.
        RemoveOtherCopies();
        CGroup* group = TargetGroup();
        // A group that is no longer a monster group needs no change. The side is not touched.
        if (group && group->IsMonsterGroup()) group->ReplaceByPlainGroup();
    }
};

class COutlaws final : public CGroupCard {
public:
    explicit COutlaws(CPlayer* owner)
        : CGroupCard(57, kKindAlteration, owner, kTargetGroup, true) {}
    void Cast() override {
        // The copies of one cast all get here, but the group may be turned only once, so the first
        // one acts.
        if (IsOtherCopyActing()) return;
        MakeActingCopy();
        CGroup* group = TargetGroup();
        if (!group) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ChangeGroupSide(group, GetDuelServices().GetNeutralPlayer());
        if (!group->IsMonsterGroup()) {
            // The arguments stand in the order CEffect42 uses for its stored words: no home,
            // movesPerTurn 1, largestPrey 8, searchDepth 4. The result replaces the old pointer,
            // which must not be used any more. A group that already roams keeps its own words.
            group = group->ReplaceByNewGroup(nullptr, -1, 1, 1, 2, 8, 3, 4, 2, GetSeed());
        }
        auto* mark = new CEffect41(GetOwner());
        mark->SetName(GetName());
        mark->SetVisible(true);
        mark->SetTargetSquare(group->GetSquare());
        CastHeld(*this, mark, false, false, false, true);
        // From here on the mark carries the effect, and its leaving play ends the roaming.
        RemoveFromPlay();
    }
};

// ---- 76 Fireball ----

class CFireball final : public CGroupCard {
public:
    explicit CFireball(CPlayer* owner)
        : CGroupCard(76, kKindManifestation, owner, kTargetGroup, true) {
        SetSound(GetDuelServices().LoadSound("WAV_FIREBALL", 1, 0));
    }
    void Cast() override {
        // The card may sit on a member that the damage kills, so it is held until the walk and the
        // sound are done.
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // Each member takes its own 5 points of damage; the amount is not shared out among the
        // group.
        ForEachMember(TargetGroup(), [this](CCreature* member) { DamageTarget(5, member, true); });
        if (CGameSound* sound = GetSound()) sound->Play(0, 0);
    }
};

// ---- 104 Rain of Blood ----

class CRainOfBlood final : public CGroupCard {
public:
    explicit CRainOfBlood(CPlayer* owner)
        : CGroupCard(104, kKindManifestation, owner, kTargetGroup, true) {}
    void Cast() override {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ForEachMember(TargetGroup(), [this](CCreature* member) {
            // A member without a visible spell can still be saved, as KillCreature asks the spells
            // first. A hidden spell does not spare its bearer by itself.
            if (!CarriesVisibleSpell(member)) KillCreature(member);
        });
    }

private:
    bool CarriesVisibleSpell(CCreature* member) const {
        CSpellList::WalkGuard guard;
        for (CSpellList* n = member->GetAttachedSpells(); n; n = n->Next(true)) {
            CSpell* spell = n->GetSpell();
            // This card is left out of the search; otherwise its own copy on a member could spare
            // that member.
            if (spell && spell != this && spell->IsVisible()) return true;
        }
        return false;
    }
};

// ---- 118 Bella's Sigil, 126 Betrayal ----

class CBellasSigil final : public CGroupCard {
public:
    explicit CBellasSigil(CPlayer* owner)
        : CGroupCard(118, kKindAlteration, owner, kTargetMonsterGroup, false) {}
    RuleAnswer CheckTarget() override { return MonstersOnly(*this); }
    // The square is not looked at, so the group is refused entry wherever it wants to go.
    RuleAnswer AllowEnter(CSquare* /*square*/) override { return kRuleVeto; }
};

class CBetrayal final : public CGroupCard {
public:
    explicit CBetrayal(CPlayer* owner)
        : CGroupCard(126, kKindAlteration, owner, kTargetMonsterGroup, false) {}
    RuleAnswer CheckTarget() override { return MonstersOnly(*this); }
    void Cast() override {
        CGroup* group = TargetGroup();
        // The first copy that acts changes the side of the whole group. Later copies find it
        // already theirs and do nothing.
        if (group && group->GetOwner() != GetOwner()) ChangeGroupSide(group, GetOwner());
    }
};

// ---- 131 Dracha's Sphere ----

class CDrachasSphere final : public CGroupCard {
public:
    explicit CDrachasSphere(CPlayer* owner)
        : CGroupCard(131, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    // These hooks set the value instead of adding to it, so several copies do not add up and an
    // earlier 0 is overruled.
    void WaterCrossing(int& value) override { value = 1; }
    void DesertImmunity(int& value) override { value = 1; }
    void Flight(int& value) override { value = 1; }
    void MountainCrossing(int& value) override { value = 1; }
    void SwampExit(int& value) override { value = 1; }
    void DamageChange(int& damage, int& damageMode) override {
        // Tests a single bit: modes 2 and 3 match, mode 1 does not. The amount is replaced by
        // -1000, however large it was.
        if (damageMode & 2) damage = -1000;
    }
};

// ---- 136 Gifts of the Fallen ----

class CGiftsOfTheFallen final : public CGroupCard {
public:
    explicit CGiftsOfTheFallen(CPlayer* owner)
        : CGroupCard(136, kKindAlteration, owner, kTargetGroup, false) {}
    RuleAnswer AllowBattleRound() override {
        // Each battle round starts with the mark cleared, so a death counts only until the next
        // round is asked about.
        m_fallen = 0;
        ClearOtherCopies();
        return kRuleNoObjection;
    }
    RuleAnswer AllowDeath() override {
        // The dying member's own copy is not marked. If one of three members dies, the two others
        // are marked and get full hit points at the end of the battle.
        ForEachOtherCopy<CGiftsOfTheFallen>([](CGiftsOfTheFallen& copy) { copy.m_fallen = 1; });
        return kRuleNoObjection;
    }
    void OnBattleEnd() override {
        if (!m_fallen) return;
        if (CCreature* creature = GetTarget()) creature->SetHitPoints(creature->GetMaxHitPoints());
        // Every marked copy heals its own member, but only the first one shows the card.
        if (!IsOtherCopyActing()) {
            MakeActingCopy();
            ShowCard(*this);
        }
    }
    std::string DescribeState() override { return "fallen=" + std::to_string(m_fallen); }

private:
    std::int32_t m_fallen = 0;
};

// ---- 141 Nomadic Tribe ----

class CNomadicTribe final : public CGroupCard {
public:
    explicit CNomadicTribe(CPlayer* owner)
        : CGroupCard(141, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    // From countdown 2 the first turn start leaves 1 and makes the copy ready, and the second
    // reaches 0 and recruits. A group thus gains a member at every second turn start, whatever the
    // number of copies.
    void OnTurnStart() override {
        if (Ending()) return;
        --m_countdown;
        if (m_countdown >= 1) {
            m_ready = 1;
            return;
        }
        CGroup* group = TargetGroup();
        CSquare* square = group ? group->GetSquare() : nullptr;
        // A group that is not the first on its square makes no recruit. The countdown is not set
        // back, so the copy tries again at the next turn start.
        if (!square || square->GetGroup() != group) return;
        // Set back before the recruit is made, because the recruit's copy takes its start from
        // this value.
        m_countdown = 2;
        // Another copy has already recruited for the group in this turn, so this one only keeps
        // its countdown in step.
        if (!m_ready) return;
        int place = -1;
        for (int i = 0; i < CGroup::kMaxMembers && place < 0; ++i) {
            if (!group->GetMemberAt(i)) place = i;
        }
        if (place < 0) return;
        CCreature* self = GetTarget();
        // The recruit's arrival clones the card inside the call below. The pointer tells Clone
        // which copy is at work and must be null again afterwards, or later clones would take a
        // wrong countdown.
        s_recruiter = this;
        CCreature* recruit = CreateRecruit(self->GetOwner(), square, place < 4 ? 1 : 2, 1,
                                           nullptr, -1);
        s_recruiter = nullptr;
        if (!recruit) return;
        // The copies that hear this turn start later find themselves not ready. Their next
        // countdown to 1 makes them ready again.
        ForEachOtherCopy<CNomadicTribe>([](CNomadicTribe& copy) { copy.m_ready = 0; });
        ShowGroupAgain();
    }
    CSpell* Clone() override {
        // While a recruit is being made, the working copy stands at 2 and the new copy starts at
        // 3. The turn start it still hears brings it to 2 as well.
        return CloneTaking<CNomadicTribe>([this](CNomadicTribe& copy) {
            copy.m_countdown = m_countdown;
            // The new recruit's copy joins the turn start that made it and hears it too:
            // it starts one ahead of the recruiting copy, so the group keeps one period.
            if (s_recruiter) copy.m_countdown = s_recruiter->m_countdown + 1;
        });
    }
    std::string DescribeState() override {
        return "countdown=" + std::to_string(m_countdown) + " ready=" + std::to_string(m_ready);
    }

private:
    // The copy that is making a recruit, while it makes it.
    static inline CNomadicTribe* s_recruiter = nullptr;
    std::int32_t m_countdown = 2;
    std::int32_t m_ready = 1;
};

std::span<const CCardClass> GroupCardClassesFirst() {
    // Static, since the returned span points into it. The helper effects have no row here, because
    // the cards above create them directly.
    static const CCardClass classes[] = {
        {5, MakeCard<CForcedMarch>},
        {19, MakeCard<CDomesticate>},
        {20, MakeCard<CCivilize>},
        {22, MakeCard<CSwordOfZana>},
        {23, MakeCard<CPyrrhicVictory>},
        {27, MakeCard<CZanasBlessing>},
        {30, MakeCard<CFaerieFire>},
        {33, MakeCard<CBindingCube>},
        {43, MakeCard<CWaterWalking>},
        {51, MakeCard<CRainOfArrows>},
        {52, MakeCard<CBerserkers>},
        {54, MakeCard<CBoltOfSomersaults>},
        {55, MakeCard<CDisorient>},
        {56, MakeCard<CAmok>},
        {57, MakeCard<COutlaws>},
        {76, MakeCard<CFireball>},
        {83, MakeCard<CWaterBreathing>},
        {99, MakeCard<CNgozisWay>},
        {104, MakeCard<CRainOfBlood>},
        {105, MakeCard<CLegionnaires>},
        {106, MakeCard<CShieldbearers>},
        {118, MakeCard<CBellasSigil>},
        {126, MakeCard<CBetrayal>},
        {131, MakeCard<CDrachasSphere>},
        {136, MakeCard<CGiftsOfTheFallen>},
        {141, MakeCard<CNomadicTribe>},
    };
    return classes;
}
