/*
 * Runs a group of creatures that moves, fights and is drawn as one piece on a square. Members form
 * a doubly linked chain from m_first; a rule question to the group is put to its members and their
 * answers are merged. Joining, merging and replacing all end in LinkMember, which checks nothing,
 * so the checks belong to its callers. Walks and fights share m_frame, m_frames, m_done and
 * m_postCombat: a start method sets them and opens an animation, ticks advance them through
 * NextSpriteFrame, and the last tick closes it. CCreatureHolder answers the group's rule questions
 * with a veto.
 */
#include "game/rules/group.h"

#include <algorithm>
#include <string>

#include "common/log.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/monster_group.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/square.h"

namespace {

bool Passes(RuleAnswer answer) { return RulePasses(answer); }

// A visit may kill members (cards that eat or curse their fellows): the next member is
// taken first, and when that one has left the group meanwhile, the walk goes on from the
// visited member's new next one while the visited member stays.
template <class Ask>
RuleAnswer AskMembers(const CGroup* group, CCreature* first, Ask ask) {
    RuleAnswer merged = kRuleNoObjection;
    for (CCreature* m = first; m;) {
        CCreature* next = m->GetNext();
        merged = MergeRuleAnswers(merged, ask(m));
        // With members A, B and C, a visit to A that removes B makes the walk go on with C; if A
        // has left as well, it ends there.
        if (next && next->GetGroup() != group) next = m->GetGroup() == group ? m->GetNext() : nullptr;
        m = next;
    }
    return merged;
}

bool HoldsSpellWithId(CCreature* creature, int id) {
    for (CSpellList* n = creature->GetAttachedHead(); n; n = n->GetNext()) {
        CSpell* spell = n->GetSpell();
        if (!n->IsMarked() && spell && spell->GetId() == id) return true;
    }
    return false;
}

}  // namespace

// ---- CGroupMotion ----

CGroupMotion::CGroupMotion(CGroup* group)
    : m_group(group), m_origin(group->GetSquare()), m_destination(group->GetSquare()) {}

void CGroupMotion::SetDestination(CSquare* square) {
    m_destination = square;
    // FacingToward gives 0 unless the squares share an edge, and the group then keeps the way it
    // faces. The direction is taken from the current square, which may differ from the origin once
    // the square lists have moved the group.
    if (const int facing = CGroup::FacingToward(m_group->GetSquare(), square)) {
        m_group->SetFacing(facing);
    }
    if (m_origin) m_origin->UpdateArrows(square != m_origin ? square : nullptr);
}

// ---- CGroup ----

CGroup::CGroup(CPlayer* owner, CSquare* square, int monsterFlag)
    : m_creator(owner), m_owner(owner), m_square(square), m_monsterFlag(monsterFlag) {
    const bool local = owner && owner == GetDuelServices().GetLocalPlayer();
    // Facing 3 looks toward smaller y and 1 toward larger y, so the local player's new groups face
    // the opposite way to all others.
    m_facing = local ? 3 : 1;
    if (owner) owner->AddGroup(this);
}

CGroup::~CGroup() {
    // The partner may have turned to another group since; its link is cut only if it still points
    // here.
    if (m_partner && m_partner->m_partner == this) m_partner->m_partner = nullptr;
    CCreature* first = m_first;
    m_first = nullptr;
    delete first;
    m_motion.reset();
    GetPieceView().DeleteGroupSprite(this);
    if (CSpellList* attached = TakeAttached()) attached->DeleteAll();
}

RuleAnswer CGroup::QueryA(RuleCode code, CCreature* a) {
    if (!m_first) return kRuleNoObjection;
    CGroup* theirs = a ? a->GetGroup() : nullptr;
    // The question goes both ways: each member is asked about the creature's group, then the
    // creature about this group. A newcomer's own objection is therefore merged with those of the
    // members.
    RuleAnswer answer = AskMembers(this, m_first, [&](CCreature* m) { return m->QueryA2B0(code, theirs); });
    if (a) answer = MergeRuleAnswers(answer, a->QueryA2B0(code, this));
    return answer;
}

RuleAnswer CGroup::QueryA2(RuleCode code, CSpell* a) {
    return AskMembers(this, m_first, [&](CCreature* m) { return m->QueryA2(code, a); });
}

RuleAnswer CGroup::QueryA3(RuleCode code, CSpellHost* a) {
    return AskMembers(this, m_first, [&](CCreature* m) { return m->QueryA3(code, a); });
}

RuleAnswer CGroup::Query(RuleCode code) {
    return AskMembers(this, m_first, [&](CCreature* m) { return m->Query(code); });
}

void CGroup::TurnUpdate() {
    for (CCreature* m = m_first; m;) {
        CCreature* next = m->GetNext();
        m->TurnUpdate();
        m = next;
    }
}

void CGroup::SetOwner(CPlayer* player) {
    m_owner = player;
    for (CCreature* m = m_first; m; m = m->GetNext()) m->SetOwner(player);
}

// ---- Members ----

std::vector<CCreature*> CGroup::GetMembers() const {
    std::vector<CCreature*> members;
    for (CCreature* m = m_first; m; m = m->GetNext()) members.push_back(m);
    return members;
}

bool CGroup::AddMember(CCreature* creature, int index) {
    if (!creature) return false;
    if (!Passes(QueryA(kCodeAllowJoin, creature)) || CountMembers() >= kMaxMembers) return false;
    LinkMember(creature, index);
    return true;
}

void CGroup::LinkMember(CCreature* creature, int index) {
    // The old links are overwritten, so a creature that still stands in another group must be
    // taken out of it first.
    creature->SetGroup(this);
    creature->SetNext(nullptr);
    creature->SetPrev(nullptr);
    if (!m_first) {
        m_first = creature;
        return;
    }
    // With A and B in the chain, index 1 gives A, new, B; index 2 or more finds no member and
    // appends, as does a negative index.
    CCreature* before = index >= 0 ? GetMemberAt(index) : nullptr;
    if (!before) {
        CCreature* last = m_first;
        while (last->GetNext()) last = last->GetNext();
        last->SetNext(creature);
        creature->SetPrev(last);
        return;
    }
    creature->SetNext(before);
    creature->SetPrev(before->GetPrev());
    if (before->GetPrev()) before->GetPrev()->SetNext(creature);
    before->SetPrev(creature);
    if (before == m_first) m_first = creature;
}

void CGroup::RemoveMember(CCreature* creature) {
    if (!creature) return;
    bool linked = false;
    // Neighbours are relinked only for a creature really found in this chain; otherwise the call
    // could cut members out of another group.
    for (CCreature* m = m_first; m && !linked; m = m->GetNext()) linked = m == creature;
    if (linked) {
        if (creature->GetPrev()) creature->GetPrev()->SetNext(creature->GetNext());
        if (creature->GetNext()) creature->GetNext()->SetPrev(creature->GetPrev());
        if (m_first == creature) m_first = creature->GetNext();
    }
    creature->SetNext(nullptr);
    creature->SetPrev(nullptr);
    if (creature->GetGroup() == this) creature->SetGroup(nullptr);
}

CCreature* CGroup::GetMemberAt(int i, int* reached) const {
    int position = 0;
    CCreature* m = m_first;
    while (m && position < i) {
        m = m->GetNext();
        ++position;
    }
    // The walk stops at the end of the chain: asking for 5 among 3 members reports 3 and returns
    // null. A negative index reports 0 and returns null.
    if (reached) *reached = position;
    return i >= 0 ? m : nullptr;
}

int CGroup::IndexOf(const CCreature* creature) const {
    int position = 0;
    for (CCreature* m = m_first; m; m = m->GetNext(), ++position) {
        if (m == creature) return position;
    }
    return -1;
}

int CGroup::CountMembers(int /*flags*/, CPlayer* /*player*/) const {
    int count = 0;
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        // The result can be smaller than the number of members in the chain, so it must not serve
        // as a bound for indexes.
        if (m->IsAlive() && !m->IsDying()) ++count;
    }
    return count;
}

int CGroup::GetLowestHitPoints() const {
    int lowest = -1;
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        const int hp = m->GetHitPoints();
        if (lowest == -1 || hp < lowest) lowest = hp;
    }
    return lowest;
}

void CGroup::DetachSpellFromMembers(CSpell* spell) {
    for (CCreature* m = m_first; m; m = m->GetNext()) m->RemoveSpell(spell);
}

bool CGroup::FirstMemberIsMonster() const { return m_first && m_first->IsMonster(); }

// ---- Rules between groups ----

CGroup* CGroup::Stronger(CGroup* a, CGroup* b) {
    if (!a) return b;
    if (!b) return a;
    // A standing group wins over a moving one, and a over b when both stand. Two moving groups of
    // one owner are compared by size, with a tie going to a.
    if (!a->IsMoving()) return a;
    if (!b->IsMoving()) return b;
    if (a->m_owner == b->m_owner) return b->CountMembers() > a->CountMembers() ? b : a;
    // Between different owners only a's side is asked: without the edge there, b wins even if its
    // owner has none either.
    return a->m_owner && a->m_owner->HasEdge() ? a : b;
}

bool CGroup::Merge(CGroup* other) {
    if (!other || other == this) return false;
    // Creatures never change sides by merging.
    if (other->m_owner != m_owner) return false;
    if (CountMembers() + other->CountMembers() > kMaxMembers) return false;
    // Every member must be let in before any moves, so none is left between the groups.
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        if (!Passes(other->QueryA(kCodeAllowJoin, m))) return false;
    }
    // From here on this group is empty, but nothing in this method takes it off its square or out
    // of its owner's list; that is left to the caller.
    HandMembersTo(other);
    other->ApplyMemberEffects();
    other->DrawSprite(true);
    return true;
}

void CGroup::HandMembersTo(CGroup* other) {
    while (CCreature* m = m_first) {
        // Removal moves m_first on, which ends the loop, and has to precede the linking because
        // LinkMember clears the old pointers. Appending keeps the members' order.
        RemoveMember(m);
        other->LinkMember(m, -1);
    }
}

bool CGroup::HasExtraMove() {
    for (CCreature* m = m_first; m;) {
        CCreature* next = m->GetNext();
        if (m->Query(kCodeExtraMove) > kRuleNoObjection) return true;
        m = next;
    }
    return false;
}

bool CGroup::ReceiveSpell(CSpell* spell) {
    if (!spell) return false;
    CPlayer* owner = spell->GetOwner();
    CSpell* copy = spell;
    bool taken = false;
    for (CCreature* m = m_first; m && copy;) {
        CCreature* next = m->GetNext();
        // A copy that is refused is offered to the next member. With three members of whom the
        // second refuses, the first takes the spell itself, the third takes the first clone, and
        // one more clone is left over.
        if (m->AttachSpell(copy)) {
            taken = true;
            if (owner) owner->AddActiveSpell(copy);
            // The next member's copy is a clone, so a seeded card keeps its seed.
            copy = spell->Clone();
        }
        m = next;
    }
    if (taken) {
        // The leftover is discarded only when somebody took the spell; otherwise copy is still the
        // caller's own spell, which stays with the caller.
        if (copy) DiscardSpell(copy);
        CDuelServices& duel = GetDuelServices();
        if (m_square && duel.CreatureBarShows(m_square)) duel.ShowSquareOnBar(m_square);
    }
    return taken;
}

bool CGroup::CanBeTargeted(bool codeMade, CSpell* spell, int flag) {
    if (!spell || !Passes(spell->CheckTargetSquare(m_square))) return false;
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        if (m->CanReceiveSpell(codeMade, spell, flag != 0)) return true;
    }
    return false;
}

void CGroup::ShareGroupSpells() {
    std::vector<CSpellRef> shared;
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        for (CSpellList* n = m->GetPendingSpells(); n; n = n->GetNext()) {
            CSpell* spell = n->GetSpell();
            if (!spell || !spell->IsGroupSpell()) continue;
            // The same spell can be pending on several members, so it is gathered once. Handing
            // out starts only after the gathering, which keeps the added nodes out of this walk.
            const bool seen = std::any_of(shared.begin(), shared.end(),
                                          [spell](const CSpellRef& r) { return r.Get() == spell; });
            if (!seen) shared.emplace_back(spell);
        }
    }
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        for (const CSpellRef& ref : shared) {
            CSpellList* pending = m->GetPendingSpells();
            if (!pending || !pending->Contains(ref.Get())) m->AddPendingSpell(ref.Get());
        }
    }
}

void CGroup::ApplyMemberEffects() {
    CDuelServices& duel = GetDuelServices();
    // The loops run over copies of the member list and over references to the spells, since
    // casting a copy can change the chains underneath.
    for (CCreature* m : GetMembers()) {
        std::vector<CSpellRef> effects;
        for (CSpellList* n = m->GetAttachedHead(); n; n = n->GetNext()) {
            CSpell* s = n->GetSpell();
            if (!s || n->IsMarked() || !s->IsCast() || !s->IsGroupSpell()) continue;
            auto* groupSpell = dynamic_cast<CGroupSpell*>(s);
            if (groupSpell && groupSpell->IsOneMember()) continue;
            effects.emplace_back(s);
        }
        for (const CSpellRef& ref : effects) {
            CSpell* s = ref.Get();
            const std::int32_t kind = s->GetTargetKind();
            // The copy is aimed at a single creature of the same class: a recruit group spell
            // becomes a recruit spell, and any kind outside the first two cases becomes a monster
            // spell.
            const std::int32_t copyKind = (kind == kTargetGroup || kind == kTargetMinion) ? kTargetMinion
                                          : (kind == kTargetRecruitGroup || kind == kTargetRecruit)
                                              ? kTargetRecruit
                                              : kTargetMonster;
            // Members are compared by the spell's id: an invisible effect must not be
            // copied again on every pass.
            for (CCreature* o : GetMembers()) {
                if (o->GetGroup() != this || HoldsSpellWithId(o, s->GetId())) continue;
                CSpell* copy = s->Clone();
                if (!copy) continue;
                copy->SetTargetKind(copyKind);
                if (auto* groupCopy = dynamic_cast<CGroupSpell*>(copy)) groupCopy->SetMemberCopy(true);
                if (o->CanReceiveSpell(true, copy, true) &&
                    duel.CastHelperSpell(s, copy, false, false, false, false)) {
                    continue;
                }
                DiscardSpell(copy);
            }
        }
    }
}

CGroup* CGroup::ReplaceBy(CGroup* other) {
    HandMembersTo(other);
    CSquare* square = m_square;
    CDuelServices& duel = GetDuelServices();
    const bool shown = square && duel.CreatureBarShows(square);
    if (square) square->RemoveGroup(this);
    if (m_owner) m_owner->RemoveGroup(this);
    if (square) square->AddGroup(other);
    if (shown) duel.ShowSquareOnBar(square);
    other->DrawSprite(true);
    // A walk, a battle or a combat step may still hold the old group: it is retired, empty,
    // and goes with its owner's creature holders.
    CPlayer* keeper = m_owner ? m_owner : duel.GetNeutralPlayer();
    // After this the old group may be gone, so callers must go on with the returned one. Without
    // any keeper it is deleted at once.
    if (keeper) {
        if (m_partner && m_partner->m_partner == this) m_partner->m_partner = nullptr;
        m_partner = nullptr;
        m_square = nullptr;
        keeper->RetireGroup(this);
    } else {
        delete this;
    }
    return other;
}

CGroup* CGroup::ReplaceByNewGroup(CSquare* home, int spare, int movesPerTurn, int preyKinds,
                                  int preySide, int largestPrey, int preyChoice,
                                  int searchDepth, int goal, int seed) {
    CMonsterGroupWords words{home,        spare,      movesPerTurn, preyKinds, preySide,
                             largestPrey, preyChoice, searchDepth,  goal};
    return ReplaceBy(new CMonsterGroup(m_owner, m_square, words, seed));
}

CGroup* CGroup::ReplaceByPlainGroup() { return ReplaceBy(new CGroup(m_owner, m_square, 0)); }

// ---- Battles ----

void CGroup::SetFight(CGroup* partner, bool postCombat) {
    // Facing and partner are set before LoadFrames, which picks the picture from both.
    if (partner) {
        if (const int facing = FacingToward(m_square, partner->m_square)) m_facing = facing;
    }
    SetPartner(partner);
    CPieceView& view = GetPieceView();
    view.BeginAnimation();
    m_postCombat = postCombat ? 1 : 0;
    m_look = LoadFrames(3);
    m_frames = view.GetStripWidth(m_look) / CPieceView::kFrameWidth;
    m_frame = postCombat ? m_frames : 0;
    m_done = 0;
}

void CGroup::SetPartner(CGroup* partner) {
    m_partner = partner;
    if (!partner) {
        // Without a partner group the members must not keep opponents from the last fight. Only
        // this side is changed; the former partner keeps its own link.
        for (CCreature* m = m_first; m; m = m->GetNext()) m->SetOpponent(nullptr);
    }
}

RuleAnswer CGroup::PrepareForBattle() {
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        if (m->IsArcher()) m->SetOpponent(nullptr);
    }
    return AskMembers(this, m_first, [](CCreature* m) { return m->RefreshBattleValues(); });
}

void CGroup::StrikeAll() {
    if (m_first) m_first->PlanDamage(true, false);
}

void CGroup::ReassignOpponents(CCreature* creature) {
    for (CCreature* m = m_first; m; m = m->GetNext()) {
        if (m->GetOpponent() != creature) continue;
        CCreature* replacement = nullptr;
        if (m_partner) {
            for (CCreature* p = m_partner->m_first; p && !replacement; p = p->GetNext()) {
                // m turns to the first enemy that already faces it; if none does, it is left
                // without an opponent, even when the partner group has idle members.
                if (p != creature && p->GetOpponent() == m) replacement = p;
            }
        }
        m->SetOpponent(replacement);
    }
}

// ---- Motion and pictures ----

CGroupMotion* CGroup::GetMotion() {
    // A new motion starts and ends on the current square, so a walk needs SetDestination before
    // AnimateMovement.
    if (!m_motion) m_motion = std::make_unique<CGroupMotion>(this);
    return m_motion.get();
}

CSquare* CGroup::GetMotionOrigin() const { return m_motion ? m_motion->GetOrigin() : m_square; }

CSquare* CGroup::GetMotionDestination() const {
    return m_motion ? m_motion->GetDestination() : m_square;
}

void CGroup::StopMotion() {
    if (!m_motion) return;
    if (CSquare* origin = m_motion->GetOrigin()) {
        origin->UpdateArrows(nullptr);
        GetDuelServices().RedrawSquare(origin);
    }
    m_motion.reset();
}

int CGroup::FacingToward(CSquare* from, CSquare* to) {
    if (!from || !to) return 0;
    const int dx = to->GetX() - from->GetX();
    const int dy = to->GetY() - from->GetY();
    // From (3,3), the square (3,2) gives 3, (4,3) gives 2, (3,4) gives 1 and (2,3) gives 4.
    // Diagonal, distant and equal squares give 0.
    if (dx == 0 && dy == -1) return 3;
    if (dx == 1 && dy == 0) return 2;
    if (dx == 0 && dy == 1) return 1;
    if (dx == -1 && dy == 0) return 4;
    return 0;
}

plat::Point CGroup::SpritePlace(CSquare* square, int height) {
    if (!square || !square->IsOnBoard()) return {-1, -1};
    const int x = square->GetX();
    const int y = square->GetY();
    // One step in x moves 40 right and 20 down, one in y 40 left and 20 down. Square (2,2) gives 6
    // * 40 + 227 = 467 and 242 less the height, so pictures of different heights share a bottom
    // line.
    return {(x - y + 6) * 40 + 227, (x + y - 4) * 20 + 242 - height};
}

CGroupLook CGroup::LoadFrames(int kind) {
    CGroupLook look;
    look.kind = kind;
    // Facings 3 and 4 lead up the screen, 1 and 2 down; of these 4 and 1 lead left and are the
    // ones that get mirrored.
    const bool up = m_facing == 3 || m_facing == 4;
    if (!FirstMemberIsMonster()) {
        CPlayer* owner = m_owner ? m_owner->GetSpriteOwner() : nullptr;
        look.pictureIndex = CPlayer::GroupSpriteIndex(m_facing, m_partner != nullptr, kind);
        if (owner && look.pictureIndex >= 0) look.file = owner->GetPictureFile(look.pictureIndex);
        look.mirrored = (kind == 1 || kind == 3) && (m_facing == 1 || m_facing == 4);
        return look;
    }
    auto* monster = dynamic_cast<CMonster*>(m_first);
    const int id = monster ? monster->GetCardId() : 60;
    auto name = [&](int card, const char* tail) {
        return "monsters\\" + std::to_string(card) + "\\" + std::to_string(card) + tail;
    };
    const bool attack = kind == 3 || ((kind == 0 || kind == 2) && m_partner);
    const char* tail = attack ? (up ? "-attack-up.bmp" : "-attack-down.bmp")
                              : (up ? "-walk-up.bmp" : "-walk-down.bmp");
    look.file = name(id, tail);
    if (GetPieceView().GetStripWidth(look) <= 0) look.file = name(60, tail);
    look.mirrored = m_facing == 1 || m_facing == 4;
    if (kind == 0 || kind == 2) look.cutFrame = attack ? -1 : 0;
    return look;
}

void CGroup::DrawSprite(bool force) {
    CPieceView& view = GetPieceView();
    if (!m_first) {
        if (m_hasSprite) view.HideGroupSprite(this);
        return;
    }
    const CGroupLook look = LoadFrames(0);
    if (m_hasSprite && !force) {
        view.ShowGroupSprite(this, look, 0, SpritePlace(m_square, view.GetPictureHeight(look)));
        return;
    }
    view.ShowGroupSprite(this, look, 0, SpritePlace(m_square, view.GetPictureHeight(look)));
    m_hasSprite = true;
}

void CGroup::NextSpriteFrame(int state) {
    // A tick can still arrive after the end; without this test EndAnimation would run twice for
    // one BeginAnimation.
    if (m_done) {
        QM_Misc::Log("Done moving, exiting NextGroupSprite", 7);
        return;
    }
    CPieceView& view = GetPieceView();
    const bool fast = view.IsFastGraphics();
    const bool firstTick = m_postCombat ? m_frame == m_frames : m_frame == 0;
    // A monster group keeps the picture it started with to the end of the animation.
    if (firstTick || !IsMonsterGroup()) m_look = LoadFrames(state);
    int frames = view.GetStripWidth(m_look) / CPieceView::kFrameWidth;
    if (fast && state == 1) frames = 6;
    // After combat m_frames stays as SetFight set it, because the backward run counts from it.
    if (firstTick && !m_postCombat) m_frames = frames;
    // With 8 frames a forward run draws 0 to 7 and closes on the ninth tick. A backward one starts
    // at 8, steps to 7 before drawing, draws down to 1 and closes at 0.
    if (m_postCombat ? m_frame <= 0 : m_frame >= m_frames) {
        // The battle's end parts the fighters and draws them standing once its animation is
        // over; a tick changes nothing but pictures.
        const bool attack = state == 3;
        if (!attack) DrawSprite(true);
        m_done = 1;
        m_postCombat = 0;
        view.EndAnimation();
        return;
    }
    if (m_postCombat && firstTick) --m_frame;
    if (!firstTick && !(fast && state == 1)) {
        QM_Misc::Log("About to show next frame: m_sprite:" + std::to_string(m_hasSprite ? 1 : 0) +
                         " m_currFrame:" + std::to_string(m_frame) +
                         " movement count: " + std::to_string(view.RunningAnimations()),
                     6);
    }
    const int height = view.GetPictureHeight(m_look);
    plat::Point place = SpritePlace(m_square, height);
    if (state == 1 && m_frames > 0) {
        // Multiplying before dividing keeps the steps: for a fast walk of one square in x, frame 3
        // of 6 lies 20 right and 10 down, while 3 / 6 alone would be 0.
        const plat::Point from = SpritePlace(GetMotionOrigin(), height);
        const plat::Point to = SpritePlace(GetMotionDestination(), height);
        place = {from.x + (to.x - from.x) * m_frame / m_frames,
                 from.y + (to.y - from.y) * m_frame / m_frames};
    }
    view.ShowGroupSprite(this, m_look, m_frame, place);
    m_hasSprite = true;
    if (m_partner) m_partner->DrawSprite(false);
    m_frame += m_postCombat ? -1 : 1;
}

void CGroup::RunWalkAnimation(unsigned periodMs) {
    CPieceView& view = GetPieceView();
    CPlayer* owner = m_owner;
    // The owner's pointer names the timer, so groups of one player share an id, and a group
    // without owner uses its own pointer. The same id has to be given when the timer is killed.
    const auto id = owner ? reinterpret_cast<std::uintptr_t>(owner)
                          : reinterpret_cast<std::uintptr_t>(this);
    view.SetGameTimer(id, periodMs, [this, owner] {
        if (owner) {
            owner->NextGroupSpriteFrame();
            // A group that is not on its owner's moving list still finishes its walk.
            const auto& moving = owner->GetMovingGroups();
            if (std::find(moving.begin(), moving.end(), this) != moving.end() &&
                owner->GetMovementState() != CPlayer::kFighting) {
                // The owner's call is left to advance this group; a second tick here would skip
                // frames.
                return;
            }
        }
        NextSpriteFrame(1);
    });
}

void CGroup::AnimateMovement() {
    CGroupMotion* motion = GetMotion();
    CSquare* origin = motion->GetOrigin();
    CSquare* destination = motion->GetDestination();
    if (origin) origin->UpdateArrows(nullptr);
    // The null tests come first because the questions below use both squares. Either square, or a
    // member, can stop the step, and a group led by a monster cannot enter a square with a
    // structure object.
    const bool allowed =
        origin && destination && destination != origin &&
        Passes(origin->QueryAB2(kCodeAllowExitTo, this, destination)) &&
        Passes(destination->QueryAB2(kCodeAllowEnterFrom, this, origin)) &&
        Passes(QueryA3(kCodeAllowEnter, destination)) &&
        Passes(QueryA3(kCodeAllowStep, destination)) &&
        !(FirstMemberIsMonster() && destination->HasStructureObject());
    if (!allowed) {
        // A step the square lists already made is taken back before the bounce.
        if (origin && m_square != origin) {
            if (m_square) m_square->RemoveGroup(this);
            origin->AddGroup(this);
        }
        DoBounceAnimation();
        return;
    }
    CPieceView& view = GetPieceView();
    // Reset before the timer starts: a leftover m_done would make every tick return early, and the
    // animation opened below would never be closed.
    m_frame = 0;
    m_done = 0;
    m_postCombat = 0;
    view.BeginAnimation();
    if (m_owner) m_owner->SetMovementState(CPlayer::kWalking);
    const unsigned period = view.IsFastGraphics() ? 100 : 50;
    RunWalkAnimation(period);
    view.WaitForAnimations();
    view.KillGameTimer(m_owner ? reinterpret_cast<std::uintptr_t>(m_owner)
                               : reinterpret_cast<std::uintptr_t>(this));

    // The group is put on the destination only after the walk, and the questions about leaving and
    // entering follow once the new place is settled. Their answers are not used.
    if (m_square) m_square->RemoveGroup(this);
    m_square = destination;
    destination->AddGroup(this);
    StopMotion();
    origin->QueryAB2(kCodeGroupLeave, this, destination);
    destination->QueryAB2(kCodeGroupEnter, this, origin);
}

void CGroup::DoBounceAnimation() {
    auto frameLog = [this](const char* stage) {
        QM_Misc::Log(std::string("DoBounceAnimation: ") + stage + "\tm_currFrame = " +
                         std::to_string(m_frame),
                     7);
    };
    // Without a motion, origin and destination both fall back to m_square, so the walking frames
    // play on the spot.
    StopMotion();
    CPieceView& view = GetPieceView();
    view.PlayBounceSound();
    QM_Misc::Log("DoBounceAnimation: Setting m_currFrame = 0", 7);
    m_frame = 0;
    m_done = 0;
    m_postCombat = 0;
    view.BeginAnimation();
    frameLog("After IncrementMovementCount(); ");
    if (m_owner) m_owner->SetMovementState(CPlayer::kWalking);
    frameLog("After SetMovementType ");
    RunWalkAnimation(50);
    frameLog("After SetTimer; ");
    view.WaitForAnimations();
    frameLog("After WaitOnMovementAnimations(); ");
    view.KillGameTimer(m_owner ? reinterpret_cast<std::uintptr_t>(m_owner)
                               : reinterpret_cast<std::uintptr_t>(this));
    frameLog("After KillTimer(); ");
}

// ---- CCreatureHolder ----

CCreatureHolder::CCreatureHolder(CPlayer* owner, CSquare* offBoard, CCreature* creature)
    : CGroup(nullptr, offBoard, 0) {
    // The base is built without an owner, so its constructor does not enter the holder in the
    // player's group list.
    SetOwnerField(owner);
    if (creature) {
        if (CGroup* old = creature->GetGroup()) old->RemoveMember(creature);
        LinkMember(creature, -1);
    }
}

// The veto makes AddMember refuse newcomers; the constructor gets its creature in by calling
// LinkMember directly.
RuleAnswer CCreatureHolder::QueryA(RuleCode, CCreature*) { return kRuleVeto; }
RuleAnswer CCreatureHolder::QueryA2(RuleCode, CSpell*) { return kRuleVeto; }
RuleAnswer CCreatureHolder::QueryA3(RuleCode, CSpellHost*) { return kRuleVeto; }
RuleAnswer CCreatureHolder::Query(RuleCode) { return kRuleVeto; }
