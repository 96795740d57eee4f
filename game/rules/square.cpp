/*
 * Keeps the state of one board square: the groups standing on it, its structure, its attached
 * spells, and the highlight, arrow and move-target marks. A group's step passes through MoveGroup,
 * which re-checks the rules and puts it on the destination, where it may stack with others;
 * HandleGroupsMerge then settles such a stack by joining two groups or sending one away. Spells
 * are tested by IsValidTarget, which also records the target, and attached by CastSpellHere. Rule
 * questions and value broadcasts combine the square's own spells with the game-wide ones, so the
 * movement and casting checks obey both.
 */
#include "game/rules/square.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/deck.h"
#include "common/log.h"
#include "game/rules/board_random.h"
#include "game/rules/duel_services.h"
#include "game/rules/global_spells.h"
#include "game/rules/piece_services.h"
#include "game/rules/piece_view.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

namespace {

bool Passes(RuleAnswer answer) { return RulePasses(answer); }

// Fetched anew for each question, and may be null; callers then use the square's own spells alone.
CGlobalSpells* GameWide() { return GetDuelServices().GetGlobalSpells(); }

// A group's own rule questions; a group without a host (no group code) objects to nothing.
RuleAnswer GroupAskA3(CGroup* group, RuleCode code, CSpellHost* a) {
    CSpellHost* host = GetPieceServices().GroupHost(group);
    return host ? host->QueryA3(code, a) : kRuleNoObjection;
}

RuleAnswer GroupAskA(CGroup* group, RuleCode code, CCreature* a) {
    CSpellHost* host = GetPieceServices().GroupHost(group);
    return host ? host->QueryA(code, a) : kRuleNoObjection;
}

// Null for a group without members; the member list is a fresh copy, so the pointer taken from it
// outlives the list.
CCreature* FirstMember(CGroup* group) {
    std::vector<CCreature*> members = GetPieceServices().GetMembers(group);
    return members.empty() ? nullptr : members.front();
}

// Looks at the first member only; the merge tests combine it with IsMonsterGroup.
bool FirstMemberIsMonster(CGroup* group) {
    CCreature* first = FirstMember(group);
    return first && GetPieceServices().IsMonster(first);
}

// A group that has not moved has equal origin and destination, so there is no step to animate.
bool RecordsStep(CGroup* group) {
    CPieceServices& pieces = GetPieceServices();
    return pieces.GetMotionOrigin(group) != pieces.GetMotionDestination(group);
}

// Two groups may become one: room for both, no monsters, and the keeper lets the other's
// first member share.
bool CanMerge(CGroup* keeper, CGroup* other) {
    // The limit is 8 members together: 5 and 3 may join, 5 and 4 may not. Only the keeper is asked
    // about sharing, so the order of the arguments matters.
    CPieceServices& pieces = GetPieceServices();
    return pieces.GetGroupOwner(keeper) == pieces.GetGroupOwner(other) &&
           pieces.CountMembers(keeper) + pieces.CountMembers(other) <= 8 &&
           !pieces.IsMonsterGroup(keeper) && !pieces.IsMonsterGroup(other) &&
           !FirstMemberIsMonster(keeper) && !FirstMemberIsMonster(other) &&
           Passes(GroupAskA(keeper, kCodeAllowShare, FirstMember(other)));
}

// The group's address as a decimal number, used only to tell groups apart in the log.
std::string GroupLabel(const CGroup* group) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(group));
}

}  // namespace

CSquare::CSquare(CSquareGrid* grid) : m_grid(grid) {}

// The structure is destroyed while the attached spells still exist, then the chain is taken off
// the square and destroyed. Groups are plain pointers here and are left alone.
CSquare::~CSquare() {
    m_structure.reset();
    if (CSpellList* attached = TakeAttached()) attached->DeleteAll();
}

// ---- Neighbours ----

CSquare* CSquare::Neighbour(int dx, int dy) const {
    // Null both for a step over the edge and for a grid entry that is not on the board, so callers
    // need only one test.
    if (!m_grid || !IsOnBoard()) return nullptr;
    CSquare* square = m_grid->GetSquare(m_x + dx, m_y + dy);
    return square && square->IsOnBoard() ? square : nullptr;
}

void CSquare::ForEachOrthogonalNeighbour(const std::function<void(CSquare*)>& visit) {
    // The signs flip with the local seat, so the two computers visit in mirrored order: (0,1),
    // (0,-1), (-1,0), (1,0) for the first seat and (0,-1), (0,1), (1,0), (-1,0) for the other.
    // Work whose result depends on visiting order relies on this.
    const int d = GetDuelServices().IsLocalFirstSeat() ? 1 : -1;
    for (auto [dx, dy] : {std::pair{0, d}, std::pair{0, -d}, std::pair{-d, 0}, std::pair{d, 0}}) {
        if (CSquare* square = Neighbour(dx, dy)) visit(square);
    }
}

std::vector<CSquare*> CSquare::CollectOrthogonalNeighbours() {
    std::vector<CSquare*> out;
    ForEachOrthogonalNeighbour([&out](CSquare* square) { out.push_back(square); });
    return out;
}

void CSquare::ForEachNeighbour(const std::function<void(CSquare*)>& visit, bool includeSelf,
                               const CPlayer* seat) {
    if (!IsOnBoard()) return;
    // The seat serves only as a switch: with one given, the order is mirrored on the computer that
    // is not the first seat; with null, the plain local order is used on both. Which player it is
    // makes no difference.
    const int d = seat && !GetDuelServices().IsLocalFirstSeat() ? -1 : 1;
    auto at = [&](int dx, int dy) {
        if (CSquare* square = Neighbour(dx, dy)) visit(square);
    };
    at(-d, -d);
    at(-d, 0);
    at(0, -d);
    at(-d, d);
    // The square itself comes in the middle, after four neighbours, so mirroring the directions
    // leaves its place in the order unchanged.
    if (includeSelf) visit(this);
    at(d, -d);
    at(0, d);
    at(d, 0);
    at(d, d);
}

std::vector<CSquare*> CSquare::CollectNeighbours(bool includeSelf, const CPlayer* seat) {
    std::vector<CSquare*> out;
    ForEachNeighbour([&out](CSquare* square) { out.push_back(square); }, includeSelf, seat);
    return out;
}

// Diagonal squares do not count, nor does the square itself.
bool CSquare::IsAdjacent(const CSquare* other) {
    if (!other) return false;
    const std::vector<CSquare*> around = CollectOrthogonalNeighbours();
    return std::find(around.begin(), around.end(), other) != around.end();
}

CSquare* CSquare::PickNeighbour(const std::vector<CSquare*>& collected, bool canonical, int dx,
                                int dy) {
    // A canonical direction is given as the first seat sees it, so the other seat turns it round:
    // forward (0,-1) becomes (0,1) there.
    if (canonical && !GetDuelServices().IsLocalFirstSeat()) {
        dx = -dx;
        dy = -dy;
    }
    CSquare* square = Neighbour(dx, dy);
    // A real neighbour that the caller's list lacks also gives null, so a filtered list restricts
    // the answer.
    if (!square || std::find(collected.begin(), collected.end(), square) == collected.end()) {
        return nullptr;
    }
    return square;
}

CSquare* CSquare::GetForwardNeighbour(const std::vector<CSquare*>& collected, bool canonical) {
    return PickNeighbour(collected, canonical, 0, -1);
}

CSquare* CSquare::GetRightNeighbour(const std::vector<CSquare*>& collected, bool canonical) {
    return PickNeighbour(collected, canonical, 1, 0);
}

CSquare* CSquare::GetBackNeighbour(const std::vector<CSquare*>& collected, bool canonical) {
    return PickNeighbour(collected, canonical, 0, 1);
}

CSquare* CSquare::GetLeftNeighbour(const std::vector<CSquare*>& collected, bool canonical) {
    return PickNeighbour(collected, canonical, -1, 0);
}

// ---- Groups ----

CGroup* CSquare::GetStrongestGroup() {
    // The first comparison is against null, so Stronger has to accept an empty first argument. An
    // empty square gives null.
    CGroup* winner = nullptr;
    for (CGroup* group : m_groups) winner = GetPieceServices().Stronger(winner, group);
    return winner;
}

// Does not take the group off its former square; the caller does that, and must not add a group
// twice, since no duplicate test is made.
void CSquare::AddGroup(CGroup* group) {
    if (!group) return;
    m_groups.push_back(group);
    GetPieceServices().SetGroupSquare(group, this);
}

void CSquare::RemoveGroup(CGroup* group) {
    GetDuelServices().HideCreatureBarGroup(this);
    // Must come before the erase: the highlight is cleared through the territory of the group
    // standing here, which cannot be found once the group is off the list.
    HighlightNeighbours(0, true);
    auto it = std::find(m_groups.begin(), m_groups.end(), group);
    if (it != m_groups.end()) m_groups.erase(it);
    // With no target this only takes back the arrow leading out of the square.
    UpdateArrows(nullptr);
}

// Drops the pointer from the list and does nothing else: bar, highlight and arrows stay as they
// are, unlike in RemoveGroup.
void CSquare::ForgetGroup(CGroup* group) {
    m_groups.erase(std::remove(m_groups.begin(), m_groups.end(), group), m_groups.end());
}

// A dry test of whether this square's group could stand on the other square; it moves nothing.
// Staying put is allowed even without a group. Both groups must agree to share, while ownership is
// not compared here.
bool CSquare::CanGroupsShare(CSquare* to) {
    if (to == this) return true;
    if (!HasGroup() || !to) return false;
    CGroup* g = GetGroup();
    if (!Passes(GroupAskA3(g, kCodeAllowEnter, to))) return false;
    if (!Passes(QueryAB2(kCodeAllowExitTo, g, to))) return false;
    if (!Passes(to->QueryAB2(kCodeAllowEnterFrom, g, this))) return false;
    if (FirstMemberIsMonster(g) && to->HasStructureObject()) return false;
    if (!to->HasGroup()) return true;
    CGroup* h = to->GetGroup();
    if (FirstMemberIsMonster(h)) return false;
    if (!Passes(GroupAskA(g, kCodeAllowShare, FirstMember(h)))) return false;
    if (!Passes(GroupAskA(h, kCodeAllowShare, FirstMember(g)))) return false;
    CPieceServices& pieces = GetPieceServices();
    // The same limit of 8 as in CanMerge: 4 and 4 pass, 4 and 5 do not.
    return pieces.CountMembers(g) + pieces.CountMembers(h) < 9;
}

bool CSquare::MoveGroup(CGroup* group) {
    QM_Misc::Log("CSquare::MoveGroup " + GroupLabel(group), 6);
    CPieceServices& pieces = GetPieceServices();
    CSquare* destination = pieces.GetMotionDestination(group);
    // A step to nowhere, or back to where it began, is ended quietly, without the bounce shown for
    // a refusal.
    if (!destination || destination == pieces.GetMotionOrigin(group)) {
        pieces.StopMotion(group);
        return false;
    }
    CPlayer* owner = pieces.GetGroupOwner(group);
    // The rules are asked again at the moment of moving, since spells or groups may have changed
    // after the step was chosen. The member limit is not tested: the group may overfill the square
    // for a while, and HandleGroupsMerge sorts that out.
    const bool refused =
        (destination->HasGroup() && pieces.GetGroupOwner(destination->GetGroup()) != owner) ||
        (destination->HasStructureObject() && FirstMemberIsMonster(group)) ||
        !Passes(QueryAB2(kCodeAllowExitTo, group, destination)) ||
        !Passes(destination->QueryAB2(kCodeAllowEnterFrom, group, this)) ||
        !Passes(GroupAskA3(group, kCodeAllowEnter, destination));
    if (refused) {
        pieces.DoBounceAnimation(group);
        return false;
    }
    // AddGroup points the group at its new square and RemoveGroup does not touch that link, so the
    // group keeps the right square after both calls.
    destination->AddGroup(group);
    RemoveGroup(group);
    CDuelServices& duel = GetDuelServices();
    if (duel.CreatureBarShows(this)) {
        duel.HideCreatureBarGroup(this);
    } else if (duel.CreatureBarShows(destination)) {
        duel.ShowSquareOnBar(this);
    }
    return true;
}

// Settles at most one pair of groups per call. True means that another settling is due; false
// means that nothing more is to be done or that no place was found for the loser.
bool CSquare::HandleGroupsMerge() {
    QM_Misc::Log("CSquare::HandleGroupsMerge()", 6);
    CPieceServices& pieces = GetPieceServices();
    // A group that died on the way leaves nothing to settle.
    if (m_groups.empty()) return false;
    if (m_groups.size() < 2) {
        // A lone group needs no settling, but its step has not been shown yet.
        CGroup* only = m_groups.front();
        if (RecordsStep(only)) {
            QM_Misc::Log("HandleGroupsMerge: pre-AnimateMove < 2", 6);
            pieces.AnimateMovement(only);
            QM_Misc::Log("HandleGroupsMerge: post-AnimateMove < 2", 6);
        }
        return false;
    }
    CGroup* winner = nullptr;
    CGroup* loser = nullptr;
    // With three or more, the strongest is paired with the strongest of the rest. For strengths 9,
    // 6 and 2, the 9 and the 6 are settled first and the 2 waits for the next call.
    if (m_groups.size() == 2) {
        winner = pieces.Stronger(m_groups[0], m_groups[1]);
        loser = winner == m_groups[0] ? m_groups[1] : m_groups[0];
    } else {
        winner = GetStrongestGroup();
        for (CGroup* group : m_groups) {
            if (group != winner) loser = pieces.Stronger(loser, group);
        }
    }
    if (!winner || !loser) return false;
    // A refused step puts its group back on its origin and an entry may empty a group, so
    // after each step both groups must still stand here; otherwise the square settles again
    // with those that do.
    auto bothStandHere = [this, &pieces, winner, loser] {
        for (CGroup* group : {winner, loser}) {
            if (pieces.GetGroupSquare(group) != this ||
                std::find(m_groups.begin(), m_groups.end(), group) == m_groups.end()) {
                return false;
            }
        }
        return true;
    };
    // The winner's step is played before the merge test, because arriving can change or empty the
    // group and the test must see the result.
    if (RecordsStep(winner)) {
        pieces.AnimateMovement(winner);
        if (!bothStandHere()) {
            QM_Misc::Log("Finished CSquare::HandleGroupsMerge()", 6);
            return true;
        }
    }

    if (CanMerge(winner, loser)) {
        if (RecordsStep(loser)) {
            pieces.AnimateMovement(loser);
            if (!bothStandHere()) {
                pieces.StopMotion(winner);
                QM_Misc::Log("Finished CSquare::HandleGroupsMerge()", 6);
                return true;
            }
        }
        // When the join fails, control falls through and the loser is sent away like a group that
        // could not merge.
        if (pieces.Merge(loser, winner)) {
            RemoveGroup(loser);
            // The owner is read before the loser is handed over, and the loser is not used after
            // RetireGroup.
            if (CPlayer* owner = pieces.GetGroupOwner(loser)) {
                owner->RemoveGroup(loser);
                owner->RetireGroup(loser);
            }
            pieces.StopMotion(winner);
            QM_Misc::Log("Finished CSquare::HandleGroupsMerge()", 6);
            return true;
        }
    }
    // A loser that stepped in goes back to where it came from. One that was already standing here
    // has no other origin and must be given a new square below.
    CSquare* origin = pieces.GetMotionOrigin(loser);
    if (origin && origin != this) {
        origin->AddGroup(loser);
        pieces.DoBounceAnimation(loser);
        RemoveGroup(loser);
        pieces.StopMotion(winner);
        QM_Misc::Log("Finished CSquare::HandleGroupsMerge()", 6);
        return true;
    }
    CSquare* target = FindBounceSquare(loser);
    if (!target) return false;
    // The displaced group makes an ordinary step, so entering the target can still be refused or
    // empty it; hence the check of where it ended up.
    pieces.SetDestination(loser, target);
    pieces.AnimateMovement(loser);
    // Another settling is due only when the group really arrived beside another group.
    return pieces.GetGroupSquare(loser) == target && target->m_groups.size() >= 2;
}

// Repeats the exit, entry and monster tests of a normal step, then for an occupied square those of
// CanMerge with the group standing there as keeper. A square is therefore chosen only if the two
// groups could join.
bool CSquare::TakesBouncedGroup(CGroup* group, CSquare* from) {
    CPieceServices& pieces = GetPieceServices();
    if (HasStructureObject() && FirstMemberIsMonster(group)) return false;
    if (!Passes(from->QueryAB2(kCodeAllowExitTo, group, this))) return false;
    if (!Passes(QueryAB2(kCodeAllowEnterFrom, group, from))) return false;
    if (!Passes(GroupAskA3(group, kCodeAllowEnter, this))) return false;
    if (!HasGroup()) return true;
    CGroup* holder = GetGroup();
    return pieces.GetGroupOwner(holder) == pieces.GetGroupOwner(group) &&
           pieces.CountMembers(holder) + pieces.CountMembers(group) <= 8 &&
           !pieces.IsMonsterGroup(holder) && !pieces.IsMonsterGroup(group) &&
           !FirstMemberIsMonster(holder) && !FirstMemberIsMonster(group) &&
           Passes(GroupAskA(holder, kCodeAllowShare, FirstMember(group)));
}

CSquare* CSquare::FindBounceSquare(CGroup* group) {
    if (!m_grid || !group) return nullptr;
    // Canonical order, so that both computers settle a tie on the same square.
    CSquare* best = nullptr;
    int bestDistance = 0;
    m_grid->ForEachCanonical([&](CSquare* square, int, int) {
        if (square == this || !square->TakesBouncedGroup(group, this)) return;
        // Twice the number of orthogonal steps, so an offset of (2,-1) gives 6. Only a strictly
        // smaller distance replaces the best, which leaves a tie with the first square visited.
        const int distance = 2 * (std::abs(square->m_x - m_x) + std::abs(square->m_y - m_y));
        if (!best || distance < bestDistance) {
            best = square;
            bestDistance = distance;
        }
    });
    return best;
}

// ---- Structures ----

void CSquare::SetStructure(std::unique_ptr<CStructure> structure, StructureKind kind) {
    // The assignment destroys the structure that stood here before, so pointers to it end with
    // this line.
    m_structure = std::move(structure);
    m_structureKind = kind;
    if (kind == kStructureNone) GetDuelServices().RedrawSquare(this);
}

void CSquare::AddStructure(StructureKind kind, CPlayer* owner) {
    CDuelServices& duel = GetDuelServices();
    if (kind == kStructureCastle) {
        m_structureKind = kStructureCastle;
        m_castlePart = 1;
        // Parts of the castle picture around it, in this computer's view.
        const std::pair<plat::Point, int> parts[] = {
            {{0, -1}, 4}, {{1, 0}, 5}, {{-1, 0}, 2}, {{0, 1}, 3}};
        // Off-board sides are skipped. For a castle at (4,4), square (4,3) gets part 4, (5,4) part
        // 5, (3,4) part 2 and (4,5) part 3. Any value but 0 later makes IsValidTarget refuse most
        // spells.
        for (const auto& [step, part] : parts) {
            if (CSquare* square = Neighbour(step.x, step.y)) square->m_castlePart = part;
        }
        const std::string art =
            "sidebars\\castles\\" + (owner ? owner->GetHousePictureName() : std::string());
        CDeck* deck = duel.GetDeck();
        std::unique_ptr<CStructure> castle(
            duel.MakeFortressBar(this, art, deck ? deck->GetHouse() : 0));
        // Without a fortress bar the castle still needs a structure, so a plain one with the same
        // picture takes its place.
        if (!castle) {
            castle = std::make_unique<CStructure>(this, kStructurePanelRect, art, 0, 0);
        }
        // The raw pointer is kept because the next line moves ownership into the square. The owner
        // is set afterwards, when the square already holds the structure.
        CStructure* placed = castle.get();
        SetStructure(std::move(castle), kStructureCastle);
        // A castle's powers are its house's: it never asks for one.
        placed->SetOwner(owner, false);
        for (CSquare* square : CollectOrthogonalNeighbours()) duel.RedrawSquare(square);
        return;
    }
    if (kind != kStructureTown) return;
    // Picture names start one above the number drawn: a draw of 0 gives 1.bmp.
    const int picture = DrawGameNumber(6) + 1;
    QM_Misc::Log("CSquare::AddStructure random number " + std::to_string(picture), 6);
    int picture1 = 0;
    int picture2 = 0;
    TownPicturesFor(owner, picture1, picture2);
    auto town = std::make_unique<CTownStructure>(
        this, kStructurePanelRect, "sidebars\\towns\\" + std::to_string(picture) + ".bmp",
        picture1, picture2);
    CStructure* placed = town.get();
    SetStructure(std::move(town), kStructureTown);
    placed->SetOwner(owner, true);

    // The town stands on plain ground: what was visible here leaves play.
    {
        // RemoveFromPlay may unlink nodes of this very chain; the guard keeps them until the walk
        // is over, so stepping on from the current node stays valid.
        CSpellList::WalkGuard guard;
        for (CSpellList* n = GetAttachedSpells(); n; n = n->Next(true)) {
            CSpell* spell = n->GetSpell();
            if (!spell) break;
            if (!spell->IsVisible()) continue;
            // Without this count, leaving its last list could delete the spell while its own
            // RemoveFromPlay is still running.
            const CSpellRef keep(spell);
            spell->RemoveFromPlay();
        }
    }
    CSpell* plain = GetPieceServices().MakeTerrain(kChanceNone, duel.GetNeutralPlayer(), false);
    if (!plain) return;
    plain->SetTargetSquare(this);
    // A hidden spell is passed over by the duplicate test in IsValidTarget and by the clearing
    // loop above.
    plain->SetVisible(false);
    // The town is already here and a group may stand here: both must be allowed.
    if (!duel.CastHelperSpell(nullptr, plain, true, true, false, false)) DiscardSpell(plain);
}

// ---- Spells ----

TerrainType CSquare::GetTerrainType() {
    // The first attached spell with a non-zero terrain type decides; spells that are no terrain
    // return 0 and are passed over. Without any, the square is plain.
    CSpellList::WalkGuard guard;
    for (CSpellList* n = GetAttachedSpells(); n; n = n->Next(true)) {
        CSpell* spell = n->GetSpell();
        if (!spell) break;
        if (const int type = spell->GetTerrainType()) return type;
    }
    return kTerrainPlain;
}

// Marked nodes count too, so a spell already taken out of play is still found until its node is
// unlinked.
bool CSquare::HasSpell(int id) const { return m_attached && m_attached->ContainsId(id); }

// Removes the first terrain spell only, and does nothing when there is none. The removal comes
// after the loop has ended, so no node is followed once the chain may have changed.
void CSquare::RemoveTerrain() {
    CSpell* terrain = nullptr;
    for (CSpellList* n = GetAttachedSpells(); n; n = n->Next(true)) {
        CSpell* spell = n->GetSpell();
        if (!spell) break;
        if (spell->GetTargetKind() == kTargetTerrain) {
            terrain = spell;
            break;
        }
    }
    if (!terrain) return;
    const CSpellRef keep(terrain);
    terrain->RemoveFromPlay();
}

// Not a pure question: once the earlier tests pass, the spell's target becomes this square and
// stays so even if its own checks then refuse. Spells made by code skip the kCodeAllowTarget
// question but not the other tests.
bool CSquare::IsValidTarget(bool codeMade, CSpell* spell, bool allowOccupied,
                            bool allowStructure) {
    if (!spell || !IsOnBoard()) return false;
    const std::int32_t kind = spell->GetTargetKind();
    if (kind == kTargetStructure && !HasStructureObject()) return false;
    if (kind == kTargetSquare || kind == kTargetTerrain) {
        if (!allowOccupied && HasGroup()) return false;
        if (!allowStructure && HasStructureObject()) return false;
    }
    // Spells for a group are judged by the group alone; castle parts, duplicates and the square's
    // own rules do not matter to them.
    if (IsGroupTargetKind(kind)) {
        if (!HasGroup()) return false;
        return GetPieceServices().CanBeTargeted(GetGroup(), codeMade, spell, 0);
    }
    // A castle's picture parts take no spells; a structure card aimed at the castle itself
    // is aimed at its structure.
    if (!allowStructure && m_castlePart != 0 &&
        !(kind == kTargetStructure && HasStructureObject())) {
        return false;
    }

    const int id = spell->GetId();
    const bool stacks = spell->GetStack();
    const bool visible = spell->IsVisible();
    {
        CSpellList::WalkGuard guard;
        // A clash needs another spell with the same id, both visible, and a new spell that does
        // not stack. A second visible copy of a non-stacking card is refused, while a hidden copy
        // stands in nobody's way.
        auto clashes = [&](CSpell* other) {
            return other && other != spell && visible && !stacks && other->GetId() == id &&
                   other->IsVisible();
        };
        for (CSpellList* n = GetAttachedSpells(); n; n = n->Next(true)) {
            if (clashes(n->GetSpell())) return false;
        }
        // A copy waiting in m_pending blocks as much as an attached one. This walk follows the
        // plain links, so marked nodes count here.
        for (CSpellList* n = m_pending; n; n = n->GetNext()) {
            if (clashes(n->GetSpell())) return false;
        }
    }
    if (!codeMade && visible && !Passes(QueryA2(kCodeAllowTarget, spell))) return false;
    // Has to precede the checks below: CheckTarget is given no square and can only go by the
    // target stored in the spell.
    spell->SetTargetSquare(this);
    return Passes(spell->CheckTargetSquare(this)) && Passes(spell->CheckTarget());
}

bool CSquare::CastSpellHere(CSpell* spell) {
    if (!spell) return false;
    if (IsGroupTargetKind(spell->GetTargetKind())) {
        if (!HasGroup()) {
            GetDuelServices().ShowMessage("No group in this square.", "Can't Cast Spell");
            QM_Misc::Log("Can't Cast Spell: No group in this square.", 2);
            return false;
        }
        // Success here means that the spell was handed to the group; what the group does with it
        // is not reported back.
        GetPieceServices().ReceiveSpell(GetGroup(), spell);
        return true;
    }
    // The rules are asked once more at casting time, as the board may have changed since the
    // target was chosen. The target square is not set here, so the caller must have done it.
    if (!Passes(QueryA2(kCodeAllowAttach, spell))) return false;
    if (!Passes(spell->CheckTargetSquare(this)) || !Passes(spell->CheckTarget())) return false;
    AppendAttached(spell);
    return true;
}

// ---- Marks ----

void CSquare::HighlightNeighbours(std::int32_t mode, bool apply) {
    CDuelServices& duel = GetDuelServices();
    CSquare* territory = apply && HasGroup() ? GetPieceServices().GetTerritorySquare(GetGroup())
                                             : nullptr;
    if (territory) {
        const plat::Point around[] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                      {0, 1},  {-1, 1},  {1, 0},  {1, 1}};
        // One mask for each offset above, in the same order. Corners are the sums of their two
        // sides: (-1,-1) has 10, which is 2 for (-1,0) plus 8 for (0,-1).
        const std::int32_t edges[] = {2, 10, 8, 24, 4, 6, 16, 20};
        CPlayer* owner = GetPieceServices().GetGroupOwner(GetGroup());
        // Multiplying by 16 moves the second seat's masks to 32 and above, clear of the first
        // seat's, which use 2 to 16. For any other owner the scale stays 0 and nothing is drawn.
        int scale = 0;
        if (owner && owner == duel.GetFirstSeat()) scale = 1;
        if (owner && owner == duel.GetSecondSeat()) scale = 16;
        // Read once: the selected square may lie in its own territory, and the walk changes
        // its word.
        const bool deselect = mode == 0 && m_highlight == 1;
        for (int i = 0; i < 8; ++i) {
            CSquare* square = territory->Neighbour(around[i].x, around[i].y);
            if (!square) continue;
            if (deselect) {
                // Passing false keeps the nested call from looking up a territory of its own, so
                // clearing goes no further than these squares.
                square->HighlightNeighbours(0, false);
                duel.RedrawSquare(square);
            } else if (mode == 1 && scale != 0) {
                // The smallest mask is 2, so the nested call matches neither mode 0 nor mode 1 and
                // the recursion ends after one level.
                square->HighlightNeighbours(edges[i] * scale, true);
                duel.RedrawSquare(square);
            }
        }
    } else if (!HasGroup()) {
        // Reached only on a square without a group; the move-target marks around a group are left
        // standing.
        SetMoveTarget(false);
    }
    // Written last, so that it overrides whatever a nested call stored when this square lies in
    // its own territory.
    m_highlight = mode;
}

void CSquare::UpdateArrows(CSquare* target) {
    CDuelServices& duel = GetDuelServices();
    constexpr std::int32_t kOutgoing = kArrowToYMinus | kArrowToXMinus | kArrowToXPlus | kArrowToYPlus;
    // Old arrows are cleared before a new one is set, so at most one leads out and the branches
    // can exclude each other. Steps towards minus x or y leave no mark on the target, so only the
    // two plus directions have one to take back.
    if (m_arrows & kOutgoing) {
        if (m_arrows & kArrowToXPlus) {
            if (CSquare* square = Neighbour(1, 0)) {
                square->m_arrows &= ~kArrowFromXMinus;
                duel.RedrawSquare(square);
            }
        } else if (m_arrows & kArrowToYPlus) {
            if (CSquare* square = Neighbour(0, 1)) {
                square->m_arrows &= ~kArrowFromYMinus;
                duel.RedrawSquare(square);
            }
        }
        m_arrows &= ~kOutgoing;
    }
    if (!target || !target->IsOnBoard()) return;
    const int dx = target->m_x - m_x;
    const int dy = target->m_y - m_y;
    // A step from (2,3) to (2,4) sets kArrowToYPlus here and kArrowFromYMinus there. A target that
    // is not an orthogonal neighbour sets no arrow, though both squares are redrawn.
    if (dx == 0 && dy == 1) {
        target->m_arrows |= kArrowFromYMinus;
        m_arrows |= kArrowToYPlus;
    } else if (dx == 1 && dy == 0) {
        target->m_arrows |= kArrowFromXMinus;
        m_arrows |= kArrowToXPlus;
    } else if (dx == -1 && dy == 0) {
        m_arrows |= kArrowToXMinus;
    } else if (dx == 0 && dy == -1) {
        m_arrows |= kArrowToYMinus;
    }
    duel.RedrawSquare(target);
    duel.RedrawSquare(this);
}

// Switching on marks only neighbours that this square's group could enter and leaves older marks
// in place; switching off clears all four sides without asking.
void CSquare::SetMoveTarget(bool on) {
    CDuelServices& duel = GetDuelServices();
    for (auto [dx, dy] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{1, 0}}) {
        CSquare* square = Neighbour(dx, dy);
        if (!square) continue;
        if (!on) {
            square->m_moveTarget = 0;
            duel.RedrawSquare(square);
        } else if (CanGroupsShare(square)) {
            square->m_moveTarget = 1;
            duel.RedrawSquare(square);
        }
    }
}

void CSquare::StartTerrainAnimation(bool wait) { GetPieceView().StartTerrainAnimation(this, wait); }

bool CSquare::OwnsTimer(std::intptr_t timerId) const {
    // The id -1 is turned away first, so a channel that holds -1 cannot match it.
    return timerId != -1 && (timerId == m_terrainChannel.timerId ||
                             timerId == m_channelA.timerId || timerId == m_channelB.timerId);
}

// ---- Rule questions ----

RuleAnswer CSquare::QueryAB(RuleCode code, CCreature* a, CGroup* b) {
    // The pattern of all the questions below: the attached spells and the game-wide ones both
    // answer and the answers are merged. C++ does not fix which argument is evaluated first, so
    // spells must not rely on either side being asked before the other.
    CGlobalSpells* global = GameWide();
    return MergeRuleAnswers(CSpellHost::QueryAB(code, a, b),
                            global ? global->QueryAB(code, a, b) : kRuleNoObjection);
}

RuleAnswer CSquare::QueryA(RuleCode code, CCreature* a) {
    CGlobalSpells* global = GameWide();
    return MergeRuleAnswers(CSpellHost::QueryA(code, a),
                            global ? global->QueryA(code, a) : kRuleNoObjection);
}

RuleAnswer CSquare::QueryA2(RuleCode code, CSpell* a) {
    CGlobalSpells* global = GameWide();
    return MergeRuleAnswers(CSpellHost::QueryA2(code, a),
                            global ? global->QueryA2(code, a) : kRuleNoObjection);
}

RuleAnswer CSquare::QueryA3(RuleCode code, CSpellHost* a) {
    CGlobalSpells* global = GameWide();
    return MergeRuleAnswers(CSpellHost::QueryA3(code, a),
                            global ? global->QueryA3(code, a) : kRuleNoObjection);
}

RuleAnswer CSquare::QueryAB2(RuleCode code, CGroup* a, CSquare* b) {
    CGlobalSpells* global = GameWide();
    return MergeRuleAnswers(CSpellHost::QueryAB2(code, a, b),
                            global ? global->QueryAB2(code, a, b) : kRuleNoObjection);
}

RuleAnswer CSquare::QueryA2B0(RuleCode code, CGroup* a) {
    CGlobalSpells* global = GameWide();
    return MergeRuleAnswers(CSpellHost::QueryA2B0(code, a),
                            global ? global->QueryA2B0(code, a) : kRuleNoObjection);
}

RuleAnswer CSquare::Query(RuleCode code) {
    CGlobalSpells* global = GameWide();
    return MergeRuleAnswers(CSpellHost::Query(code),
                            global ? global->Query(code) : kRuleNoObjection);
}

// In this and the broadcasts below, attached spells change the value first and game-wide ones work
// on the result. The order matters: from 3, adding 2 here and doubling game-wide gives 10, the
// reverse 8. With neither list present the value stays untouched.
void CSquare::QueryAXZ(CPlayer* player, CCreature* creature, RuleCode code, int& value) {
    if (m_attached) m_attached->ApplyCasterArea(player, creature, code, value);
    if (CGlobalSpells* global = GameWide()) global->ApplyCasterArea(player, creature, code, value);
}

void CSquare::QueryXAB(CSpellHost* object, RuleCode code, int& a, int& b) {
    if (m_attached) m_attached->ApplyPairArea(object, code, a, b);
    if (CGlobalSpells* global = GameWide()) global->ApplyPairArea(object, code, a, b);
}

void CSquare::QueryXOut(CCreature* creature, RuleCode code, int& value) {
    if (m_attached) m_attached->ApplyArea(creature, code, value);
    if (CGlobalSpells* global = GameWide()) global->ApplyArea(creature, code, value);
}

void CSquare::QueryAB3(RuleCode code, int& a, int& b) {
    if (m_attached) m_attached->ApplyPair(code, a, b);
    if (CGlobalSpells* global = GameWide()) global->ApplyPair(code, a, b);
}

void CSquare::QueryOut(RuleCode code, int& value) {
    if (m_attached) m_attached->Apply(code, value);
    if (CGlobalSpells* global = GameWide()) global->Apply(code, value);
}
