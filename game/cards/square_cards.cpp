/*
 * Implements cards that act on one board square, and the effects they put on nearby squares or on
 * creatures. A cast makes a terrain or effect spell, aims it and hands it to the casting helpers;
 * a lasting card then stays on its square and answers hooks for moves, battles, income and level
 * or damage values. Checks adjust a value passed by reference or return a rule answer, so little
 * is stored on creatures. State that outlives a call is small: the running forest spread, the
 * Faerie Circle's held group, and the Stone Circle's ward and guards. The table at the end links
 * card numbers to constructors.
 */
#include "game/cards/square_cards.h"

#include <utility>

#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/piece_view.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/terrain.h"

namespace {

// The free animation channel that the cards stop when they leave.
constexpr int kFreeChannel = 1024;
// The volcano's cast animation.
constexpr int kCastVolcano = 6;

CSquare* SquareOf(CSpellHost* host) { return host ? host->AsSquare() : nullptr; }

// A spell the card made, aimed at the square.
CSpell* AimAt(CSpell* spell, CSquare* square) {
    // The spell comes straight back so that making, aiming and casting fit in one expression. It
    // is dereferenced unchecked, so a result that can be null, such as that of Clone, has to be
    // tested first.
    spell->SetTargetSquare(square);
    return spell;
}

// An effect with the name and text its creature shows.
CSpell* Named(CSpell* spell, const char* name, const char* description) {
    spell->SetName(name);
    spell->SetDescription(description);
    return spell;
}

void Redraw(CSquare* square) {
    if (square) GetDuelServices().RedrawSquare(square);
}

// Sets the hit points instead of adding to them, so healing twice gives the same as healing once.
// Callers that also cast a level effect heal afterwards, so the maximum is read with the effect
// already cast.
void Heal(CCreature* creature) { creature->SetHitPoints(creature->GetMaxHitPoints()); }

// Sits in a held group's pending list and does nothing: the group's deletion lets go of it.
class CHeldToken final : public CSpell {
public:
    CHeldToken() : CSpell(kKindAlteration, 0, nullptr) { SetVisible(false); }
    int GetId() override { return -1; }
};

// A missing host or square answers false, which the target checks that ask here turn into a veto.
bool HasTerrain(CSpellHost* host, int type) {
    CSquare* square = SquareOf(host);
    return square && square->GetTerrainType() == type;
}

}  // namespace

// ---- Effects ----

CFaerieBlessing::CFaerieBlessing(CPlayer* owner) : CEffect17(owner, 1) {}

CYouth::CYouth(CPlayer* owner) : CEffect17(owner, -1) {}

CPrimevalEffect::CPrimevalEffect(CPlayer* owner) : CEffect21(owner, 1) {}

CEffect31::CEffect31(CPlayer* owner, CSquare* lure)
    : CSpell(kKindAlteration, kTargetSquare, owner), m_lure(lure) {}

// The lure's target is the neighbour square and m_lure is the Mirage's square. Whatever group
// stands on the neighbour at this moment is redirected, whichever side it belongs to; the group is
// looked up anew each time because groups come and go while the lure stays.
void CEffect31::OnBeforeMoves() {
    CSquare* square = GetTargetSquare();
    CGroup* group = square ? square->GetGroup() : nullptr;
    if (!group || !m_lure) return;
    // The destination is set before the group is queued, so the queued move already has somewhere
    // to go. A group without an owner gets the destination but is not queued here.
    group->GetMotion()->SetDestination(m_lure);
    // The group moves with its own side's moves.
    if (CPlayer* owner = group->GetOwner()) owner->QueueMove(group);
}

// ---- Terrain-making cards ----

CTerrainMakingCard::CTerrainMakingCard(int id, int targetKind, CPlayer* owner)
    : CCard(id, kKindManifestation, targetKind, owner) {}

// The subclass supplies only the spell through MakeTerrain, which is not called until a target
// exists, so nothing is allocated for a cast without a square.
void CTerrainMakingCard::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    CastOrDrop(*this, AimAt(MakeTerrain(), square), false, false, false, true);
}

CSpell* CSwampLand::MakeTerrain() { return new CSwampTerrain(GetOwner()); }

CSpell* CPlains::MakeTerrain() {
    auto* plain = new CPlainTerrain(GetOwner());
    plain->SetVisible(false);
    return plain;
}

CSpell* CForestation::MakeTerrain() {
    auto* forest = new CForestTerrain(GetOwner());
    forest->SetVisible(true);
    return forest;
}

CSpell* CVoid::MakeTerrain() { return new CVoidTerrain(GetOwner()); }

CSpell* CFreeze::MakeTerrain() { return new CIceTerrain(GetOwner()); }

CInundate::CInundate(CPlayer* owner) : CTerrainMakingCard(87, kTargetTerrain, owner) {
    SetSound(GetDuelServices().LoadSound("WAV_SPLASH", 1, 0));
}

void CInundate::Cast() {
    // The splash follows the terrain cast and does not depend on it: with no target square the
    // base method returns early and the sound still plays.
    CTerrainMakingCard::Cast();
    PlayCardSound(*this);
}

CSpell* CInundate::MakeTerrain() { return new CWaterTerrain(GetOwner(), true); }

CSpell* CMountain::MakeTerrain() { return new CMountainTerrain(GetOwner()); }

// ---- Found City, Wasteland, Abatement, Nullify ----

CFoundCity::CFoundCity(CPlayer* owner) : CCard(153, kKindManifestation, kTargetSquare, owner) {}

void CFoundCity::Cast() {
    // The null second argument is what makes the town neutral; the caster's side is not passed on.
    if (CSquare* square = GetTargetSquare()) GetDuelServices().PlaceTown(square, nullptr);
}

CWasteland::CWasteland(CPlayer* owner) : CCard(346, kKindManifestation, kTargetSquare, owner) {}

void CWasteland::Cast() {
    CSquare* target = GetTargetSquare();
    if (!target) return;
    // The card goes on using itself after many casts and its own removal, so a reference is held
    // to the end of the call.
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    // The owner's seat makes the neighbour order canonical.
    std::vector<CSquare*> squares{target};
    // The target is already in the list, so the loop below handles it first and then its
    // neighbours, up to nine squares away from the board's edge.
    for (CSquare* square : target->CollectNeighbours(false, GetOwner())) squares.push_back(square);
    for (CSquare* square : squares) {
        // A castle square is skipped by itself and the others still turn, so a target beside a
        // castle loses only that part of the area.
        if (square->GetCastlePart() != 0) continue;
        // Groups do not keep the desert out; towns do.
        CastOrDrop(*this, AimAt(new CDesertTerrain(GetOwner(), false), square), true, false, false,
                   true);
        Redraw(square);
    }
    RemoveFromPlay();
}

CAbatement::CAbatement(CPlayer* owner) : CCard(684, kKindManifestation, kTargetSquare, owner) {}

void CAbatement::Cast() {
    CSquare* square = GetTargetSquare();
    RemoveVisibleSpells(square, this);
    Redraw(square);
}

CNullify::CNullify(CPlayer* owner) : CCard(149, kKindManifestation, kTargetSquare, owner) {}

void CNullify::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    // The clearing comes before the plain terrain is made, so the new terrain is laid on a square
    // already emptied of its visible spells and is not itself part of the sweep.
    RemoveVisibleSpells(square, this);
    auto* plain = new CPlainTerrain(GetOwner());
    plain->SetVisible(false);
    CastOrDrop(*this, AimAt(plain, square), false, false, false, true);
}

// ---- Limbo ----

CLimbo::CLimbo(CPlayer* owner) : CCard(142, kKindAlteration, kTargetSquare, owner) {}

void CLimbo::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    auto* plain = new CPlainTerrain(GetOwner());
    plain->SetVisible(false);
    // The plain terrain is a separate spell from this card. The card does not remove itself after
    // the cast, because its damage and income hooks have to go on working from the square.
    CastOrDrop(*this, AimAt(plain, square), false, false, false, true);
    Redraw(square);
}

// Lowers the caller's running value for any creature it is asked about, friend or foe, with no
// floor here: 3 becomes 2 and 0 becomes -1.
void CLimbo::HandDamageArea(CCreature* /*creature*/, int& value) { value -= 1; }

// Pays the card's owner, not the owner of the group standing there. Only the group's first member
// is looked at, so the gain is 1 however many recruits are in it: a Strife income of 3 becomes 4
// for one recruit or for five.
void CLimbo::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    if (player != GetOwner() || powerBit != MANA_STRIFE) return;
    CSquare* square = GetTargetSquare();
    CGroup* group = square ? square->GetGroup() : nullptr;
    CCreature* first = group ? group->GetFirstMember() : nullptr;
    if (first && first->IsRecruit()) income += 1;
}

// ---- Haunted and Primeval Forest ----

namespace {

// The spread running now: one frame per square whose neighbours are being visited. A copy
// cast during the spread adds its square here instead of spreading itself, so the forest is
// covered in the order a spread within a spread would take, without the depth.
struct CForestSpread {
    struct Frame {
        std::vector<CSquare*> around;
        std::size_t next = 0;
    };
    int id = 0;
    std::vector<Frame> frames;
};
// Null when no spread runs. Otherwise it points to a local variable of the outermost running Cast
// for that card number, so it must be put back before that call returns.
CForestSpread* g_spread = nullptr;

}  // namespace

CSpreadingForest::CSpreadingForest(int id, CPlayer* owner)
    : CCard(id, kKindAlteration, kTargetSquare, owner) {}

// The square must be forest and hold no other copy of the same card. Finding this very card is
// allowed, so the check still passes when it is repeated for a card already in place.
RuleAnswer CSpreadingForest::CheckTargetSquare(CSpellHost* host) {
    CSquare* square = SquareOf(host);
    if (!square || square->GetTerrainType() != kTerrainForest) return kRuleVeto;
    CSpellList* attached = square->GetAttachedSpells();
    if (!attached) return kRuleNoObjection;
    CSpell* found = attached->FindById(GetId());
    return !found || found == this ? kRuleNoObjection : kRuleVeto;
}

// Takes a depth-first walk over connected forest with an explicit stack. For a row A, B, C cast on
// A, the copy put on B adds B's frame and returns; the loop then visits C from B before it goes on
// with A's other neighbours.
void CSpreadingForest::Cast() {
    CSquare* from = GetTargetSquare();
    if (!from) return;
    CForestSpread::Frame first{from->CollectOrthogonalNeighbours(), 0};
    // Only a copy with the same number joins the running spread. A different spreading card cast
    // meanwhile starts a spread of its own below.
    if (g_spread && g_spread->id == GetId()) {
        g_spread->frames.push_back(std::move(first));
        return;
    }
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    CForestSpread spread;
    spread.id = GetId();
    spread.frames.push_back(std::move(first));
    // The earlier pointer is kept and restored at the end, so a spread started inside another
    // card's spread does not cut the outer one off from its later copies.
    CForestSpread* outer = std::exchange(g_spread, &spread);
    while (!spread.frames.empty()) {
        CForestSpread::Frame& top = spread.frames.back();
        if (top.next >= top.around.size()) {
            spread.frames.pop_back();
            continue;
        }
        // The index moves on before the cast, and top is not touched after it: a copy's Cast can
        // push a frame, and the vector's growth may leave the reference dangling.
        CSquare* square = top.around[top.next++];
        if (square->GetTerrainType() != kTerrainForest) continue;
        CSpellList* head = square->GetAttachedHead();
        // This test ends the walk. Squares already covered are passed over, so loops in the forest
        // do not repeat and a later cast adds copies only where they are lacking.
        if (head && head->ContainsId(GetId())) continue;
        CSpell* copy = Clone();
        if (copy) CastOrDrop(*this, AimAt(copy, square), true, false, false, true);
    }
    g_spread = outer;
}

// Casting again from each card in place reaches forest that has appeared next to it; squares that
// already hold the card are skipped by the spread itself.
void CHauntedForest::OnAfterMoves() { Cast(); }

void CHauntedForest::LevelArea(CCreature* creature, int& level) {
    if (!creature || creature->IsMonster()) return;
    const int nation = creature->GetNation();
    if (nation != 128 && nation != 64) level -= 1;
}

// Works on the whole group standing on the square at this moment; the host passed in is not
// consulted.
void CPrimevalForest::OnSpellCast(CSpellHost* /*host*/) {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    ForEachMember(square->GetGroup(), [this](CCreature* member) {
        CSpell* effect = Named(new CPrimevalEffect(GetOwner()), "Effect: Primeval",
                               "Minion is +1 hand damage because it was summoned into Primeval "
                               "Forest.");
        CastOnCreature(*this, effect, member, true);
    });
    ShowCard(*this);
}

// ---- Parted Sea ----

CPartedSea::CPartedSea(CPlayer* owner) : CCard(189, kKindConjuration, kTargetSquare, owner) {}

RuleAnswer CPartedSea::CheckTargetSquare(CSpellHost* square) {
    return HasTerrain(square, kTerrainWater) ? kRuleNoObjection : kRuleVeto;
}

// Grants entry to each group, not just the owner's, and this is what lets the other side walk into
// the sea at all.
RuleAnswer CPartedSea::AllowEnterFrom(CGroup* /*group*/, CSquare* /*from*/) { return kRuleGrant; }

RuleAnswer CPartedSea::AllowExitTo(CGroup* /*group*/, CSquare* /*to*/) { return kRuleGrant; }

void CPartedSea::WaterCrossingArea(CCreature* /*creature*/, int& value) {
    // The crossing is lent through the value alone. While m_withoutGrant is set the value stays as
    // other rules left it, which shows whether the creature could cross without this card.
    if (!m_withoutGrant) value = 1;
}

// The owner's groups pass and the card stays. An entering group of another side uses the card up
// even if all its members can cross, unless a structure stands on the square: then the card is
// shown, nobody drowns and it remains.
void CPartedSea::OnGroupEnter(CGroup* group, CSquare* /*from*/) {
    if (!group || group->GetOwner() == GetOwner()) return;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    ShowCard(*this);
    CSquare* square = GetTargetSquare();
    if (!square || square->HasStructureObject()) return;
    // The sea closes over those who cannot cross water by themselves: this card's own
    // crossing is not counted, or no one would ever drown.
    ForEachMember(group, [this](CCreature* member) {
        m_withoutGrant = 1;
        const bool crosses = member->CanCrossWater();
        // The flag is cleared before the member is updated, so it covers the single question and
        // nothing that the update may set off.
        m_withoutGrant = 0;
        if (!crosses && member->IsAlive()) member->Update(false);
    });
    RemoveFromPlay();
}

// ---- Sanctuary ----

CSanctuary::CSanctuary(CPlayer* owner) : CCard(194, kKindAlteration, kTargetSquare, owner) {}

void CSanctuary::Cast() { Redraw(GetTargetSquare()); }

void CSanctuary::OnTurnStart() { m_show = 1; }

// Each round is vetoed, but the card is shown for the first one only: with three rounds asked in a
// turn it appears once and refuses three times. OnTurnStart arms the showing again.
RuleAnswer CSanctuary::AllowBattleRound() {
    if (m_show) {
        m_show = 0;
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ShowCard(*this);
    }
    return kRuleVeto;
}

// ---- Mountain Pass ----

CMountainPass::CMountainPass(CPlayer* owner) : CCard(90, kKindAlteration, kTargetSquare, owner) {}

RuleAnswer CMountainPass::CheckTargetSquare(CSpellHost* square) {
    return HasTerrain(square, kTerrainVolcano) || HasTerrain(square, kTerrainMountain)
               ? kRuleNoObjection
               : kRuleVeto;
}

void CMountainPass::Cast() { Redraw(GetTargetSquare()); }

// Other groups get no objection instead of a veto, so the pass leaves their movement to the
// terrain and the remaining rules.
RuleAnswer CMountainPass::OwnersOnly(CGroup* group) const {
    return group && group->GetOwner() == GetOwner() ? kRuleGrant : kRuleNoObjection;
}

RuleAnswer CMountainPass::AllowEnterFrom(CGroup* group, CSquare* /*from*/) {
    return OwnersOnly(group);
}

RuleAnswer CMountainPass::AllowExitTo(CGroup* group, CSquare* /*to*/) { return OwnersOnly(group); }

// ---- Kumatru Library, Healing Spring, Fountain of Youth ----

CKumatruLibrary::CKumatruLibrary(CPlayer* owner)
    : CCard(195, kKindAlteration, kTargetSquare, owner) {
    SetSound(GetDuelServices().LoadSound("WAV_CONSTRUCT", 1, 0));
}

void CKumatruLibrary::Cast() { PlayCardSound(*this); }

// Unlike Limbo, this pays whoever owns the group on the square, even an opponent of the card's
// owner. Will and Clarity are asked separately, and each gains 1.
void CKumatruLibrary::PlayerIncomeChange(CPlayer* player, int& income, int& powerBit) {
    if (powerBit != MANA_WILL && powerBit != MANA_CLARITY) return;
    CSquare* square = GetTargetSquare();
    CGroup* group = square ? square->GetGroup() : nullptr;
    if (player && group && group->GetOwner() == player) income += 1;
}

CHealingSpring::CHealingSpring(CPlayer* owner)
    : CCard(77, kKindAlteration, kTargetSquare, owner) {}

void CHealingSpring::OnGroupEnter(CGroup* group, CSquare* /*from*/) {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    ForEachMember(group, Heal);
    ShowCard(*this);
}

CFountainOfYouth::CFountainOfYouth(CPlayer* owner)
    : CCard(175, kKindAlteration, kTargetSquare, owner) {}

void CFountainOfYouth::OnGroupEnter(CGroup* group, CSquare* /*from*/) {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    ForEachMember(group, [this](CCreature* member) {
        // A member that is young already refuses a second Youth and is only healed.
        CSpell* youth = Named(new CYouth(GetOwner()), "Youth",
                              "Recruit is -1 level because it entered Fountain of Youth.");
        CastOnCreature(*this, youth, member, true);
        Heal(member);
    });
    ShowCard(*this);
}

void CFountainOfYouth::ClearAttached() {
    if (CSquare* square = GetTargetSquare()) {
        GetPieceView().StopSquareAnimation(square, kFreeChannel);
    }
}

// ---- Faerie Circle ----

CFaerieCircle::CFaerieCircle(CPlayer* owner) : CCard(220, kKindAlteration, kTargetSquare, owner) {}

CFaerieCircle::~CFaerieCircle() {
    // Only memory here, never the game: a group still held (the duel is being torn down)
    // goes back to its owner's list, whose end deletes it with the other groups.
    CGroup* held = TakeHeld();
    if (!held) return;
    CPlayer* owner = held->GetOwner();
    // The group belongs to no list while it is held, so the card has to hand it on. Without an
    // owner or a board nobody is left to take it, and it is deleted here.
    if (owner && GetDuelServices().BoardExists()) {
        owner->AddGroup(held);
    } else {
        GetPieceServices().DeleteGroup(held);
    }
}

RuleAnswer CFaerieCircle::CheckTargetSquare(CSpellHost* square) {
    return HasTerrain(square, kTerrainForest) ? kRuleNoObjection : kRuleVeto;
}

CGroup* CFaerieCircle::GetHeldGroup() const {
    // The token is held here and by the group's list; a deleted group let go of it.
    return m_held && m_heldToken && m_heldToken->GetRefCount() > 1 ? m_held : nullptr;
}

// The held group is read first, since clearing the fields would lose it. For a group already
// deleted this returns null and still resets both fields, which makes the circle ready for the
// next group.
CGroup* CFaerieCircle::TakeHeld() {
    CGroup* held = GetHeldGroup();
    if (held && m_heldToken) held->RemovePendingSpell(m_heldToken.Get());
    m_held = nullptr;
    m_heldToken.Release();
    return held;
}

// One step per turn start: count down, forget a dead group, then hold or give back. With the
// counter at 2 after a hold, the next start makes it 1 and waits, and the one after makes it 0 and
// returns the group if the square is free. If another group stands there, the counter stays 0 and
// the return is tried again each turn.
void CFaerieCircle::OnTurnStart() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    CGroup* group = square->GetGroup();
    // The counter is only asked whether it is above 0.
    if (m_turnsLeft > 0) --m_turnsLeft;
    if (m_held && !GetHeldGroup()) TakeHeld();  // every held member died meanwhile
    if (!m_held) {
        if (group) Hold(group);
        return;
    }
    if (m_turnsLeft > 0 || square->HasGroup()) return;
    GiveBack();
}

// One blessed member is enough to spare the whole group. The blessing is given on return, so a
// group still standing here at the next turn start is not taken again.
void CFaerieCircle::Hold(CGroup* group) {
    bool blessed = false;
    ForEachMember(group, [&blessed](CCreature* member) {
        CSpellList* attached = member->GetAttachedSpells();
        blessed = blessed || (attached && attached->FindById(CFaerieBlessing::kId));
    });
    if (blessed) return;
    CSquare* square = GetTargetSquare();
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    m_held = group;
    m_heldToken.Assign(new CHeldToken());
    // The token enters the pending list before the group leaves the board, so from here on the
    // group's deletion can be noticed: the count is 2 while both hold the token and 1 once the
    // group is gone.
    group->AddPendingSpell(m_heldToken.Get());
    square->RemoveGroup(group);
    // Off the square and out of its owner's list, the group is reachable only through m_held, so
    // each way out of the hold has to put it back or delete it.
    if (CPlayer* owner = group->GetOwner()) owner->RemoveGroup(group);
    Redraw(square);
    m_turnsLeft = Dice().Random(4) + 2;
    ShowCard(*this);
}

void CFaerieCircle::GiveBack() {
    CSquare* square = GetTargetSquare();
    // The hold ends before the blessings are cast, so hooks they set off find the circle empty.
    // The group joins the square and its owner again only after it is blessed and healed.
    CGroup* group = TakeHeld();
    if (!group || !square) return;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    ForEachMember(group, [this](CCreature* member) {
        CSpell* blessing = Named(new CFaerieBlessing(GetOwner()), "Effect: Faerie Blessing",
                                 "Recruit is +1 level because it entered Faerie Circle.");
        CastOnCreature(*this, blessing, member, true);
        Heal(member);
    });
    ShowCard(*this);
    square->AddGroup(group);
    if (CPlayer* owner = group->GetOwner()) owner->AddGroup(group);
    Redraw(square);
}

void CFaerieCircle::ClearAttached() {
    CSquare* square = GetTargetSquare();
    if (square) GetPieceView().StopSquareAnimation(square, kFreeChannel);
    // A duel being torn down keeps the group for the destructor.
    if (GetDuelServices().IsDuelEnding()) return;
    CGroup* group = TakeHeld();
    if (!group) return;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    // The group is put back on the square and in its owner's list before its members are updated,
    // so they end as part of an ordinary group on the board.
    if (square) square->AddGroup(group);
    if (CPlayer* owner = group->GetOwner()) owner->AddGroup(group);
    ForEachMember(group, [](CCreature* member) {
        if (member->IsAlive()) member->Update(false);
    });
}

// Two held members with 5 and 8 hit points and three turns left read as turns=3, the dice state,
// then held=2/5/8. The held part is missing when no group is held.
std::string CFaerieCircle::DescribeState() {
    std::string text = "turns=" + std::to_string(m_turnsLeft) +
                       " dice=" + std::to_string(Dice().GetState());
    if (CGroup* held = GetHeldGroup()) {
        text += " held=" + std::to_string(held->CountMembers());
        for (CCreature* member : held->GetMembers()) {
            text += "/" + std::to_string(member->GetRawValues().hitPoints);
        }
    }
    return text;
}

// ---- Mirage ----

CMirage::CMirage(CPlayer* owner) : CCard(170, kKindConjuration, kTargetSquare, owner) {}

RuleAnswer CMirage::CheckTargetSquare(CSpellHost* square) {
    return HasTerrain(square, kTerrainForest) || HasTerrain(square, kTerrainPlain) ||
                   HasTerrain(square, kTerrainDesert)
               ? kRuleNoObjection
               : kRuleVeto;
}

void CMirage::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    for (CSquare* around : square->CollectOrthogonalNeighbours()) {
        auto* lure = new CEffect31(GetOwner(), square);
        lure->SetVisible(false);
        // The lures ride on the Mirage and leave play with it.
        if (CastOrDrop(*this, AimAt(lure, around), true, true, false, true)) AddAttached(lure);
    }
}

// Any group ends the Mirage, the owner's included, and the attached lures go with it.
void CMirage::OnGroupEnter(CGroup* /*group*/, CSquare* /*from*/) { RemoveFromPlay(); }

// ---- Stone Circle ----

CStoneCircle::CStoneCircle(CPlayer* owner) : CCard(188, kKindAlteration, kTargetSquare, owner) {}

void CStoneCircle::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    auto* ward = new CEffect15(GetOwner(), 63);
    ward->SetVisible(false);
    // The reference is taken before the cast, so a refused ward is released at the end of this
    // method. An accepted one is kept in m_ward for ClearAttached.
    const CSpellRef made(ward);
    if (GetDuelServices().CastHelperSpell(this, AimAt(ward, square), false, false, false, true)) {
        m_ward = made;
    }
    Redraw(square);
}

void CStoneCircle::OnGroupEnter(CGroup* group, CSquare* /*from*/) {
    ForEachMember(group, [this](CCreature* member) {
        // Held here while it is cast, so a refused guard goes with this reference.
        const CSpellRef guard(new CEffect18(GetOwner(), 3));
        if (CastOnCreature(*this, guard.Get(), member, false)) m_guards.push_back(guard);
    });
}

void CStoneCircle::DropGuards() {
    // A guard leaves play like any spell: marked on its creature and in its owner's list,
    // swept later. A guard whose creature died has no target left and is only marked.
    std::vector<CSpellRef> guards;
    // The list is emptied into a local one first, so a call back into this card during a removal
    // finds no guards left and cannot disturb the loop.
    guards.swap(m_guards);
    for (const CSpellRef& guard : guards) guard->RemoveFromPlay();
}

// All guards are dropped whichever group leaves, since they are kept in one list without noting
// whose they are.
void CStoneCircle::OnGroupLeave(CGroup* /*group*/, CSquare* /*to*/) {
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    DropGuards();
}

void CStoneCircle::ClearAttached() {
    CSpellRef ward;
    // The field is cleared before the ward is removed, so a second call finds nothing to remove.
    std::swap(ward, m_ward);
    if (ward) ward->RemoveFromPlay();
    DropGuards();
    CCard::ClearAttached();
}

void CStoneCircle::LevelArea(CCreature* /*creature*/, int& level) { level += 1; }

std::string CStoneCircle::DescribeState() {
    return "ward=" + std::to_string(m_ward ? 1 : 0) + " guards=" + std::to_string(m_guards.size());
}

// ---- Volcano ----

CVolcano::CVolcano(CPlayer* owner) : CCard(92, owner) {
    SetSound(GetDuelServices().LoadSound("WAV_RUMBLE", 1, 0));
}

int CVolcano::GetTerrainType() { return kTerrainVolcano; }

void CVolcano::Cast() {
    CSquare* square = GetTargetSquare();
    PlayCardSound(*this);
    if (!square) return;
    GetPieceView().PlayCastAnimation(square, kCastVolcano, 100);
    CSquareGrid* grid = square->GetGrid();
    // The wait is set up only when no grid is found or the grid is not busy; a busy grid gets the
    // animation without this card waiting for it.
    if (!grid || !grid->IsBusy()) WaitForAnimation(square->AnimationState());
}

namespace {

// One member that cannot cross holds back the whole group. An empty or missing group meets no
// objection.
RuleAnswer AllCrossMountains(CGroup* group) {
    if (!group) return kRuleNoObjection;
    for (CCreature* member : group->GetMembers()) {
        if (!member->CanCrossMountains()) return kRuleDeny;
    }
    return kRuleNoObjection;
}

}  // namespace

RuleAnswer CVolcano::AllowEnterFrom(CGroup* group, CSquare* /*from*/) {
    return AllCrossMountains(group);
}

RuleAnswer CVolcano::AllowExitTo(CGroup* group, CSquare* /*to*/) {
    return AllCrossMountains(group);
}

void CVolcano::OnGroupEnter(CGroup* /*group*/, CSquare* /*from*/) {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    const CSpellRef keep = CSpellRef::WhileHeld(this);
    // The next member is taken before each burn, which may kill.
    ForEachMember(square->GetGroup(), [this](CCreature* member) {
        // The burn falls on the group found on the square, member by member, 5 to each that is not
        // a monster.
        if (!member->IsMonster()) DamageMinion(5, member, true, kDamageSpell);
    });
}

// ---- The factory's table ----

std::span<const CCardClass> SquareCardClasses() {
    // The table is static because the span only points at it and must stay valid after the return.
    // Each number has to equal the one the class passes to its base constructor, as 92 does for
    // the volcano.
    static const CCardClass classes[] = {
        {77, MakeCard<CHealingSpring>},    {84, MakeCard<CSwampLand>},
        {85, MakeCard<CMountain>},         {86, MakeCard<CPlains>},
        {87, MakeCard<CInundate>},         {89, MakeCard<CForestation>},
        {90, MakeCard<CMountainPass>},     {91, MakeCard<CVoid>},
        {92, MakeCard<CVolcano>},          {142, MakeCard<CLimbo>},
        {149, MakeCard<CNullify>},         {153, MakeCard<CFoundCity>},
        {170, MakeCard<CMirage>},          {175, MakeCard<CFountainOfYouth>},
        {188, MakeCard<CStoneCircle>},     {189, MakeCard<CPartedSea>},
        {194, MakeCard<CSanctuary>},       {195, MakeCard<CKumatruLibrary>},
        {197, MakeCard<CFreeze>},          {207, MakeCard<CHauntedForest>},
        {208, MakeCard<CPrimevalForest>},  {220, MakeCard<CFaerieCircle>},
        {346, MakeCard<CWasteland>},       {684, MakeCard<CAbatement>},
    };
    return classes;
}
