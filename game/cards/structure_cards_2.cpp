// Structure cards that change the board around their structure: offers taken away, owners
// changed, recruits and terrain placed, the structure itself destroyed.
#include "game/cards/structure_cards.h"

#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/engine_effects.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/square.h"
#include "game/rules/structure.h"
#include "game/rules/terrain.h"

namespace {

CSquare* SquareOf(CSpellHost* host) { return host ? host->AsSquare() : nullptr; }

// The structure's offers go (they were this computer's buttons) and the square is redrawn.
void DropOffers(CStructure* structure, CSquare* square) {
    if (structure) structure->DeleteRecruitButtons();
    if (square) GetDuelServices().RedrawSquare(square);
}

// A terrain the card lays on each orthogonal neighbour of its square (canonical order);
// squares that refuse it keep theirs.
template <class Terrain>
void LayAround(CSpell& card, CSquare* square) {
    if (!square) return;
    for (CSquare* neighbour : square->CollectOrthogonalNeighbours()) {
        auto* terrain = new Terrain(card.GetOwner(), true);
        terrain->SetTargetSquare(neighbour);
        CastOrDrop(card, terrain, false, false, false, true);
    }
}

// A card made by the card list, cast on the creature; with `self` the card is its own source.
void CastCardOn(CSpell& creator, int id, CCreature* creature, bool visible, bool self) {
    CSpell* card = CreateSpell(id, creator.GetOwner());
    if (!card) return;
    CastOnCreature(self ? *card : creator, card, creature, visible);
}

const char* SeatWord(const CPlayer* player) {
    CDuelServices& duel = GetDuelServices();
    if (!player) return "none";
    if (player == duel.GetFirstSeat()) return "first";
    if (player == duel.GetSecondSeat()) return "second";
    return "neutral";
}

}  // namespace

// ---- Altar of Blood ----

CAltarOfBlood::CAltarOfBlood(CPlayer* owner) : CStructureCard(12, kKindAlteration, owner) {}

RuleAnswer CAltarOfBlood::CheckTargetSquare(CSpellHost* square) {
    return OwnStructureSquare(*this, square);
}

void CAltarOfBlood::Cast() {
    // The offers each computer holds differ (the opponent's used ones are never marked
    // here), so the sacrifice cannot depend on them: the cast always sacrifices.
    DropOffers(Structure(), GetTargetSquare());
    m_sacrificePending = 1;
}

void CAltarOfBlood::OnTurnStart() {
    if (m_sacrificePending) {
        if (CPlayer* owner = StructureOwner()) {
            owner->GetPool().AddPower(MANA_WILL, 2);
            owner->GetPool().AddPower(MANA_STRIFE, 2);
            GetDuelServices().UpdateManaDisplay();
        }
        m_sacrificePending = 0;
        m_recruitBlocked = 1;
    }
    ++m_turnStarts;
}

RuleAnswer CAltarOfBlood::AllowRecruiting() {
    // One refused offer a turn counts, however often the question is asked: both computers
    // then count alike.
    if (m_refusedAt == m_turnStarts) return kRuleVeto;
    m_refusedAt = m_turnStarts;
    if (m_recruitBlocked == 0) {
        m_sacrificePending = 1;
    } else {
        m_recruitBlocked = 0;
    }
    return kRuleVeto;
}

std::string CAltarOfBlood::DescribeState() {
    return "pending=" + std::to_string(m_sacrificePending) +
           " blocked=" + std::to_string(m_recruitBlocked) +
           " starts=" + std::to_string(m_turnStarts) + " refused=" + std::to_string(m_refusedAt);
}

// ---- Insurrection ----

CInsurrection::CInsurrection(CPlayer* owner) : CStructureCard(14, kKindAlteration, owner) {}

RuleAnswer CInsurrection::CheckTargetSquare(CSpellHost* square) {
    return TownSquare(square, kRuleNoObjection);
}

void CInsurrection::Cast() { DropOffers(Structure(), GetTargetSquare()); }

RuleAnswer CInsurrection::AllowRecruiting() { return kRuleVeto; }

void CInsurrection::OnGroupEnter(CGroup* /*group*/, CSquare* /*from*/) { RemoveFromPlay(); }

// ---- Change of Heart ----

CChangeOfHeart::CChangeOfHeart(CPlayer* owner) : CStructureCard(18, kKindManifestation, owner) {}

RuleAnswer CChangeOfHeart::CheckTargetSquare(CSpellHost* square) {
    CSquare* at = SquareOf(square);
    if (!at) return kRuleNoObjection;
    if (!at->HasStructureObject() || at->GetStructureKind() != kStructureTown) return kRuleVeto;
    CPlayer* neutral = GetDuelServices().GetNeutralPlayer();
    return at->GetStructure()->GetOwner() == neutral ? kRuleNoObjection : kRuleVeto;
}

void CChangeOfHeart::Cast() {
    CSquare* square = GetTargetSquare();
    CStructure* town = Structure();
    if (!square || !town) return;
    // The power is chosen on the caster's computer only, as for a town taken by a group.
    town->SetOwner(GetOwner(), true);
    KillEveryMember(square->GetGroup());
    GetDuelServices().RedrawSquare(square);
}

// ---- Oasis ----

COasis::COasis(CPlayer* owner) : CStructureCard(26, kKindAlteration, owner) {}

void COasis::Cast() { LayAround<CDesertTerrain>(*this, GetTargetSquare()); }

void COasis::RegenerationArea(CCreature* /*creature*/, int& value) { value += 1; }

// ---- New recruits: Ancient King, Warlord, Dragon's Teeth ----

void CAncientKing::Cast() {
    CCreature* king =
        CreateRecruit(GetOwner(), GetTargetSquare(), kProfessionWarrior, kNationDwarf, nullptr, -1);
    if (!king) return;
    CastOnCreature(*this, new CAddLevel(GetOwner()), king, false);
    CastCardOn(*this, 8, king, false, false);     // Veteran
    CastCardOn(*this, 300, king, true, true);     // Hero's Legacy
    GetDuelServices().AddToChatter("Ancient King", "I have returned!", 1, 1, 1);
}

void CWarlord::Cast() {
    CCreature* warlord =
        CreateRecruit(GetOwner(), GetTargetSquare(), kProfessionWarrior, kNationHuman, nullptr, -1);
    if (!warlord) return;
    warlord->SetLevel(0);
    CastCardOn(*this, 694, warlord, false, false);  // Power, twice
    CastCardOn(*this, 694, warlord, false, false);
    CastOnCreature(*this, new CAddLevel(GetOwner()), warlord, false);
    CastCardOn(*this, 214, warlord, true, true);    // Leadership
    CDuelServices& duel = GetDuelServices();
    if (GetOwner() && GetOwner() == duel.GetLocalPlayer()) {
        duel.AddToChatter("Warlord", "Follow me!", 1, 1, 1);
    }
}

void CDragonsTeeth::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    for (int i = 0; i < 2; ++i) {
        CGroup* group = square->GetGroup();
        if (group && group->CountMembers() >= CGroup::kMaxMembers) break;
        const int r = Dice().Random(11);
        CreateRecruit(GetOwner(), square, kProfessionWarrior, 1 << r, nullptr, -1);
    }
}

// ---- Citizens' Militia ----

CCitizensMilitia::CCitizensMilitia(CPlayer* owner) : CStructureCard(151, kKindAlteration, owner) {}

void CCitizensMilitia::Cast() { m_defended = StructureOwner(); }

void CCitizensMilitia::OnAfterMoves() {
    CSquare* square = GetTargetSquare();
    if (!m_defended || !square || square->HasGroup()) return;
    bool threatened = false;
    square->ForEachOrthogonalNeighbour([this, &threatened](CSquare* n) {
        for (CGroup* group : n->GetGroups()) threatened = threatened || group->GetOwner() != m_defended;
    });
    if (!threatened) return;
    m_raised = 1;
    {
        const CSpellRef keep = CSpellRef::WhileHeld(this);
        ShowCard(*this);
    }
    // The first recruit that is taken makes the group; when every one is refused, none stays.
    for (int i = 0; i < 4; ++i) {
        CCreature* militia =
            CreateRecruit(m_defended, square, kProfessionWarrior, kNationHuman, nullptr, -1);
        if (militia) militia->SetLevel(0);
    }
}

void CCitizensMilitia::OnTurnStart() {
    if (!m_raised) return;
    m_raised = 0;
    CSquare* square = GetTargetSquare();
    if (!square) return;
    CGroup* group = square->GetGroup();
    if (group && group->GetOwner() == m_defended) KillEveryMember(group);
    CDuelServices& duel = GetDuelServices();
    duel.RedrawSquare(square);
    for (CSquare* n : square->CollectOrthogonalNeighbours()) duel.RedrawSquare(n);
}

void CCitizensMilitia::OnStructureOwnerChanged() { RemoveFromPlay(); }

std::string CCitizensMilitia::DescribeState() {
    return std::string("defended=") + SeatWord(m_defended) + " raised=" + std::to_string(m_raised);
}

// ---- Ill Winds ----

CIllWinds::CIllWinds(CPlayer* owner) : CStructureCard(209, kKindAlteration, owner) {}

void CIllWinds::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    for (CSquare* neighbour : square->CollectOrthogonalNeighbours()) {
        auto* effect = new CEffect28(GetOwner());
        effect->SetVisible(true);
        effect->SetTargetSquare(neighbour);
        const CSpellRef held(effect);
        // Only the effects a square took are kept (and later taken out of play).
        if (CastOrDrop(*this, effect, true, false, false, true)) m_effects.push_back(held);
    }
}

void CIllWinds::ClearAttached() {
    CStructureCard::ClearAttached();
    std::vector<CSpellRef> effects;
    effects.swap(m_effects);
    if (GetDuelServices().IsDuelEnding()) return;
    for (const CSpellRef& effect : effects) {
        // Only its own effects still in force: one that already left, beside another card's
        // effect on the same square, is not taken out a second time.
        if (HoldsThisSpellInForce(effect->GetTargetSquare(), effect.Get())) effect->RemoveFromPlay();
    }
}

std::vector<CSpell*> CIllWinds::GetEffects() const {
    std::vector<CSpell*> out;
    for (const CSpellRef& effect : m_effects) out.push_back(effect.Get());
    return out;
}

// ---- Bleak Isle ----

namespace {
constexpr const char* kWaterWalking = "Water-Walking";
constexpr const char* kWaterWalkingText =
    "Since it comes from a Bleak Isle, recruit can cross water terrain.";
}  // namespace

CBleakIsle::CBleakIsle(CPlayer* owner) : CStructureCard(210, kKindAlteration, owner) {}

RuleAnswer CBleakIsle::CheckTargetSquare(CSpellHost* square) {
    return TownSquare(square, kRuleNoObjection);
}

void CBleakIsle::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    LayAround<CWaterTerrain>(*this, square);
    if (!square->HasGroup()) return;
    CSpell* breathing = CreateSpell(83, GetOwner());  // Water Breathing, for the group there
    if (!breathing) return;
    breathing->SetName(kWaterWalking);
    breathing->SetDescription(kWaterWalkingText);
    breathing->SetVisible(true);
    breathing->SetTargetSquare(square);
    CastOrDrop(*this, breathing, true, true, false, true);
}

void CBleakIsle::OnRecruitCreated(CCreature* creature) {
    auto* walking = new CEffect27(GetOwner());
    walking->SetName(kWaterWalking);
    walking->SetDescription(kWaterWalkingText);
    CastOnCreature(*this, walking, creature, true);
    CastOnCreature(*this, new CEffect17(GetOwner(), -1), creature, false);
}

// ---- Gogar's Wrath ----

CGogarsWrath::CGogarsWrath(CPlayer* owner) : CStructureCard(221, kKindManifestation, owner) {}

RuleAnswer CGogarsWrath::CheckTargetSquare(CSpellHost* square) {
    return TownSquare(square, kRuleVeto);
}

void CGogarsWrath::Cast() {
    CSquare* square = GetTargetSquare();
    if (!square) return;
    CDuelServices& duel = GetDuelServices();
    if (duel.CreatureBarShows(square)) duel.HideCreatureBarGroup(square);
    CStructure* structure = Structure();
    if (!structure) return;
    if (duel.GetOpenStructurePanel() == structure) {
        // A bounded wait that a quit ends; the panel is forgotten whatever came of it, since
        // the town goes on both computers alike.
        duel.CloseStructurePanel(kPanelWaitMs);
        duel.ForgetStructurePanel();
    }
    auto* plain = new CPlainTerrain(GetOwner());
    plain->SetTargetSquare(square);
    CastOrDrop(*this, plain, true, true, false, true);
    if (square->GetStructureKind() != kStructureTown || square->GetStructure() != structure) return;

    CPlayer* owner = structure->GetOwner();
    // The structure goes first, so the recheck of the square's structure cards that the
    // owner's loss brings finds it gone.
    square->SetStructure(nullptr, kStructureNone);
    if (owner) {
        owner->RemoveStructure(square);
    } else {
        duel.RecheckAttachedSpells(square, nullptr, kTargetStructure);
    }
    duel.RedrawSquare(square);
    ForEachMember(square->GetGroup(), [](CCreature* member) { KillCreature(member); });
}
