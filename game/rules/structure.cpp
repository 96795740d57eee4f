/*
 * Keeps a structure's owner, recruit offers and mana production, and turns recruits into creatures
 * on the board. UpdateRecruits counts a delay down and has AddRecruits fill the offers, while
 * SetOwner clears them, moves the square between the players and restarts the delay. Rates,
 * delays, income and permissions start from stored values and pass through the square's rule
 * questions, so spells can change them without touching the fields. CreateRecruit is the common
 * path by which a creature is made and put into a group, and HoldRefusedCreature takes those that
 * no group accepts.
 */
#include "game/rules/structure.h"

#include <algorithm>

#include "common/deck.h"
#include "game/rules/board_types.h"
#include "game/rules/duel_services.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"

namespace {

int g_liveStructures = 0;

// Accepts exactly one of the six powers. Zero is not a power, which is how a dialog closed without
// a choice is told apart.
bool IsPowerBit(int bit) {
    return bit == MANA_ORDER || bit == MANA_STRIFE || bit == MANA_CLARITY ||
           bit == MANA_MYSTERY || bit == MANA_WILL || bit == MANA_WORLD;
}

int LocalDeckNation() {
    CDeck* deck = GetDuelServices().GetDeck();
    return deck ? deck->GetRecruitKind() : CDeck().GetRecruitKind();
}

}  // namespace

// ---- CStructure ----

CStructure::CStructure(CSquare* square, const plat::Rect& panel, std::string picturePath,
                       int picture1, int picture2)
    : m_square(square),
      m_picturePath(std::move(picturePath)),
      m_panel(panel),
      m_picture1(picture1),
      m_picture2(picture2) {
    ++g_liveStructures;
}

CStructure::~CStructure() { --g_liveStructures; }

int CStructure::GetLiveCount() { return g_liveStructures; }

// The second picture shows only on the owner's own computer, while an unused offer is left. The
// test for a null owner keeps a neutral structure from matching.
int CStructure::GetBoardPicture() {
    const bool offering = CountAvailableRecruits() >= 1 && m_owner &&
                          m_owner == GetDuelServices().GetLocalPlayer();
    return offering ? m_picture2 : m_picture1;
}

// Used offers go first, which frees their slots even in a structure without an owner. Then a
// stored delay of 3, with no spell changing it, goes 2, 1, 0 over three calls, and the third adds
// an offer and reloads the delay.
void CStructure::UpdateRecruits() {
    m_offers.erase(std::remove_if(m_offers.begin(), m_offers.end(),
                                  [](const auto& offer) { return offer->IsUsed(); }),
                   m_offers.end());
    if (!m_owner) return;
    if (GetRecruitDelay() > 0) --m_delay;
    // Asked again because the stored delay may just have dropped. The decrement works on the
    // stored value but the test on the adjusted one, so a spell can bring the offer forward or
    // hold it back.
    if (GetRecruitDelay() <= 0) {
        int count = 1;
        if (m_square) m_square->QueryOut(kCodeRecruitCount, count);
        AddRecruits(count, true, -1);
        m_delay = GetRecruitRate();
    }
}

// Setting the same owner again changes nothing and keeps the offers. Otherwise the offers are
// dropped, the old owner gives up the square, the change is counted, and only then is the new
// owner stored. If the local player loses the structure to the remote one, the counts are -1 for
// the local side and +1 for the remote side.
void CStructure::SetOwner(CPlayer* newOwner, bool askHouse) {
    if (newOwner == m_owner) return;
    DeleteRecruitButtons();
    CPlayer* old = m_owner;
    if (old) old->RemoveStructure(m_square);

    CDuelServices& duel = GetDuelServices();
    CPlayer* local = duel.GetLocalPlayer();
    CPlayer* remote = duel.GetRemotePlayer();
    if (old && old == local) {
        duel.CountStructureChange(-1, true);
    } else if (newOwner && newOwner == local) {
        duel.CountStructureChange(1, true);
        // Without askHouse the production set earlier stays as it is. While the choice is being
        // made, m_owner is still the old owner.
        if (askHouse) {
            const int choice = duel.ChooseMana(this);
            SetHouse(choice);
            // A dialog closed without a choice leaves the structure producing nothing.
            if (IsPowerBit(choice)) {
                // The chosen power is also paid once at the moment of capture, apart from the
                // income the structure gives later.
                local->GetPool().AddPower(choice, 1);
                duel.UpdateManaDisplay();
            }
        }
    }
    if (old && old == remote) {
        duel.CountStructureChange(-1, false);
    } else if (newOwner && newOwner == remote) {
        duel.CountStructureChange(1, false);
    }

    m_owner = newOwner;
    if (newOwner) {
        newOwner->AddStructure(m_square);
        // A new owner waits a full interval, whatever was left of the old countdown.
        m_delay = GetRecruitRate();
    }
    if (!m_square) return;
    // The group on the square hears of the capture before the square does. Both questions come
    // after the new owner is stored, and their answers are not used.
    if (CGroup* group = m_square->GetGroup()) {
        if (CSpellHost* host = GetPieceServices().GroupHost(group)) {
            host->Query(kCodeStructureCaptured);
        }
    }
    m_square->Query(kCodeStructureOwnerChanged);
}

// Production is cleared first, so a structure yields one unit of a single power at most. Any other
// value is stored but produces nothing.
void CStructure::SetHouse(int powerBit) {
    m_producedPower = powerBit;
    m_production.Clear();
    if (IsPowerBit(powerBit)) m_production.AddPower(powerBit, 1);
}

// Stops when the offers are full or count is used up: with one slot free and count 3, one offer is
// added and the rest is dropped. A nation of -1 starts from the deck's recruit kind, which the
// square's spells may replace, and is worked out afresh for each offer.
void CStructure::AddRecruits(int count, bool redraw, int nation) {
    CDuelServices& duel = GetDuelServices();
    while (GetOfferCount() < kMaxRecruits && count > 0) {
        int kind = nation;
        if (kind == -1) {
            kind = LocalDeckNation();
            if (m_square) m_square->QueryOut(kCodeRecruitKind, kind);
        }
        // Asked before each offer; a refusal ends the call at once, also skipping the redraw
        // below.
        if (m_square && !RulePasses(m_square->Query(kCodeAllowRecruiting))) return;
        m_offers.push_back(
            std::make_unique<CRecruitOffer>(kind, duel.MakeRecruitButton(this, kind)));
        --count;
    }
    if (redraw && m_owner && m_owner == duel.GetLocalPlayer() && m_square) {
        duel.RedrawSquare(m_square);
    }
}

int CStructure::GetIncome(int powerBit) {
    if (m_square && !RulePasses(m_square->Query(kCodeAllowIncome))) return 0;
    int amount = m_production.GetPower(powerBit);
    int bit = powerBit;
    // The question takes both values by reference. The power goes in as a copy, and only the
    // amount is returned.
    if (m_square) m_square->QueryAB3(kCodeIncomeChange, amount, bit);
    return amount;
}

int CStructure::GetRecruitDelay() {
    int delay = m_delay;
    if (m_square) m_square->QueryOut(kCodeRecruitDelay, delay);
    return delay;
}

int CStructure::GetRecruitRate() {
    int rate = m_rate;
    if (m_square) m_square->QueryOut(kCodeRecruitRate, rate);
    // However far spells lower the rate, it stays at least 1, which means an offer at every
    // update.
    return std::max(rate, 1);
}

int CStructure::CountAvailableRecruits() const {
    return static_cast<int>(std::count_if(m_offers.begin(), m_offers.end(),
                                          [](const auto& offer) { return !offer->IsUsed(); }));
}

// Four buttons to a row, the second row above the first: 0 is at (577, 459), 3 at (739, 459), 4 at
// (577, 395).
plat::Point CStructure::RecruitButtonPlace(int i) {
    const int column = i < 4 ? i : i - 4;
    return {577 + 54 * column, i < 4 ? 459 : 395};
}

void CStructure::LayoutRecruitButtons() {
    int placed = 0;
    // Nations are single bits, so doubling steps through them and the buttons end up grouped by
    // nation. An offer without a button still takes up a place.
    for (int nation = kNationCyclops; nation <= kNationVision; nation <<= 1) {
        for (const auto& offer : m_offers) {
            if (offer->GetNation() != nation) continue;
            const plat::Point at = RecruitButtonPlace(placed++);
            if (CRecruitView* button = offer->GetButton()) button->Show(at.x, at.y);
        }
    }
}

void CStructure::HideRecruitButtons() {
    for (const auto& offer : m_offers) {
        if (CRecruitView* button = offer->GetButton()) button->Hide();
    }
}

// Passes ownership to the caller, so dropping the result deletes the offer. An offer not held here
// gives null and leaves the list alone.
std::unique_ptr<CRecruitOffer> CStructure::RemoveRecruitButton(CRecruitOffer* offer) {
    auto it = std::find_if(m_offers.begin(), m_offers.end(),
                           [offer](const auto& held) { return held.get() == offer; });
    if (it == m_offers.end()) return nullptr;
    std::unique_ptr<CRecruitOffer> taken = std::move(*it);
    m_offers.erase(it);
    return taken;
}

void CStructure::DeleteRecruitButtons() { m_offers.clear(); }

// Leaves the offers alone; the creature joins the group on the square, or a new one if there is
// none.
CCreature* CStructure::MakeRecruit(int profession, int nation) {
    return CreateRecruit(m_owner, m_square, profession, nation, nullptr, -1);
}

bool CStructure::OrderRecruit(int profession, int nation) {
    return GetDuelServices().QueueRecruitOrder(this, profession, nation);
}

void CStructure::CancelFactoryOrder(int profession, int nation) {
    GetDuelServices().CancelRecruitOrder(this, profession, nation);
}

// For a structure without an owner, a group that belongs to a player counts as an enemy.
bool CStructure::IsOccupiedByEnemy() {
    if (!m_square || !m_square->HasGroup()) return false;
    return GetPieceServices().GetGroupOwner(m_square->GetGroup()) != m_owner;
}

// ---- CTownStructure ----

CTownStructure::CTownStructure(CSquare* square, const plat::Rect& panel, std::string townPicture,
                               int picture1, int picture2)
    : CStructure(square, panel, std::move(townPicture), picture1, picture2) {
    SetPanelPicture("sidebars\\towns\\TownBar.bmp");
}

// The base update runs first, for the old owner. If another player's group then stands here, the
// town changes hands and an offer just added is lost with the others.
void CTownStructure::UpdateRecruits() {
    CStructure::UpdateRecruits();
    if (!m_square || !m_square->HasGroup()) return;
    CPlayer* holder = GetPieceServices().GetGroupOwner(m_square->GetGroup());
    if (holder && holder != m_owner) {
        SetOwner(holder, true);
        GetDuelServices().RedrawSquare(m_square);
    }
}

void CTownStructure::SetOwner(CPlayer* newOwner, bool askHouse) {
    // Tested here as well as in the base, so that an unchanged owner causes no picture change or
    // repaint.
    if (newOwner == m_owner) return;
    CStructure::SetOwner(newOwner, askHouse);
    int picture1 = 0;
    int picture2 = 0;
    TownPicturesFor(newOwner, picture1, picture2);
    SetPictures(picture1, picture2);
    CDuelServices& duel = GetDuelServices();
    if (newOwner && newOwner == duel.GetLocalPlayer()) duel.RepaintNow();
}

// Colours follow the seat, not local or remote, so both computers pick the same pair. Without an
// owner the neutral pair stays.
void TownPicturesFor(const CPlayer* owner, int& picture1, int& picture2) {
    CDuelServices& duel = GetDuelServices();
    const int* pictures = CTownStructure::kNeutralPictures;
    if (owner && owner == duel.GetFirstSeat()) pictures = CTownStructure::kFirstSeatPictures;
    if (owner && owner == duel.GetSecondSeat()) pictures = CTownStructure::kSecondSeatPictures;
    picture1 = pictures[0];
    picture2 = pictures[1];
}

// ---- Recruits ----

void RecruitValuesFor(int profession, int nation, int& handDamage, int& missileDamage,
                      int& armor, int& hitPoints) {
    // A Cyclops warrior gets hand damage 2, armor 1 and 9 hit points; an archer of a nation
    // outside the sturdy three gets missile damage 2 and 7 hit points. An unarmed recruit has no
    // damage or armor.
    handDamage = profession == kProfessionWarrior ? 2 : 0;
    armor = profession == kProfessionWarrior ? 1 : 0;
    missileDamage = profession == kProfessionArcher ? 2 : 0;
    const bool sturdy =
        nation == kNationMisfit || nation == kNationCyclops || nation == kNationGargoyle;
    hitPoints = sturdy ? 9 : 7;
}

// Returns the creature once it has joined a group, or straight away when there is no square to
// place it on. Null means an unknown profession, a failed creation or a refusal. An empty square
// gets a new group, which is remembered so that a failure can undo it.
CCreature* CreateRecruit(CPlayer* owner, CSquare* square, int profession, int nation,
                         CGroup* group, int index) {
    if (profession != kProfessionWarrior && profession != kProfessionUnarmed &&
        profession != kProfessionArcher) {
        return nullptr;
    }
    CPieceServices& pieces = GetPieceServices();
    CDuelServices& duel = GetDuelServices();

    CRecruitValues values;
    values.owner = owner;
    values.profession = profession;
    values.nation = nation;
    RecruitValuesFor(profession, nation, values.handDamage, values.missileDamage, values.armor,
                     values.hitPoints);

    CGroup* newGroup = nullptr;
    if (!group && square) {
        group = square->GetGroup();
        if (!group) {
            group = newGroup = pieces.NewGroup(owner, square);
            if (newGroup) square->AddGroup(newGroup);
        }
    }
    values.group = group;
    CCreature* creature = pieces.MakeRecruit(values);
    // A group made for a recruit that never joined it must not stay on the board.
    auto dropNewGroup = [&] {
        // Only a group made in this call and still empty is removed; one that was already there is
        // never touched. It leaves the square first, then its owner.
        if (!newGroup || pieces.CountMembers(newGroup) != 0) return;
        if (square) square->RemoveGroup(newGroup);
        if (owner) {
            owner->RemoveGroup(newGroup);
            owner->RetireGroup(newGroup);
        }
    };
    if (!creature) {
        dropNewGroup();
        return nullptr;
    }
    if (!square) return creature;

    square->QueryA(kCodeRecruitCreated, creature);
    CSpellHost* groupHost = group ? pieces.GroupHost(group) : nullptr;
    // The second question is asked only if the first passes. A group without a spell host has no
    // rules to ask and accepts.
    bool joins = group && (!groupHost || (RulePasses(groupHost->QueryA(kCodeAllowShare, creature)) &&
                                          RulePasses(groupHost->QueryA(kCodeAllowJoin, creature))));
    // A full group takes no recruit: checked before the recruit is trained.
    joins = joins && pieces.CountMembers(group) < 8;
    if (joins) {
        if (CSpell* effect = pieces.MakeTrainingEffect(nation, owner)) {
            effect->SetTarget(pieces.CreatureHost(creature));
            effect->SetTargetSquare(square);
            effect->SetVisible(false);
            // A training effect that was not cast is discarded here, but the recruit still goes on
            // to join.
            if (!duel.CastHelperSpell(nullptr, effect, false, false, false, false)) {
                DiscardSpell(effect);
            }
        }
        // The group itself can still refuse, after the training has been cast; the creature then
        // goes the way of the refused ones below.
        joins = pieces.AddMember(group, creature, index);
    }
    if (joins) {
        pieces.ApplyMemberEffects(group);
        pieces.ShareGroupSpells(group);
        if (duel.GetSelectedSquare() == square) duel.ShowSquareOnBar(square);
        pieces.RedrawGroup(group);
        return creature;
    }

    HoldRefusedCreature(owner, creature);
    dropNewGroup();
    return nullptr;
}

// A refused creature is not deleted but handed to its owner to hold. Its attached spells are
// marked, reported to their casters as removed and lose their target, so they no longer point at
// it.
void HoldRefusedCreature(CPlayer* owner, CCreature* creature) {
    if (!creature) return;
    CPieceServices& pieces = GetPieceServices();
    if (owner) owner->AddCreatureHolder(creature);
    if (CSpellHost* host = pieces.CreatureHost(creature)) {
        for (CSpellList* n = host->GetAttachedHead(); n; n = n->GetNext()) {
            CSpell* spell = n->GetSpell();
            if (!spell) continue;
            // Marked rather than unlinked here, because the loop still needs this node to reach
            // the next one.
            n->SetMark(true);
            if (CPlayer* caster = spell->GetOwner()) {
                GetDuelServices().MarkSpellRemoved(caster, spell);
            }
            spell->SetTarget(nullptr);
        }
    }
}
