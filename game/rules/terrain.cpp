/*
 * Gives board squares their terrain rules as spells: rule hooks refuse steps or targets, and event
 * hooks kill, hurt or slide the creatures on the square. The terrain classes share one base that
 * finds the square's group, plays the cast animation and walks the group's members with a test
 * supplied by the terrain. Ice works through a second spell: entering ice casts a skate on the
 * group, the skate records the direction of travel, and its extra-move hook later carries the
 * group on. The skate's copies on the members of one group share their flags, so the group slides
 * as one. A factory at the end turns a start-terrain kind into the matching spell.
 */
#include "game/rules/terrain.h"

#include <vector>

#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/group.h"
#include "game/rules/piece_view.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"

namespace {

// Cast animation kinds of the terrain channel.
enum : int {
    kCastForest = 1,
    kCastMountain = 2,
    kCastDesert = 3,
    kCastWater = 4,
    kCastSwamp = 8,
};

constexpr int kTerrainChannel = 512;

// A missing square or a square without a grid counts as not busy.
bool GridBusy(CSquare* square) {
    return square && square->GetGrid() && square->GetGrid()->IsBusy();
}

// A null name means no sound, and a sound that fails to load is passed over silently.
void PlayNamedSound(const char* name) {
    if (!name) return;
    if (auto sound = GetDuelServices().LoadSound(name, 1, 0)) sound->Play(0, 0);
}

}  // namespace

// ---- CTerrainBase ----

CTerrainBase::CTerrainBase(CPlayer* owner, const char* name, int pictureId,
                           const char* description, bool start)
    : CTerrainSpell(owner), m_start(start ? 1 : 0) {
    SetName(name);
    SetPictureId(pictureId);
    SetDescription(description);
}

CGroup* CTerrainBase::SquareGroup() const {
    CSquare* square = Square();
    return square ? square->GetGroup() : nullptr;
}

// The animation is started in every case where there is a square. A busy grid, or onlyStart on a
// terrain that is no start terrain, skips both the sound and the wait.
bool CTerrainBase::PlayCast(int kind, int periodMs, bool onlyStart, const char* sound) {
    CSquare* square = Square();
    if (!square) return false;
    GetPieceView().PlayCastAnimation(square, kind, periodMs);
    if (GridBusy(square) || (onlyStart && !IsStart())) return false;
    PlayNamedSound(sound);
    WaitForAnimation(square->AnimationState());
    return true;
}

// The test names the survivors, so a creature dies when it returns false. Members that are already
// dead are passed over, and a null group is allowed.
void CTerrainBase::KillMembers(CGroup* group, const std::function<bool(CCreature*)>& survives) {
    if (!group) return;
    CCreature* member = group->GetFirstMember();
    while (member) {
        CCreature* next = member->GetNext();
        if (member->IsAlive() && !survives(member)) member->Update(false);
        member = next;
    }
}

// One failing member is enough to deny the whole group. A null group raises no objection.
RuleAnswer CTerrainBase::AllMembers(CGroup* group, const std::function<bool(CCreature*)>& test) {
    if (!group) return kRuleNoObjection;
    for (CCreature* member = group->GetFirstMember(); member; member = member->GetNext()) {
        if (!test(member)) return kRuleDeny;
    }
    return kRuleNoObjection;
}

// ---- The terrains ----

CPlainTerrain::CPlainTerrain(CPlayer* owner) : CTerrainBase(owner, "", -1, "") {
    SetVisible(false);
}

// Plain terrain has no animation, so casting it only redraws the square.
void CPlainTerrain::Cast() {
    if (CSquare* square = Square()) GetDuelServices().RedrawSquare(square);
}

CForestTerrain::CForestTerrain(CPlayer* owner)
    : CTerrainBase(owner, "Forest", 89,
                   "Forest prevents the casting of minion-target (but not group-target) spells "
                   "on opponent") {}

void CForestTerrain::Cast() { PlayCast(kCastForest, 100, false, nullptr); }

// Vetoes a minion-target spell when its target belongs to someone other than the caster. The
// terrain's own owner plays no part, and a spell with another target kind or with no target yet
// passes.
RuleAnswer CForestTerrain::AllowTarget(CSpell* spell) {
    if (!spell || !IsMinionTargetKind(spell->GetTargetKind())) return kRuleNoObjection;
    CCreature* target = spell->GetTarget();
    if (target && target->GetOwner() != spell->GetOwner()) return kRuleVeto;
    return kRuleNoObjection;
}

CWaterTerrain::CWaterTerrain(CPlayer* owner, bool start)
    : CTerrainBase(owner, "Water", 87,
                   "Groups without water-crossing ability cannot enter or survive in water.",
                   start) {}

void CWaterTerrain::Drown(CGroup* group) {
    KillMembers(group, [](CCreature* c) { return c->CanCrossWater(); });
}

// The cast comes first, so on start water the splash and the animation are over before anyone
// drowns. Water cast later starts the animation without sound or wait, and the drowning follows at
// once.
void CWaterTerrain::Cast() {
    PlayCast(kCastWater, 200, true, "WAV_SPLASH");
    Drown(SquareGroup());
}

void CWaterTerrain::OnGroupEnter(CGroup* group, CSquare* /*from*/) {
    PlayNamedSound("WAV_SPLASH");
    CSquare* square = Square();
    // A structure on the square spares the group here and at the turn start. Casting and the two
    // move hooks do not look for one.
    if (square && !square->HasStructureObject()) Drown(group);
}

void CWaterTerrain::OnTurnStart() {
    CSquare* square = Square();
    if (square && !square->HasStructureObject()) Drown(SquareGroup());
}

void CWaterTerrain::OnBeforeMoves() { Drown(SquareGroup()); }

void CWaterTerrain::OnAfterMoves() { Drown(SquareGroup()); }

RuleAnswer CWaterTerrain::AllowEnterFrom(CGroup* group, CSquare* /*from*/) {
    return AllMembers(group, [](CCreature* c) { return c->CanCrossWater(); });
}

// Leaving needs the same ability as entering, so one member that cannot cross water holds back a
// whole group standing here.
RuleAnswer CWaterTerrain::AllowExitTo(CGroup* group, CSquare* /*to*/) {
    return AllMembers(group, [](CCreature* c) { return c->CanCrossWater(); });
}

void CWaterTerrain::ClearAttached() {
    if (CSquare* square = Square()) GetPieceView().StopSquareAnimation(square, kTerrainChannel);
    CTerrainBase::ClearAttached();
}

CMountainTerrain::CMountainTerrain(CPlayer* owner)
    : CTerrainBase(owner, "Mountain", 85,
                   "Mountains are impassable to groups without mountain-crossing ability.") {}

void CMountainTerrain::Cast() { PlayCast(kCastMountain, 100, false, "WAV_MOUNTAIN"); }

RuleAnswer CMountainTerrain::AllowEnterFrom(CGroup* group, CSquare* /*from*/) {
    return AllMembers(group, [](CCreature* c) { return c->CanCrossMountains(); });
}

// Tested on leaving too: a group that is already on the mountain without the ability cannot walk
// off it.
RuleAnswer CMountainTerrain::AllowExitTo(CGroup* group, CSquare* /*to*/) {
    return AllMembers(group, [](CCreature* c) { return c->CanCrossMountains(); });
}

CDesertTerrain::CDesertTerrain(CPlayer* owner, bool start)
    : CTerrainBase(owner, "Desert", 346, "Groups lose 1 hit point per turn in desert squares.",
                   start) {}

void CDesertTerrain::Cast() { PlayCast(kCastDesert, 200, true, nullptr); }

void CDesertTerrain::OnTurnStart() {
    CGroup* group = SquareGroup();
    if (!group) return;
    CCreature* member = group->GetFirstMember();
    while (member) {
        // The successor is read before the damage, because a creature with 1 hit point left may
        // die from it and leave the list.
        CCreature* next = member->GetNext();
        if (!member->IsDesertImmune()) DamageMinion(1, member, true, kDamageSpell);
        member = next;
    }
}

CSwampTerrain::CSwampTerrain(CPlayer* owner)
    : CTerrainBase(owner, "Swamp", 84,
                   "Groups can only exit swamp squares the way they entered.") {}

void CSwampTerrain::Cast() { PlayCast(kCastSwamp, 100, false, nullptr); }

// The way in is remembered per square, not per group, and is forgotten when a group leaves.
void CSwampTerrain::OnGroupEnter(CGroup* /*group*/, CSquare* from) { m_wayIn = from; }

void CSwampTerrain::OnGroupLeave(CGroup* /*group*/, CSquare* /*to*/) { m_wayIn = nullptr; }

RuleAnswer CSwampTerrain::AllowExitTo(CGroup* group, CSquare* to) {
    // The way back is open without testing the members. Any other exit, or any exit while no way
    // in is known, needs every member to be able to leave swamps.
    if (m_wayIn && to == m_wayIn) return kRuleNoObjection;
    return AllMembers(group, [](CCreature* c) { return c->CanExitSwamp(); });
}

CVoidTerrain::CVoidTerrain(CPlayer* owner)
    : CTerrainBase(owner, "Void", 91,
                   "All creatures without flight are removed from game when they enter the "
                   "void.") {}

bool CVoidTerrain::GetSquarePicture(std::string& name) {
    name = "squares\\sqr_void.bmp";
    return true;
}

// Void has no entry rule of its own here: it lets groups step in and then kills the members that
// cannot fly. Running this again at the turn start and around the moves also catches a creature
// that lost its flight while standing here.
void CVoidTerrain::Fall(CGroup* group) {
    KillMembers(group, [](CCreature* c) { return c->CanFly(); });
}

void CVoidTerrain::Cast() {
    Fall(SquareGroup());
    if (CSquare* square = Square()) GetDuelServices().RedrawSquare(square);
}

void CVoidTerrain::OnGroupEnter(CGroup* group, CSquare* /*from*/) { Fall(group); }

void CVoidTerrain::OnTurnStart() { Fall(SquareGroup()); }

void CVoidTerrain::OnBeforeMoves() { Fall(SquareGroup()); }

void CVoidTerrain::OnAfterMoves() { Fall(SquareGroup()); }

CIceTerrain::CIceTerrain(CPlayer* owner)
    : CTerrainBase(owner, "Ice", 197,
                   "Groups entering ice skate across into next square, if their "
                   "terrain-crossing abilities permit the second move.") {}

// Casts a skate on the arriving group and starts it off. The slide itself happens later, in the
// skate's HasExtraMove.
void CIceTerrain::OnGroupEnter(CGroup* group, CSquare* from) {
    CSquare* square = Square();
    if (!group || !square) return;
    auto* skate = new CIceSkate(GetOwner(), from);
    // The members get copies of the skate; this original is held by nothing else and goes
    // when this entry is over, cast or refused.
    const CSpellRef made(skate);
    skate->SetVisible(false);
    skate->SetTargetSquare(square);
    skate->SetTarget(group->GetFirstMember());
    // A refused cast leaves the group standing on the ice with no slide prepared.
    if (!GetDuelServices().CastHelperSpell(this, skate, false, false, false, false)) return;
    CCreature* first = group->GetFirstMember();
    CSpellList* attached = first ? first->GetAttachedSpells() : nullptr;
    // The group is already on the ice, so the step is reported by hand to the first member's copy.
    // That copy works out the direction and the next square; without this call it would have
    // nowhere to slide.
    if (CSpell* copy = attached ? attached->FindById(CIceSkate::kId) : nullptr) {
        copy->AllowStep(square);
    }
}

// ---- CIceSkate ----

CIceSkate::CIceSkate(CPlayer* owner, CSquare* origin)
    : CGroupSpell(kKindAlteration, owner, kTargetGroup, false), m_origin(origin) {
    SetVisible(false);
}

// Allows one skate per creature: another unmarked skate on the target vetoes this one. Marked
// entries do not count.
RuleAnswer CIceSkate::CheckTarget() {
    CCreature* target = GetTarget();
    if (!target) return kRuleNoObjection;
    for (CSpellList* n = target->GetAttachedHead(); n; n = n->GetNext()) {
        CSpell* other = n->GetSpell();
        if (!n->IsMarked() && other && other != this && other->GetId() == kId) return kRuleVeto;
    }
    return kRuleNoObjection;
}

// Only the two flags are shared. The next square and the direction stay with each copy.
void CIceSkate::SetFlags(bool stepped, bool slid) {
    m_stepped = stepped ? 1 : 0;
    m_slid = slid ? 1 : 0;
    CCreature* target = GetTarget();
    CGroup* group = target ? target->GetGroup() : nullptr;
    if (!group) return;
    for (CCreature* member = group->GetFirstMember(); member; member = member->GetNext()) {
        if (member == target) continue;
        for (CSpellList* n = member->GetAttachedHead(); n; n = n->GetNext()) {
            auto* copy = dynamic_cast<CIceSkate*>(n->GetSpell());
            if (!copy || n->IsMarked() || copy == this) continue;
            copy->m_stepped = m_stepped;
            copy->m_slid = m_slid;
        }
    }
}

CSquare* CIceSkate::Beyond(CSquare* square) const {
    if (!square || !square->GetGrid()) return nullptr;
    // The stored direction points back to where the group came from, so subtracting it goes
    // forward. Entering (4,4) from (3,4) gives m_dx = 3 - 4 = -1, and the next square is x = 4 + 1
    // = 5, y = 4.
    CSquare* next = square->GetGrid()->GetSquare(square->GetX() - m_dx, square->GetY() - m_dy);
    return next && next->IsOnBoard() ? next : nullptr;
}

// Never blocks a step; it uses the hook to record the first one. Later calls return early, so the
// direction stays that of the entry. Without an origin both offsets stay 0 and the next square is
// the ice square itself.
RuleAnswer CIceSkate::AllowStep(CSquare* square) {
    if (m_stepped || m_slid || !square) return kRuleNoObjection;
    SetFlags(true, false);
    if (m_origin) {
        m_dx = m_origin->GetX() - square->GetX();
        m_dy = m_origin->GetY() - square->GetY();
    }
    m_next = Beyond(square);
    return kRuleNoObjection;
}

RuleAnswer CIceSkate::HasExtraMove() {
    CCreature* target = GetTarget();
    CGroup* group = target ? target->GetGroup() : nullptr;
    // The shared slid flag makes the other members' copies stop here, so the group does not slide
    // once per member.
    if (m_slid || !group) return kRuleNoObjection;
    // The moves below can take this skate off its creature, so the reference keeps it alive until
    // the method returns.
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    // Set before the first move, so a step or extra-move call that comes in during the slide
    // returns at once.
    SetFlags(m_stepped != 0, true);
    if (!m_next) return kRuleNoObjection;
    while (true) {
        CSquare* tried = m_next;
        CSquare* from = group->GetSquare();
        if (!from || from == tried) break;
        // Each slide is a step like any other: it bounces off another side's group and
        // settles beside an own group.
        group->GetMotion()->SetDestination(tried);
        if (from->MoveGroup(group)) tried->HandleGroupsMerge();
        // The slide goes on over ice while the group is still whole and still this one.
        target = GetTarget();
        // The target and its group are read afresh because the move may have killed the creature
        // or merged the group. Example: with ice on (4,4) and (5,4) and none on (6,4), a group
        // from (3,4) slides to (5,4), then to (6,4), and stops there.
        if (!target || target->GetGroup() != group || !tried->HasSpell(CIceTerrain::kId)) break;
        CSquare* further = Beyond(tried);
        // At the edge of the board Beyond gives null, and the group stays on the last ice square.
        if (!further) break;
        m_next = further;
        // Both flags start again, and this slide step sets the slid flag at once.
        SetFlags(false, true);
    }
    // Granted once a next square was known, even if the loop ended before any move.
    return kRuleGrant;
}

// A skate lasts until the next turn start. Left in place, it would veto a new skate on the same
// creature.
void CIceSkate::OnTurnStart() { RemoveFromPlay(); }

// The constructor takes only the owner and the origin, so the direction and the next square have
// to be carried over by hand.
CSpell* CIceSkate::Clone() {
    auto* copy = new CIceSkate(GetOwner(), m_origin);
    copy->m_stepped = m_stepped;
    copy->m_slid = m_stepped;
    copy->m_next = m_next;
    copy->m_dx = m_dx;
    copy->m_dy = m_dy;
    return copy;
}

// ---- Factory ----

CSpell* MakeTerrain(int chanceKind, CPlayer* owner, bool start) {
    switch (chanceKind) {
        case kChanceNone: return new CPlainTerrain(owner);
        case kChanceForest: return new CForestTerrain(owner);
        case kChanceMountain: return new CMountainTerrain(owner);
        case kChanceWater: return new CWaterTerrain(owner, start);
        case kChanceDesert: return new CDesertTerrain(owner, start);
        case kChanceSwamp: return new CSwampTerrain(owner);
        case kChanceIce: return new CIceTerrain(owner);
        default: return nullptr;
    }
}
