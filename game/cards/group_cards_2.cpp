/*
 * Implements the cards with ids 147 to 690 that act on a group, as subclasses overriding rule
 * hooks such as CheckTarget, Cast, OnTurnStart and ClearAttached. The target checks screen the
 * choice, Cast does the immediate work, and the other hooks answer while the card stays in play.
 * Several members of a group can each carry a copy, so cards that must act once per group share
 * state through ForEachOtherCopy or take the other copies off. Several methods hold a CSpellRef
 * while they kill or remove something, since that can release the card being run. The table at the
 * end ties ids to classes.
 */
#include "game/cards/group_cards_2.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/cards/group_kit.h"
#include "game/cards/minion_kit.h"
#include "game/cards/summon_cards.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"

// ---- 147 Restoration, 148 Cleansing Light, 689 Circle of Wisdom ----

class CRestoration final : public CGroupCard {
public:
    explicit CRestoration(CPlayer* owner)
        : CGroupCard(147, kKindManifestation, owner, kTargetGroup, false) {}
    RuleAnswer CheckTarget() override { return OwnCreaturesOnly(*this); }
    void Cast() override { DispelAll(*this); }
};

// Has no CheckTarget of its own, so the base class answer stands and the ownership test of
// CRestoration is not applied. The dispelling is the same call.
class CCleansingLight final : public CGroupCard {
public:
    explicit CCleansingLight(CPlayer* owner)
        : CGroupCard(148, kKindManifestation, owner, kTargetGroup, false) {}
    void Cast() override { DispelAll(*this); }
};

// Combines the ownership test of CRestoration with the narrower recruit group target.
class CCircleOfWisdom final : public CGroupCard {
public:
    explicit CCircleOfWisdom(CPlayer* owner)
        : CGroupCard(689, kKindManifestation, owner, kTargetRecruitGroup, false) {}
    RuleAnswer CheckTarget() override { return OwnCreaturesOnly(*this); }
    void Cast() override { DispelAll(*this); }
};

// ---- 150 Marauders ----

class CMarauders final : public CGroupCard {
public:
    // How long the structure's side panel may take to close.
    static constexpr int kPanelCloseMs = 5000;

    explicit CMarauders(CPlayer* owner)
        : CGroupCard(150, kKindConjuration, owner, kTargetRecruitGroup, false) {}
    // Waits through as many turn starts as it takes until the group stands on a town, then removes
    // the town and itself. On a square without a structure, or with another kind of structure, the
    // card stays in play and tries again at the next turn start.
    void OnTurnStart() override {
        if (Ending()) return;
        CSquare* square = GroupSquare();
        CStructure* structure = square ? square->GetStructure() : nullptr;
        if (!structure) return;
        CDuelServices& duel = GetDuelServices();
        // An open panel for this structure has to close before the structure is taken off the
        // square, or it would go on showing something that is no longer there.
        if (duel.GetOpenStructurePanel() == structure) duel.CloseStructurePanel(kPanelCloseMs);
        if (square->GetStructureKind() != kStructureTown) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // Read before the square lets go of the structure, because the owner decides below which
        // clean-up path runs.
        CPlayer* owner = structure->GetOwner();
        // The structure goes first, so the structure spells are asked again on a square
        // that has none.
        square->SetStructure(nullptr, kStructureNone);
        // An owned town must also leave its owner's list, while an unowned one has no list to
        // leave and only needs the attached spells checked again.
        if (owner) {
            owner->RemoveStructure(square);
        } else {
            duel.RecheckAttachedSpells(square, nullptr, kTargetStructure);
        }
        // The other copies go first, so no other member's copy can fire for the same group and the
        // card is shown once.
        RemoveOtherCopies();
        duel.RedrawSquare(square);
        ShowCard(*this);
        RemoveFromPlay();
    }
};

// ---- 155 Possession ----

class CPossession final : public CGroupCard {
public:
    // Takes a group over for the caster and later gives it back. The first copy to be cast changes
    // the side and remembers the previous owner; later copies only learn that owner. The Owner
    // hook claims the group while m_active is 1, and ClearAttached undoes the change when the copy
    // is taken off.
    explicit CPossession(CPlayer* owner)
        : CGroupCard(155, kKindConjuration, owner, kTargetRecruitGroup, false) {}
    RuleAnswer CheckTarget() override {
        // Cast before it has a member: the square it is aimed at decides.
        CSquare* square = GetTarget() ? GroupSquare() : GetTargetSquare();
        return square && square->HasStructureObject() ? kRuleVeto : kRuleNoObjection;
    }
    void Cast() override {
        CGroup* group = TargetGroup();
        if (!group) return;
        // With three members, the first copy changes the side, so the second and third find the
        // group already on the caster's side. They must not record that owner as the previous one,
        // or the hand-back would return the group to the caster.
        if (group->GetOwner() == GetOwner()) {
            // An earlier copy took the group over: it knows whose the group was.
            ForEachOtherCopy<CPossession>([this](CPossession& copy) {
                if (!m_previous) m_previous = copy.m_previous;
            });
            return;
        }
        // Has to be stored before ChangeGroupSide, after which the group no longer tells who had
        // it.
        m_previous = group->GetOwner();
        ChangeGroupSide(group, GetOwner());
        if (CSquare* square = group->GetSquare()) {
            square->UpdateArrows(nullptr);
            group->DrawSprite(true);
            GetDuelServices().RedrawSquare(square);
        }
    }
    // Overrides the side only while the takeover lasts; once ClearAttached has zeroed m_active,
    // the value passed in is left untouched.
    void Owner(int& side) override {
        if (m_active) side = SideOf(GetOwner());
    }
    RuleAnswer AllowEnter(CSquare* square) override { return NoStructureSquare(square); }
    RuleAnswer AllowShare(CCreature* /*creature*/, CGroup* /*other*/) override {
        return kRuleVeto;
    }
    void OnTurnStart() override {
        if (Ending()) return;
        // The counter starts at 0, so the first three turn starts raise it to 1, 2 and 3, and the
        // fourth one finds 3 and ends the possession. A battle that ends earlier also ends it,
        // through OnBattleEnd.
        if (m_turns >= 3) {
            const CSpellRef keep = CSpellRef::WhileHeld(this);
            ShowCard(*this);
            TakeCopiesOff();
        }
        ++m_turns;
    }
    void OnBattleEnd() override {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ShowCard(*this);
        TakeCopiesOff();
    }
    // Gives the group back when a member's copy comes off. Whichever copy gets here first does the
    // change; the others find the group already with its old owner and stop at that test.
    void ClearAttached() override {
        CGroupCard::ClearAttached();
        if (Ending() || !IsMemberCopy() || !m_active) return;
        // Cleared before the side changes, so the Owner hook no longer answers with the caster
        // while the group is being handed back. It also makes a second call of this method do
        // nothing more.
        m_active = 0;
        CGroup* group = TargetGroup();
        CCreature* creature = GetTarget();
        if (!group || !creature) return;
        // The turn resolution makes the members the group owner's own, so the owner the
        // group had before the cast is the one it goes back to.
        CPlayer* back = m_previous ? m_previous : creature->GetOwner();
        if (group->GetOwner() == back) return;
        ChangeGroupSide(group, back);
        // The map is redrawn only when no battle is running.
        if (!CBattle::GetCurrent()) {
            GetDuelServices().RedrawSquare(group->GetSquare());
            group->DrawSprite(true);
        }
    }
    // The copy takes the count and the previous owner along, so it ends on the same turn and can
    // hand the group back. m_active is not copied and starts at 1 again.
    CSpell* Clone() override {
        return CloneTaking<CPossession>([this](CPossession& copy) {
            copy.m_turns = m_turns;
            copy.m_previous = m_previous;
        });
    }
    std::string DescribeState() override {
        return "turns=" + std::to_string(m_turns) + " active=" + std::to_string(m_active);
    }

private:
    std::int32_t m_turns = 0;
    std::int32_t m_active = 1;
    // The owner to return the group to; null until a takeover is recorded, in which case
    // ClearAttached falls back on the creature's own owner.
    CPlayer* m_previous = nullptr;
};

// ---- 157 Lienna's Steed ----

class CLiennasSteed final : public CGroupCard {
public:
    // Gives the group up to two further moves after its first step. AllowStep notes the step and
    // works out the squares beyond it, then HasExtraMove queues the moves, with m_stepped and
    // m_done keeping each half to a single use per group.
    explicit CLiennasSteed(CPlayer* owner)
        : CGroupCard(157, kKindManifestation, owner, kTargetRecruitGroup, false) {}
    void Cast() override {
        SetVisible(false);
        SetKind(kKindAlteration);
    }
    // The card lasts no longer than the next turn start, whether or not the extra moves were used.
    void OnTurnStart() override {
        if (!Ending()) RemoveFromPlay();
    }
    // Uses the question about a step as the signal that the group is moving, and never objects.
    // The first copy asked marks the others as stepped, so it alone holds the follow-up squares
    // and the others have a null m_first.
    RuleAnswer AllowStep(CSquare* square) override {
        if (m_stepped || m_done) return kRuleNoObjection;
        m_stepped = 1;
        ForEachOtherCopy<CLiennasSteed>([](CLiennasSteed& copy) { copy.m_stepped = 1; });
        CGroup* group = TargetGroup();
        // The origin and the entered square together give the direction, so the origin is read
        // now, while the motion still describes this step.
        CSquare* origin = group ? group->GetMotionOrigin() : nullptr;
        m_stepInto = square;
        m_first = COneMoreStepCard::Continuation(origin, square, 1);
        m_second = COneMoreStepCard::Continuation(origin, square, 2);
        return kRuleNoObjection;
    }
    // Confirms that the group really arrived, then queues the follow-up squares. A null m_first
    // ends it at once, which covers both a copy that noted no step and a step with no square
    // beyond it.
    RuleAnswer HasExtraMove() override {
        CGroup* group = TargetGroup();
        if (m_done || !group || !m_first) return kRuleNoObjection;
        // A refused or bounced step leaves the group short of the square reckoned from.
        if (group->GetSquare() != m_stepInto) {
            m_done = 1;
            return kRuleNoObjection;
        }
        ForEachOtherCopy<CLiennasSteed>([](CLiennasSteed& copy) { copy.m_done = 1; });
        group->GetMotion()->SetDestination(m_first);
        if (CPlayer* owner = group->GetOwner()) owner->QueueMove(group);
        // The second square is moved into m_first and queued by a nested call, whose answer is not
        // needed. That call finds m_second null and goes no deeper. m_done must still be 0 here,
        // since the nested call would otherwise return before queuing anything.
        if (m_second) {
            m_first = m_second;
            m_second = nullptr;
            HasExtraMove();
        }
        m_done = 1;
        return kRuleGrant;
    }
    CSpell* Clone() override {
        return CloneTaking<CLiennasSteed>([this](CLiennasSteed& copy) {
            copy.m_stepInto = m_stepInto;
            copy.m_first = m_first;
            copy.m_second = m_second;
            copy.m_stepped = m_stepped;
            copy.m_done = m_stepped;
        });
    }
    std::string DescribeState() override {
        return "stepped=" + std::to_string(m_stepped) + " done=" + std::to_string(m_done);
    }

private:
    CSquare* m_stepInto = nullptr;
    CSquare* m_first = nullptr;
    CSquare* m_second = nullptr;
    std::int32_t m_stepped = 0;
    std::int32_t m_done = 0;
};

// ---- 158 Flying Carpet ----

class CFlyingCarpet final : public COneMoreStepCard {
public:
    // Relies on the base class for the extra step and only resets the step count each turn. The
    // terrain hooks overwrite the value they are given instead of adding to it.
    explicit CFlyingCarpet(CPlayer* owner)
        : COneMoreStepCard(158, kKindAlteration, owner, false, Extra::kRedirect) {}
    void OnTurnStart() override { ResetSteps(); }
    void WaterCrossing(int& value) override { value = 0; }
    void DesertImmunity(int& value) override { value = 0; }
    void Flight(int& value) override { value = 0; }
    void MountainCrossing(int& value) override { value = 0; }
    void SwampExit(int& value) override { value = 1; }
};

// ---- 159 Lienna's Sigil ----

class CLiennasSigil final : public CGroupCard {
public:
    explicit CLiennasSigil(CPlayer* owner)
        : CGroupCard(159, kKindAlteration, owner, kTargetGroup, false) {}
    // Vetoes a battle round when the first member of the opposing group is a monster; without a
    // partner or a first member it has no objection. The first copy asked shows the card and
    // becomes the acting copy, and the others veto without showing it again.
    RuleAnswer AllowBattleRound() override {
        CGroup* group = TargetGroup();
        CGroup* partner = group ? group->GetPartner() : nullptr;
        CCreature* first = partner ? partner->GetFirstMember() : nullptr;
        if (!first || !first->IsMonster()) return kRuleNoObjection;
        if (IsOtherCopyActing()) return kRuleVeto;
        ShowCard(*this);
        MakeActingCopy();
        return kRuleVeto;
    }
};

// ---- 166 Inscrutability ----

class CInscrutability final : public CGroupCard {
public:
    explicit CInscrutability(CPlayer* owner)
        : CGroupCard(166, kKindAlteration, owner, kTargetGroup, false) {}
    // Turns away casters other than the creature's owner. The owner's own value stays as it was,
    // so a refusal from elsewhere is not lifted.
    void AcceptsCaster(CPlayer* player, int& value) override {
        CCreature* creature = GetTarget();
        if (creature && player != creature->GetOwner()) value = 0;
    }
};

// ---- Damage, healing and levels ----

class CPlague final : public CGroupCard {
public:
    explicit CPlague(CPlayer* owner)
        : CGroupCard(176, kKindAlteration, owner, kTargetGroup, false) {}
    void Cast() override { DamageTarget(2, GetTargetHost(), true); }
    // Works on the value passed in, so effects add up: two of these cards bring a maximum of 9
    // down to 5. Cast deals its 2 points once, while this holds for as long as the card is asked.
    void MaxHitPoints(int& value) override { value -= 2; }
};

class CBelvariosTrap final : public CGroupCard {
public:
    explicit CBelvariosTrap(CPlayer* owner)
        : CGroupCard(345, kKindManifestation, owner, kTargetGroup, false) {}
    void Cast() override { DamageTarget(5, GetTargetHost(), true); }
};

class CHarrowingCry final : public CGroupCard {
public:
    explicit CHarrowingCry(CPlayer* owner)
        : CGroupCard(185, kKindManifestation, owner, kTargetGroup, false) {}
    // Hands the work to a separate hidden effect built with -1, so the card itself changes nothing
    // on the creature. The target is tested before the effect is allocated, and the effect gets
    // its target and square before it is cast.
    void Cast() override {
        CSpellHost* creature = GetTargetHost();
        if (!creature) return;
        auto* level = new CEffect17(GetOwner(), -1);
        level->SetVisible(false);
        level->SetTarget(creature);
        level->SetTargetSquare(GroupSquare());
        CastHeld(*this, level, false, false, false, true);
    }
};

class CFortitude final : public CGroupCard {
public:
    explicit CFortitude(CPlayer* owner)
        : CGroupCard(212, kKindAlteration, owner, kTargetGroup, false) {}
    // Raises the current hit points along with the maximum: a creature at 5 of 6 is set to 7, and
    // MaxHitPoints lifts the 6 to 8. Without this step only the upper limit would grow.
    void Cast() override {
        if (CCreature* creature = GetTarget()) {
            creature->SetHitPoints(creature->GetHitPoints() + 2);
        }
    }
    void MaxHitPoints(int& value) override { value += 2; }
};

class CPyx final : public CGroupCard {
public:
    explicit CPyx(CPlayer* owner)
        : CGroupCard(330, kKindManifestation, owner, kTargetGroup, false) {}
    void Cast() override {
        if (CCreature* creature = GetTarget()) creature->SetHitPoints(creature->GetMaxHitPoints());
    }
};

class CCaravan final : public CCrossingCard {
public:
    explicit CCaravan(CPlayer* owner)
        : CCrossingCard(199, owner, kTargetRecruitGroup, kCodeDesertImmunity, 1) {}
};

class CMountainClimb final : public CCrossingCard {
public:
    explicit CMountainClimb(CPlayer* owner)
        : CCrossingCard(356, owner, kTargetGroup, kCodeMountainCrossing, 1) {}
};

class COgisArrows final : public CGroupCard {
public:
    explicit COgisArrows(CPlayer* owner)
        : CGroupCard(350, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    RuleAnswer CheckTarget() override { return ArcherMembersOnly(*this); }
    // Adds to the damage, so several sources sum up, unlike the crossing answers in CFlight, which
    // set a flag to 1 and gain nothing from being repeated.
    void MissileDamage(int& value) override { value += 1; }
};

class CFlight final : public CGroupCard {
public:
    explicit CFlight(CPlayer* owner)
        : CGroupCard(371, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    void WaterCrossing(int& value) override { value = 1; }
    void DesertImmunity(int& value) override { value = 1; }
    void Flight(int& value) override { value = 1; }
    void MountainCrossing(int& value) override { value = 1; }
    void SwampExit(int& value) override { value = 1; }
};

// ---- 301 Settlement ----

class CSettlement final : public CGroupCard {
public:
    explicit CSettlement(CPlayer* owner)
        : CGroupCard(301, kKindManifestation, owner, kTargetRecruitGroup, false) {}
    // Needs a free square with a group whose first member is a recruit; a missing host, square,
    // group or member is a veto. The first member stands for the whole group.
    RuleAnswer CheckTargetSquare(CSpellHost* host) override {
        CSquare* square = host ? host->AsSquare() : nullptr;
        if (!square || square->HasStructureObject()) return kRuleVeto;
        CGroup* group = square->GetGroup();
        CCreature* first = group ? group->GetFirstMember() : nullptr;
        return first && first->IsRecruit() ? kRuleNoObjection : kRuleVeto;
    }
    void Cast() override {
        CSquare* square = GetTargetSquare();
        CGroup* group = square ? square->GetGroup() : nullptr;
        if (!group) {
            RemoveFromPlay();
            return;
        }
        // Read before the members are killed, because the new town goes to the owner the group
        // had, who need not be the caster.
        CPlayer* owner = group->GetOwner();
        KillMembers(group, false);
        // Asked again after the deaths, so the town is never placed over a structure that is there
        // by then.
        if (square->HasStructureObject()) return;
        GetDuelServices().PlaceTown(square, owner);
    }
};

// ---- 314 Lycanthropy ----

// The recruits turn into as many wolves for the target's owner, on any square. The pack is
// seeded with the card's cast time, so both computers build the same pack.
class CLycanthropy final : public CGroupCard {
public:
    explicit CLycanthropy(CPlayer* owner)
        : CGroupCard(314, kKindManifestation, owner, kTargetRecruitGroup, true) {}
    RuleAnswer CheckTargetSquare(CSpellHost* host) override {
        CSquare* square = host ? host->AsSquare() : nullptr;
        return square && square->HasStructureObject() ? kRuleVeto : kRuleNoObjection;
    }
    void Cast() override {
        CGroup* group = TargetGroup();
        CCreature* creature = GetTarget();
        CSquare* square = GroupSquare();
        if (!group || !creature || !square) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // Both the count and the owner must be taken while the recruits live. A group of four
        // gives a pack of four; counted after KillMembers, the pack would have no size to go by.
        const int count = group->CountMembers(7);
        CPlayer* owner = creature->GetOwner();
        KillMembers(group, false);
        CSpell* pack = MakeWolfPack(owner, count);
        // The seed, the visibility and the square are set before the pack is cast, since the cast
        // is what puts them to use.
        pack->SetSeed(GetSeed());
        pack->SetVisible(false);
        pack->SetTargetSquare(square);
        CastAtOnce(*this, pack, false, true, false, true);
    }
};

// ---- 342 Will o' the Wisp ----

// Holds a group off the board for three turn starts. The held group is in no list; its
// members' own spells still act, so a group that dies meanwhile is let go (the turn
// resolution frees it with the other groups it retires).
class CEffect35 final : public CSpell {
public:
    // Cast takes the group out of its square and its owner's list, the turn hooks count and watch
    // it, and PutBack restores both places. While m_held is set this effect is what keeps track of
    // the group, so every way out must put it back or retire it.
    explicit CEffect35(CPlayer* owner) : CSpell(kKindAlteration, kTargetSquare, owner) {}
    ~CEffect35() override {
        // Only a duel being torn down ends the effect with a group held: the group goes
        // back into the lists so the tear-down frees it like every other group.
        if (!m_held || LetGoIfGone()) return;
        if (CSquare* square = GetTargetSquare()) square->AddGroup(m_held);
        if (m_heldOwner) m_heldOwner->AddGroup(m_held);
    }
    int GetId() override { return 2000000035; }
    void Cast() override {
        CSquare* square = GetTargetSquare();
        m_held = square ? square->GetGroup() : nullptr;
        if (!m_held) {
            RemoveFromPlay();
            return;
        }
        // The owner is remembered because the group has to return to the same list, even though it
        // leaves that list here.
        m_heldOwner = m_held->GetOwner();
        square->RemoveGroup(m_held);
        if (m_heldOwner) m_heldOwner->RemoveGroup(m_held);
        GetDuelServices().RedrawSquare(square);
    }
    void OnTurnStart() override {
        if (GetDuelServices().IsDuelEnding()) return;
        CSquare* square = GetTargetSquare();
        // If the held group has died or the square is missing there is nothing to bring back, so
        // the effect ends without showing the card.
        if (LetGoIfGone() || !square) {
            const CSpellRef keep = CSpellRef::WhileHeld(this);
            RemoveFromPlay();
            return;
        }
        // Turn starts one to three take the count from 0 to 3, and the fourth is the first that
        // can release the group. If another group stands on the square by then, the release waits
        // for a later turn start on which it is empty.
        if (m_turns >= 3 && !square->HasGroup()) {
            const CSpellRef keep = CSpellRef::WhileHeld(this);
            ShowCard(*this);
            // Must come before RemoveFromPlay: PutBack clears m_held, and ClearAttached kills a
            // group that is still held.
            PutBack();
            GetDuelServices().RedrawSquare(square);
            RemoveFromPlay();
        }
        ++m_turns;
    }
    // The held group's own spells may kill it at any turn start; it is let go before the
    // move phase frees the groups it retired.
    void OnBeforeMoves() override { LetGoIfGone(); }
    void OnAfterMoves() override { LetGoIfGone(); }
    void ClearAttached() override {
        CSpell::ClearAttached();
        // The order of the tests matters: LetGoIfGone answers false for an empty hold too, so
        // m_held is tested on its own first.
        if (GetDuelServices().IsDuelEnding() || !m_held || LetGoIfGone()) return;
        // Taken out of play with a group held: the group comes back and dies.
        CGroup* group = m_held;
        if (GetTargetSquare() && GetTargetSquare()->HasGroup()) {
            // Its square is taken: it dies where the tear-down or the sweep finds it.
            if (m_heldOwner) m_heldOwner->AddGroup(group);
            // Let go before the members are killed, so a hook that reaches this effect during the
            // deaths finds nothing held.
            m_held = nullptr;
            group->SetSquare(nullptr);
            KillMembers(group, false);
            return;
        }
        PutBack();
        KillMembers(group, false);
    }
    std::string DescribeState() override {
        return "turns=" + std::to_string(m_turns) + " held=" + std::to_string(m_held ? 1 : 0);
    }

private:
    // Answers true only when this very call dropped a dead group, and false both for a living
    // group and for none. A group already on the owner's retired list is not added again, which
    // keeps it from being retired twice.
    bool LetGoIfGone() {
        if (!m_held) return false;
        const bool retired =
            m_heldOwner && std::find(m_heldOwner->GetRetiredGroups().begin(),
                                     m_heldOwner->GetRetiredGroups().end(),
                                     m_held) != m_heldOwner->GetRetiredGroups().end();
        if (!retired && m_held->CountMembers(7) > 0) return false;
        if (!retired && m_heldOwner) m_heldOwner->RetireGroup(m_held);
        m_held = nullptr;
        return true;
    }
    void PutBack() {
        CSquare* square = GetTargetSquare();
        if (!m_held || !square) return;
        // The group's own square is restored before the square lists it, so the two agree when
        // PutBack returns.
        m_held->SetSquare(square);
        square->AddGroup(m_held);
        if (m_heldOwner) m_heldOwner->AddGroup(m_held);
        m_held = nullptr;
    }

    CGroup* m_held = nullptr;
    CPlayer* m_heldOwner = nullptr;
    std::int32_t m_turns = 0;
};

class CWillOTheWisp final : public CGroupCard {
public:
    explicit CWillOTheWisp(CPlayer* owner)
        : CGroupCard(342, kKindConjuration, owner, kTargetRecruitGroup, true) {}
    RuleAnswer CheckTargetSquare(CSpellHost* square) override { return NoStructureSquare(square); }
    // The card only starts the hidden CEffect35 on the group's square and then leaves play; the
    // effect does the waiting and the return by itself.
    void Cast() override {
        CSquare* square = GroupSquare();
        if (!square) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        auto* effect = new CEffect35(GetOwner());
        effect->SetTargetSquare(square);
        effect->SetVisible(false);
        CastHeld(*this, effect, true, true, false, true);
        RemoveFromPlay();
    }
};

// ---- 344 Skirmish ----

class CSkirmish final : public CGroupCard, public CLeavesAfterBattle {
public:
    explicit CSkirmish(CPlayer* owner, int leaveAfterBattle = 1)
        : CGroupCard(344, kKindConjuration, owner, kTargetGroup, false),
          m_leave(leaveAfterBattle) {}
    // A summoned monster's skirmish stays with it after its battles.
    void SetLeaveAfterBattle(bool leave) override { m_leave = leave ? 1 : 0; }
    // Lets the first two entries pass, with m_rounds at 1 and 2, and vetoes the third. With
    // m_leave at 0 the card stays after that veto and goes on vetoing until the battle end resets
    // the count.
    RuleAnswer OnEnterBattle() override {
        ++m_rounds;
        if (m_rounds < 3) return kRuleNoObjection;
        if (m_leave) RemoveFromPlay();
        return kRuleVeto;
    }
    void OnBattleEnd() override {
        if (m_leave) RemoveFromPlay();
        m_rounds = 0;
    }
    CSpell* Clone() override {
        // Only m_leave is carried over, so a copy starts with its own count of rounds at 0.
        return CloneTaking<CSkirmish>([this](CSkirmish& copy) { copy.m_leave = m_leave; });
    }
    std::string DescribeState() override { return "rounds=" + std::to_string(m_rounds); }

private:
    std::int32_t m_leave;
    std::int32_t m_rounds = 0;
};

// ---- 353 Nereid's Curse ----

class CNereidsCurse final : public CGroupCard {
public:
    explicit CNereidsCurse(CPlayer* owner)
        : CGroupCard(353, kKindAlteration, owner, kTargetGroup, false) {}
    void WaterCrossing(int& value) override { value = 1; }
    // Hurts a creature by 1 at each turn start spent off water, while WaterCrossing lets the group
    // get there. Desert is spared only for a creature immune to it; on other land the immunity
    // does not help. The damage may kill the creature that carries the card, hence the reference
    // held around it.
    void OnTurnStart() override {
        if (Ending()) return;
        CSquare* square = GroupSquare();
        CCreature* creature = GetTarget();
        if (!square || !creature) return;
        const int terrain = square->GetTerrainType();
        if (terrain == kTerrainWater) return;
        if (terrain == kTerrainDesert && creature->IsDesertImmune()) return;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        DamageTarget(1, GetTargetHost(), true);
    }
};

// ---- 672 Elven Piper ----

class CElvenPiper final : public CGroupCard {
public:
    explicit CElvenPiper(CPlayer* owner)
        : CGroupCard(672, kKindAlteration, owner, kTargetRecruitGroup, false) {}
    // The copies on the other members need not pipe this battle.
    virtual void SetPiped() { m_piped = 1; }
    // The first copy asked pipes for the group and marks the others, but not itself. The same copy
    // therefore plays again in later rounds with the sound it has already loaded, while the rest
    // return at once.
    RuleAnswer AllowBattleRound() override {
        if (m_piped) return kRuleNoObjection;
        ForEachOtherCopy<CElvenPiper>([this](CElvenPiper& copy) {
            copy.SetPiped();
            copy.m_pipes = m_pipes;
        });
        // Loads once and shares the result. If loading gives null, nothing is played and the next
        // round tries again.
        if (!m_pipes) {
            m_pipes = std::shared_ptr<CGameSound>(GetDuelServices().LoadSound("WAV_BAGPIPES", 1, 0));
            ForEachOtherCopy<CElvenPiper>([this](CElvenPiper& copy) { copy.m_pipes = m_pipes; });
        }
        CCreature* creature = GetTarget();
        const bool local = creature && creature->GetOwner() == GetDuelServices().GetLocalPlayer();
        if (m_pipes) m_pipes->Play(0, local ? 0 : 1);
        return kRuleNoObjection;
    }
    void OnBattleEnd() override {
        StopPipes();
        m_piped = 0;
    }
    // The member that piped may die in the battle and never hear its end: the pipes stop
    // with the group's last death, and whenever a copy leaves play.
    RuleAnswer AllowDeath() override {
        CGroup* group = TargetGroup();
        if (!group || group->CountMembers(7) == 0) StopPipes();
        return kRuleNoObjection;
    }
    void ClearAttached() override {
        CGroupCard::ClearAttached();
        // Drops this copy's share only, so the sound lives on while another copy still holds one.
        // StopPipes, in contrast, clears the shares of all copies.
        m_pipes.reset();
    }

private:
    void StopPipes() {
        ForEachOtherCopy<CElvenPiper>([](CElvenPiper& copy) { copy.m_pipes.reset(); });
        m_pipes.reset();
    }

    std::int32_t m_piped = 0;
    // One sound for all the copies of the group; it stops when the last share goes.
    std::shared_ptr<CGameSound> m_pipes;
};

// ---- 686 Fear, 687 Fleetness, 688 Complacency ----

class CFear final : public CGroupCard {
public:
    // Keeps the group from entering any square. With the default of 0 the first turn start only
    // counts and the second removes the card; starting at 1 it would go at the first.
    explicit CFear(CPlayer* owner, int turns = 0)
        : CGroupCard(686, kKindConjuration, owner, kTargetGroup, false), m_turns(turns) {}
    RuleAnswer CheckTargetSquare(CSpellHost* square) override {
        return square ? NoStructureSquare(square) : kRuleNoObjection;
    }
    RuleAnswer AllowEnter(CSquare* /*square*/) override { return kRuleVeto; }
    void OnTurnStart() override {
        if (Ending()) return;
        if (m_turns < 1) {
            ++m_turns;
            return;
        }
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        // Each copy counts for itself, so the first to run out removes the rest before the card is
        // shown, and it is shown once.
        RemoveOtherCopies();
        ShowCard(*this);
        RemoveFromPlay();
    }
    CSpell* Clone() override {
        return CloneTaking<CFear>([this](CFear& copy) { copy.m_turns = m_turns; });
    }
    std::string DescribeState() override { return "turns=" + std::to_string(m_turns); }

private:
    std::int32_t m_turns;
};

class CFleetness final : public CMarchCard {
public:
    explicit CFleetness(CPlayer* owner) : CMarchCard(687, owner) {}
};

class CComplacency final : public CHoldCard {
public:
    explicit CComplacency(CPlayer* owner) : CHoldCard(688, owner, 0) {}
};

// ---- 690 Slay Monster ----

class CSlayMonster final : public CGroupCard {
public:
    explicit CSlayMonster(CPlayer* owner)
        : CGroupCard(690, kKindManifestation, owner, kTargetMonsterGroup, true) {}
    // Objects only when there is a first member and it is no monster; an empty square or a missing
    // host passes. As in CSettlement, the first member decides for the group.
    RuleAnswer CheckTargetSquare(CSpellHost* host) override {
        CSquare* square = host ? host->AsSquare() : nullptr;
        CGroup* group = square ? square->GetGroup() : nullptr;
        CCreature* first = group ? group->GetFirstMember() : nullptr;
        return !first || first->IsMonster() ? kRuleNoObjection : kRuleVeto;
    }
    void Cast() override {
        // The card may sit on one of the members about to die, so it is held until KillMembers has
        // returned.
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        KillMembers(TargetGroup(), true);
    }
};

std::span<const CCardClass> GroupCardClassesSecond() {
    // Static, so the returned span stays valid after the call. Each id must equal the one its
    // class passes to the base constructor, as 158 does for CFlyingCarpet. CEffect35 has no entry
    // because CWillOTheWisp creates it directly.
    static const CCardClass classes[] = {
        {147, MakeCard<CRestoration>},   {148, MakeCard<CCleansingLight>},
        {150, MakeCard<CMarauders>},     {155, MakeCard<CPossession>},
        {157, MakeCard<CLiennasSteed>},  {158, MakeCard<CFlyingCarpet>},
        {159, MakeCard<CLiennasSigil>},  {166, MakeCard<CInscrutability>},
        {176, MakeCard<CPlague>},        {185, MakeCard<CHarrowingCry>},
        {199, MakeCard<CCaravan>},       {212, MakeCard<CFortitude>},
        {301, MakeCard<CSettlement>},    {314, MakeCard<CLycanthropy>},
        {330, MakeCard<CPyx>},
        {342, MakeCard<CWillOTheWisp>},  {344, MakeCard<CSkirmish>},
        {345, MakeCard<CBelvariosTrap>}, {350, MakeCard<COgisArrows>},
        {353, MakeCard<CNereidsCurse>},  {356, MakeCard<CMountainClimb>},
        {371, MakeCard<CFlight>},        {672, MakeCard<CElvenPiper>},
        {686, MakeCard<CFear>},          {687, MakeCard<CFleetness>},
        {688, MakeCard<CComplacency>},   {689, MakeCard<CCircleOfWisdom>},
        {690, MakeCard<CSlayMonster>},
    };
    return classes;
}
